#pragma once

#include <QString>

namespace qm {

class Connection;

// Empties `TmpMarks` and copies into it the marks of one class, examination
// and subject, in one transaction.  Throws DbError (nothing changed).
// These scratch tables are the connection's own temporary ones
// (UseScratchTable): the file is not written.
void FillSubjectMarks(Connection& connection, const QString& level, const QString& ecode,
                      const QString& subject);

// Rebuilds `acdresult` in one transaction: for every student of the
// session's fee table and every examination code of the session (each code
// once), the exact sums of the marks obtained and of the paper totals
// recorded for the class; only pairs with marks obtained are kept.
void FillClassYear(Connection& connection, const QString& level, const QString& session);
// The same for one student over every class, the examinations in the order
// of their first days.
void FillStudentYear(Connection& connection, qint64 vno, const QString& session);

// The selection formulas the academic reports print with.  Class, exam and
// session texts enter only as quoted literals.
QString StudentResultSelection(int vno, const QString& ecode, bool keepToSession,
                               const QString& session);
QString ClassListSelection(const QString& level);
// Joins each examination by its code within the session.
QString SessionExamSelection(const QString& session);
// True when a code `acdresult` holds is also an examination of another
// session, so the year result's report must keep to the session.
bool YearResultCodesElsewhere(Connection& connection, const QString& session);

} // namespace qm
