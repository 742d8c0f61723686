#pragma once

#include <QString>
#include <QStringList>

namespace qm {

class Connection;

// Which student numbers a picker lists.
enum class StudentList {
    Session,       // every row of the session fee table
    SessionOnRoll, // the session's rows with inschool = 1
    EveryAdmitted, // every `school` row
};

// The numbers in ascending order, as the keyed tables return them.  Whole numbers stored
// as doubles read "12", never "12.0"; empty numbers are left out.  Throws
// DbError, including for a session name that is no session's.
QStringList StudentNumbers(Connection& connection, StudentList list, const QString& sessionName);

// The text of a stored student number: "12" for 12 or 12.0.
QString StudentNumberText(const QVariant& stored);

} // namespace qm
