#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace qm {

class Connection;

// The words the academic windows pick from: classes, subjects and the
// examinations of a session, each in the order the database returns them.
QStringList ClassNames(Connection& connection);
QStringList SubjectNames(Connection& connection);
// The codes of the session's examinations, each code once (codes compare as
// the database compares text), in the order of their first row.
QStringList SessionExamCodes(Connection& connection, const QString& session);
// The same, ordered by their first day.
QStringList SessionExamCodesByDate(Connection& connection, const QString& session);
// True when some examination of the session has this code.
bool IsSessionExam(Connection& connection, const QString& code, const QString& session);
// True when the code names an examination of the session and one of another
// session too: a report that joins `exam` by the code alone would then meet
// each row twice, so it must keep to the session.
bool ExamCodeAlsoElsewhere(Connection& connection, const QString& code, const QString& session);

void AddClass(Connection& connection, const QString& name);
void AddSubject(Connection& connection, const QString& name);

struct NewExamination {
    QString code;
    QString name;
    QDate from;
    QDate to;
    QString session;
};
// False, writing nothing, when any examination already has the code.
bool AddExam(Connection& connection, const NewExamination& exam);

// A student number typed by the user: digits only, 1 to 32767; 0 otherwise.
int StudentNumberFromText(const QString& text);

} // namespace qm
