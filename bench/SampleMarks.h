#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

class Connection;

// The marks of a generated school (see SampleSchool.h), in its open database.
struct SampleMarksSize {
    int classes = 50;  // "Class 01", "Class 02", ...
    int subjects = 10; // of the thirteen the class result prints
    int examsPerSession = 3;
    int bigClass = 200;  // "Class 01" holds this many students
    int smallClass = 20; // "Class 02" holds this many; the rest share the others
};

struct SampleMarks {
    QStringList classes;
    QStringList subjects;
    QString session;     // the current one
    QString currentExam; // an examination code of the current session
    qint64 rows = 0;     // marks written
};

// Puts every student into a class, adds the classes, subjects and every
// session's examinations, and a mark of every student in every subject of
// every examination (some with halves).  Fixed seed: every run writes the same.
SampleMarks AddSampleMarks(Connection& db, const SampleMarksSize& size = SampleMarksSize());

// The marks of the school of sample_school, in its open database: the
// subjects each of its classes studies, the current session's three
// examinations, and a whole mark of every pupil on roll in every paper of its
// class, within the paper's total marks.  Fixed seed.
void AddSchoolMarks(Connection& db);

// The subjects a class of the generated school studies, with each paper's
// total marks.
struct SamplePaper {
    const char* subject;
    int totalMarks;
};
std::vector<SamplePaper> SamplePapersOf(const QString& level);

} // namespace qm
