#include "fees/AccountCorrection.h"

#include "cashbook/Posting.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/SessionMonths.h"

#include <QStringList>

namespace qm {

namespace {

constexpr GridRow kFeeRows[] = {GridRow::TuitionFee, GridRow::TransportFee, GridRow::HostelFee};

QString headOf(GridRow row) {
    switch (row) {
    case GridRow::TuitionFee:
        return QStringLiteral("tuition fee");
    case GridRow::TransportFee:
        return QStringLiteral("transport fee");
    default:
        return QStringLiteral("hostel fee");
    }
}

} // namespace

std::optional<MonthAmounts> ReadCharges(const GridText& text, QString* refusal) {
    MonthAmounts charges;
    for (GridRow row : kFeeRows) {
        for (int month = 0; month < kGridMonths; ++month) {
            const QString typed = text(row, month).trimmed();
            const QString monthName = QString::fromLatin1(SchoolYearMonths().at(month).caption);
            std::optional<Money> amount;
            try {
                amount = Money::parse(typed);
            } catch (const std::overflow_error&) {
                amount.reset();
            }
            if (!amount || !AmountFromBox(typed)) {
                *refusal = QStringLiteral("The %1 of %2 is not a number: nothing was updated.")
                               .arg(headOf(row), monthName);
                return std::nullopt;
            }
            charges.at(row, month) = *amount;
        }
    }
    return charges;
}

void WriteCharges(Connection& connection, const QString& sessionName, qint64 vno,
                  const QString& vnoText, const MonthAmounts& charges) {
    QStringList sets;
    QVariantList values;
    for (GridRow row : kFeeRows) {
        for (int month = 0; month < kGridMonths; ++month) {
            sets.append(quoteIdentifier(GridColumn(row, month)) + QStringLiteral(" = ?"));
            values.append(charges.at(row, month).toDouble());
        }
    }
    values.append(vno);
    Statement update =
        connection.cached(QStringLiteral("UPDATE %1 SET %2 WHERE vno = ?")
                              .arg(sessionTable(sessionName), sets.join(QStringLiteral(", "))));
    update.bindAll(values);
    update.run();
    if (connection.changes() == 0)
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("Student %1 has no fee record in this session.").arg(vnoText));
}

} // namespace qm
