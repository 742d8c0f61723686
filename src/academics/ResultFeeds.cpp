/*
 * Builds the scratch tables the academic reports read from. TmpMarks gets a copy of the raw marks
 * rows for one class, examination and subject. acdresult gets one row per student and examination
 * code, holding the exact sums of marks obtained and of paper totals for a session. The year fills
 * read the matching marks rows and map each code through a case-folded index to its place in the
 * session's code list. They add the values into Money sums and commit only after every row is
 * written. The remaining functions build report selection text, and one checks whether codes in
 * acdresult also belong to another session.
 */
#include "academics/ResultFeeds.h"

#include "academics/ExamLists.h"
#include "core/Money.h"
#include "db/Connection.h"
#include "db/SchemaSetup.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"

#include <QHash>
#include <optional>

namespace qm {

namespace {

// Running sums for one examination of one student. Each half stays empty until a non-null numeric
// value arrives, so "no mark stored" is kept apart from a sum of zero.
struct Sums {
    std::optional<Money> obtained; // null while no mark is stored
    // Summed from the TM column on its own, so an examination can carry a total while obtained is
    // still empty.
    std::optional<Money> total;
};

// Skips SQL NULL and values that do not convert to a double. The first accepted value starts the
// sum from a default Money. Example: empty, then 45.5, then 30 gives 75.5.
void addTo(std::optional<Money>& sum, const Statement& row, int column) {
    if (row.isNull(column))
        return;
    bool ok = false;
    const double value = row.value(column).toDouble(&ok);
    if (!ok)
        return;
    sum = sum.value_or(Money()) + Money::fromDouble(value);
}

// An empty sum is bound as a null QVariant, so the column stores NULL rather than a number.
QVariant stored(const std::optional<Money>& sum) {
    return sum ? QVariant(sum->toDouble()) : QVariant();
}

// Codes compare as the database compares its text columns.
QString codeKey(const QString& code) {
    return code.toCaseFolded();
}

// The reset lets the one prepared insert be rebound for every row. PCent receives the obtained sum
// and TotMarks the total.
void writeRow(Statement& add, qint64 vno, const QString& code, const Sums& sums) {
    add.reset();
    add.bindAll({vno, code, stored(sums.obtained), stored(sums.total)});
    add.run();
}

} // namespace

void FillSubjectMarks(Connection& connection, const QString& level, const QString& ecode,
                      const QString& subject) {
    Transaction work(connection);
    // The scratch table must exist before the DELETE and the INSERT below refer to it.
    UseScratchTable(connection, QStringLiteral("TmpMarks"));
    connection.cached(QStringLiteral("DELETE FROM TmpMarks")).run();
    Statement copy = connection.cached(
        QStringLiteral("INSERT INTO TmpMarks (vno, ecode, Marks, Subject, Level, TM) "
                       "SELECT vno, ecode, Marks, Subject, Level, TM FROM marks "
                       "WHERE ecode = ? AND Level = ? AND Subject = ? ORDER BY rowid"));
    // The bind order follows the placeholders: ecode, then Level, then Subject. ORDER BY rowid
    // keeps the copied rows in the order they were entered.
    copy.bindAll({ecode, level, subject});
    copy.run();
    work.commit();
}

// The case-folded index means "mid1" in marks matches "MID1" in the session's list. If two listed
// codes fold alike, QHash::insert keeps the later position, so the earlier position never collects
// sums and gets no row.
void FillClassYear(Connection& connection, const QString& level, const QString& session) {
    Transaction work(connection);
    UseScratchTable(connection, QStringLiteral("acdresult"));
    const QStringList codes = SessionExamCodes(connection, session);
    QHash<QString, int> codeIndex;
    for (int i = 0; i < codes.size(); ++i)
        codeIndex.insert(codeKey(codes.at(i)), i);

    // The class's marks by student and examination.
    QHash<qint64, QVector<Sums>> byStudent;
    {
        // Only the session's codes, so the (ecode, Level) index finds the rows.
        Statement rows = connection.prepare(QStringLiteral(
            "SELECT vno, ecode, Marks, TM FROM marks WHERE Level = ? AND vno IS NOT NULL AND "
            "ecode IN (SELECT ecode FROM exam WHERE sess = ?)"));
        rows.bindAll({level, session});
        // A row whose code is not in the session's list is skipped, even though the SQL already
        // limits rows to the session's examinations.
        while (rows.step()) {
            const auto code = codeIndex.constFind(codeKey(rows.value(1).toString()));
            if (code == codeIndex.constEnd())
                continue;
            QVector<Sums>& sums = byStudent[rows.int64(0)];
            // A student's vector is sized on their first row, so every vector holds one Sums per
            // code and position i always means codes[i].
            if (sums.isEmpty())
                sums.resize(codes.size());
            addTo(sums[*code].obtained, rows, 2);
            addTo(sums[*code].total, rows, 3);
        }
    }

    // The old rows are deleted only after all reading is done, inside the same transaction.
    connection.exec(QStringLiteral("DELETE FROM acdresult"));
    Statement add = connection.prepare(
        QStringLiteral("INSERT INTO acdresult (vno, ecode, PCent, TotMarks) VALUES (?, ?, ?, ?)"));
    // Students are visited in rowid order of the session's table. A student with marks who is not
    // in that table, or whose vno is NULL, gets no rows.
    Statement students =
        connection.prepare(QStringLiteral("SELECT vno FROM ") + sessionTable(session) +
                           QStringLiteral(" ORDER BY rowid"));
    while (students.step()) {
        if (students.isNull(0))
            continue;
        const qint64 vno = students.int64(0);
        const auto found = byStudent.constFind(vno);
        if (found == byStudent.constEnd())
            continue;
        for (int i = 0; i < codes.size(); ++i)
            if (found->at(i).obtained)
                writeRow(add, vno, codes.at(i), found->at(i));
    }
    work.commit();
}

// Every marks row of the student is read, whatever the class, and the codes are taken in date
// order.
void FillStudentYear(Connection& connection, qint64 vno, const QString& session) {
    Transaction work(connection);
    UseScratchTable(connection, QStringLiteral("acdresult"));
    const QStringList codes = SessionExamCodesByDate(connection, session);
    QHash<QString, int> codeIndex;
    for (int i = 0; i < codes.size(); ++i)
        codeIndex.insert(codeKey(codes.at(i)), i);
    // Sized up front because there is only one student, so positions line up with codes from the
    // start.
    QVector<Sums> sums(codes.size());
    {
        Statement rows =
            connection.prepare(QStringLiteral("SELECT ecode, Marks, TM FROM marks WHERE vno = ?"));
        rows.bindAll({vno});
        while (rows.step()) {
            const auto code = codeIndex.constFind(codeKey(rows.value(0).toString()));
            if (code == codeIndex.constEnd())
                continue;
            addTo(sums[*code].obtained, rows, 1);
            addTo(sums[*code].total, rows, 2);
        }
    }
    connection.exec(QStringLiteral("DELETE FROM acdresult"));
    Statement add = connection.prepare(
        QStringLiteral("INSERT INTO acdresult (vno, ecode, PCent, TotMarks) VALUES (?, ?, ?, ?)"));
    // Rows are written in code order, and only for codes where some mark was obtained.
    for (int i = 0; i < codes.size(); ++i)
        if (sums.at(i).obtained)
            writeRow(add, vno, codes.at(i), sums.at(i));
    work.commit();
}

QString StudentResultSelection(int vno, const QString& ecode, bool keepToSession,
                               const QString& session) {
    // vno enters as a plain number. The trimmed ecode passes through formulaText before it is
    // placed in the formula.
    QString formula = QStringLiteral("{Marks.vno} = %1 and {marks.ecode} = %2")
                          .arg(QString::number(vno), formulaText(ecode.trimmed()));
    if (keepToSession)
        formula += QStringLiteral(" and ") + SessionExamSelection(session);
    return formula;
}

QString ClassListSelection(const QString& level) {
    // Only students whose inschool flag equals 1 are selected.
    return QStringLiteral("{School.class} = %1 and {School.inschool} = 1")
        .arg(formulaText(level.trimmed()));
}

QString SessionExamSelection(const QString& session) {
    return QStringLiteral("{exam.sess} = ") + formulaText(session);
}

bool YearResultCodesElsewhere(Connection& connection, const QString& session) {
    // Looks for any acdresult code that matches an exam row whose session is NULL or differs from
    // the given one. LIMIT 1 stops at the first match, and the answer is whether a value came
    // back.
    return connection
        .scalar(QStringLiteral("SELECT 1 FROM acdresult r WHERE EXISTS (SELECT 1 FROM exam e "
                               "WHERE e.ecode = r.ecode AND (e.sess IS NULL OR e.sess <> ?)) "
                               "LIMIT 1"),
                {session})
        .isValid();
}

} // namespace qm
