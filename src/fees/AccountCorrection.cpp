/*
 * Reads a student's typed tuition, transport and hostel charges for every grid month and writes
 * them to the session's fee table in one UPDATE. ReadCharges yields the amounts that WriteCharges
 * stores.
 */
#include "fees/AccountCorrection.h"

#include "cashbook/Posting.h"
#include "core/DbError.h"
#include "core/TypedAmount.h"
#include "db/Connection.h"
#include "db/SessionMonths.h"
#include "schema/Identifiers.h"

#include <QStringList>

namespace qm {

namespace {

constexpr GridRow kFeeRows[] = {GridRow::TuitionFee, GridRow::TransportFee, GridRow::HostelFee};

} // namespace

std::optional<MonthAmounts> ReadCharges(const GridText& text, QString* refusal, GridRow* refusedRow,
                                        int* refusedMonth) {
    MonthAmounts charges;
    for (GridRow row : kFeeRows) {
        for (int month = 0; month < kGridMonths; ++month) {
            const TypedAmount typed = ReadTypedAmount(text(row, month));
            // The first box that does not read stops the whole reading and drops earlier amounts;
            // row and month are reported only when both pointers are given.
            if (typed.reading != AmountReading::Read) {
                if (refusal)
                    *refusal = TypedAmountRefusal(typed, GridBoxName(row, month));
                if (refusedRow && refusedMonth) {
                    *refusedRow = row;
                    *refusedMonth = month;
                }
                return std::nullopt;
            }
            charges.at(row, month) = typed.amount;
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
            // SET entries and values are appended in the same row-then-month order, so each
            // placeholder gets its own box's amount, and vno comes last for the WHERE.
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
    // No changed row means the session table has no row with this vno; vnoText serves only the
    // message.
    if (connection.changes() == 0)
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("Student %1 has no fee record in this session.").arg(vnoText));
}

} // namespace qm
