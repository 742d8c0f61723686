/*
 * Lists a session's or the school's student numbers as text, read from column vno in ascending
 * order, with each stored value turned into its display form by StudentNumberText.
 */
#include "db/StudentNumbers.h"

#include "db/Connection.h"
#include "schema/Identifiers.h"

#include <QVariant>
#include <cmath>

namespace qm {

QString StudentNumberText(const QVariant& stored) {
    if (stored.isNull())
        return QString();
    if (stored.typeId() == QMetaType::Double) {
        const double number = stored.toDouble();
        // Only a finite whole value below 1e15 in magnitude prints as digits, so 12.0 gives "12";
        // anything else, such as 12.5, keeps up to 15 significant digits.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 15);
    }
    return stored.toString();
}

QStringList StudentNumbers(Connection& connection, StudentList list, const QString& sessionName) {
    QString sql;
    switch (list) {
    case StudentList::Session:
        sql = QStringLiteral("SELECT vno FROM %1 ORDER BY vno").arg(sessionTable(sessionName));
        break;
    case StudentList::SessionOnRoll:
        sql = QStringLiteral("SELECT vno FROM %1 WHERE inschool = 1 ORDER BY vno")
                  .arg(sessionTable(sessionName));
        break;
    case StudentList::EveryAdmitted:
        sql = QStringLiteral("SELECT vno FROM school ORDER BY vno");
        break;
    }
    QStringList numbers;
    Statement rows = connection.prepare(sql);
    while (rows.step()) {
        const QString text = StudentNumberText(rows.value(0));
        // A null vno gives empty text here, so it is left out, as is an empty stored string.
        if (!text.isEmpty())
            numbers << text;
    }
    return numbers;
}

} // namespace qm
