/*
 * Reads and writes the academic lookup tables lClass, subject and exam through prepared statements
 * on a Connection. firstColumn gathers the first column of any query as text for the list readers.
 * It also turns a typed student number into an integer.
 */
#include "academics/ExamLists.h"

#include "db/ColumnValues.h"
#include "db/Connection.h"

namespace qm {

namespace {

// Each value goes through QVariant::toString, so rows are never skipped here.
QStringList firstColumn(Connection& connection, const QString& sql,
                        const QVariantList& params = {}) {
    Statement rows = connection.prepare(sql);
    rows.bindAll(params);
    QStringList out;
    while (rows.step())
        out << rows.value(0).toString();
    return out;
}

} // namespace

QStringList ClassNames(Connection& connection) {
    return firstColumn(connection, QStringLiteral("SELECT lLevel FROM lClass ORDER BY rowid"));
}

QStringList SubjectNames(Connection& connection) {
    return firstColumn(connection, QStringLiteral("SELECT subject FROM subject ORDER BY rowid"));
}

QStringList SessionExamCodes(Connection& connection, const QString& session) {
    // GROUP BY with ORDER BY MIN(rowid) lists each code once, at the place of its first row. For
    // example, rows A, B, A give the list A, B.
    return firstColumn(connection,
                       QStringLiteral("SELECT ecode FROM exam WHERE sess = ? GROUP BY ecode "
                                      "ORDER BY MIN(rowid)"),
                       {session});
}

QStringList SessionExamCodesByDate(Connection& connection, const QString& session) {
    // Each code once, at the first day of its first row; equal days keep
    // the order the rows were added.
    return firstColumn(
        connection,
        QStringLiteral("SELECT e.ecode FROM exam e JOIN (SELECT MIN(rowid) AS first FROM exam "
                       "WHERE sess = ? GROUP BY ecode) f ON e.rowid = f.first "
                       "ORDER BY e.\"From\", e.rowid"),
        {session});
}

bool IsSessionExam(Connection& connection, const QString& code, const QString& session) {
    // The test relies on scalar returning an invalid value when no row matches.
    return connection
        .scalar(QStringLiteral("SELECT 1 FROM exam WHERE ecode = ? AND sess = ? LIMIT 1"),
                {code, session})
        .isValid();
}

bool ExamCodeAlsoElsewhere(Connection& connection, const QString& code, const QString& session) {
    return IsSessionExam(connection, code, session) &&
           connection
               .scalar(QStringLiteral("SELECT 1 FROM exam WHERE ecode = ? AND (sess IS NULL OR "
                                      "sess <> ?) LIMIT 1"),
                       {code, session})
               .isValid();
}

void AddClass(Connection& connection, const QString& name) {
    connection.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"), {name});
}

void AddSubject(Connection& connection, const QString& name) {
    connection.exec(QStringLiteral("INSERT INTO subject (subject) VALUES (?)"), {name});
}

bool AddExam(Connection& connection, const NewExamination& exam) {
    Transaction work(connection);
    // The duplicate check covers every session, not only exam.session. Returning before commit
    // leaves the transaction uncommitted.
    if (connection.scalar(QStringLiteral("SELECT 1 FROM exam WHERE ecode = ? LIMIT 1"), {exam.code})
            .isValid())
        return false;
    connection.exec(QStringLiteral("INSERT INTO exam (ecode, name, \"From\", \"To\", sess) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {exam.code, exam.name, dateText(exam.from), dateText(exam.to), exam.session});
    work.commit();
    return true;
}

int StudentNumberFromText(const QString& text) {
    const QString t = text.trimmed();
    // The five-character limit, with digits only, keeps the value at most 99999, so toInt cannot
    // overflow before the range check. For example, " 007 " gives 7, "-5" gives 0 and "40000"
    // gives 0.
    if (t.isEmpty() || t.size() > 5)
        return 0;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const int number = t.toInt();
    return number >= 1 && number <= 32767 ? number : 0;
}

} // namespace qm
