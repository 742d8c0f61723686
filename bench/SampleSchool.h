#pragma once

#include <QString>

namespace qm {

// How large a generated school is.
struct SampleSchoolSize {
    int students = 4000;   // on roll, numbered 1 to `students`
    int leavers = -1;      // pupils who have left, numbered after; -1: one for every nine on roll
    int photoBytes = 9000; // about the size of each photograph, a small JPEG
    int sessions = 3;      // school years, each with its own fee table; the last is current
    int cashBookRows = 300000;

    int leaverCount() const { return leavers >= 0 ? leavers : students / 9; }
};

// The school of `sample_school` (5,000 pupils on roll, three sessions,
// 300,000 cash-book rows: about 85 MB with its marks), or that school grown
// by more years of the same to about `bytes`: a session, its leavers and a
// year's cash book for every year added.
SampleSchoolSize SampleSchoolOfBytes(qint64 bytes = 0);

// Writes a keyed database at `path` that looks like a few years of one
// school's office: pupils with photographs, a fee table per session with
// charges and payments, and the cash book and ledger.  It keeps the rules the
// program keeps: one row in each session's fee table for every pupil on roll
// then (the current one holds the pupils on roll and no one else), no
// payment above its charge, every photograph a picture that decodes, every
// pupil's account numbered as an admission numbers it (so the accounts the
// program adds later take numbers of their own).  Random
// but from a fixed seed, so every run writes the same rows.  Replaces
// nothing: `path` must not exist.
void WriteSampleSchool(const QString& path, const QString& key,
                       const SampleSchoolSize& size = SampleSchoolSize());

// The user a generated school is tried as, beside the command in the README.
inline constexpr char kSampleUser[] = "office";
inline constexpr char kSamplePassword[] = "sample";

// The school's name and address in its settings row.
inline constexpr char kSampleSchoolName[] = "Garden Town Grammar School";
inline constexpr char kSampleSchoolAddress[] = "14 Canal Road, Garden Town, Lahore";

// Makes the school at `path` one the program can be tried on: the classes its
// pupils are in, their subjects, the current session's examinations with the
// marks of every pupil on roll, the school's name, address and telephone, and
// the user above to log in as.
void AddSampleOffice(const QString& path, const QString& key);

// The school of sample_school, grown to about `megabytes` (0: as it is), with
// its office; what `sample_school [--size <megabytes>] <path>` writes.
SampleSchoolSize WriteSampleOfficeSchool(const QString& path, const QString& key,
                                         qint64 megabytes = 0);

} // namespace qm
