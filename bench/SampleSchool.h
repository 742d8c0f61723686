#pragma once

#include <QString>

namespace qm {

// How large a generated school is.
struct SampleSchoolSize {
    int students = 4000;
    int photoBytes = 9000; // a small JPEG-like photograph per student
    int sessions = 3;      // school years, each with its own fee table
    int cashBookRows = 300000;
};

// Writes a keyed database at `path` that looks like a few years of one
// school's office: students with photographs, a fee table per session with
// charges and payments, and the cash book and ledger.  Random but from a
// fixed seed, so every run writes the same rows.  Replaces nothing: `path`
// must not exist.
void WriteSampleSchool(const QString& path, const QString& key,
                       const SampleSchoolSize& size = SampleSchoolSize());

// The user a generated school is tried as, beside the command in the README.
inline constexpr char kSampleUser[] = "office";
inline constexpr char kSamplePassword[] = "sample";

// The school's name and address in its settings row.
inline constexpr char kSampleSchoolName[] = "Garden Town Grammar School";
inline constexpr char kSampleSchoolAddress[] = "14 Canal Road, Garden Town, Lahore";

// Makes the school at `path` one the program can be tried on: the classes its
// students are in, the school's name, address and telephone, and the user
// above to log in as.
void AddSampleOffice(const QString& path, const QString& key);

} // namespace qm
