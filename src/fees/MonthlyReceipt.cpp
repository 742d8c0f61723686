/*
 * Writes a monthly fee receipt. The paid columns of the student's session row are overwritten with
 * the grid's amounts, and tmpRecipt is emptied. When some head rose, a receipt number is drawn,
 * and a ledger row for the total plus a cashbook row for each positive head are written. A
 * tmpRecipt row is then filled for the printout. KindOf sorts the per-head differences into
 * receipt, correction, mixed or nothing. WriteMonthlyReceipt throws on the mixed and account-less
 * orders its callers must refuse first. Values bind by position, so each SQL builder and its value
 * list must keep the same column order.
 */
#include "fees/MonthlyReceipt.h"

#include "cashbook/Posting.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/NextNumber.h"
#include "db/SessionMonths.h"
#include "schema/Identifiers.h"

#include <QStringList>
#include <stdexcept>

namespace qm {

namespace {

Money sumOf(const std::array<Money, kGridMonths>& months) {
    Money sum;
    for (const Money& amount : months)
        sum += amount;
    return sum;
}

QString updateOfPaid(const QString& sessionName) {
    QStringList sets;
    for (GridRow row : {GridRow::TuitionPaid, GridRow::TransportPaid, GridRow::HostelPaid})
        for (int month = 0; month < kGridMonths; ++month)
            sets.append(quoteIdentifier(GridColumn(row, month)) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE %1 SET %2 WHERE vno = ?")
        .arg(sessionTable(sessionName), sets.join(QStringLiteral(", ")));
}

QString insertOfReceipt() {
    // tmpRecipt runs April to March in every group, September included.
    QStringList columns{QStringLiteral("ReceiptNo"), QStringLiteral("Amount"),
                        QStringLiteral("AmountWords")};
    for (const SessionMonth& month : SchoolYearMonths())
        columns.append(QString::fromLatin1(month.tuitionPaid));
    for (const SessionMonth& month : SchoolYearMonths())
        columns.append(QString::fromLatin1(month.transportPaid));
    columns << QStringLiteral("vno") << QStringLiteral("name") << QStringLiteral("fname")
            << QStringLiteral("class") << QStringLiteral("location")
            << QStringLiteral("Transport_Code");
    for (const SessionMonth& month : SchoolYearMonths())
        columns.append(QString::fromLatin1(month.hostelPaid));
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO tmpRecipt (%1) VALUES (%2)")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

void appendAmounts(QVariantList& values, const std::array<Money, kGridMonths>& months) {
    for (const Money& amount : months)
        values.append(amount.toDouble());
}

} // namespace

ReceiptHeads PaidMonths::totals() const {
    return {sumOf(tuition), sumOf(transport), sumOf(hostel)};
}

// Example: tuition +500 and hostel -200 give Mixed; +500 with zeros gives Receipt; only decreases
// give Correction; all zero gives Nothing.
ReceiptKind KindOf(const ReceiptHeads& received) {
    bool raised = false;
    bool lowered = false;
    for (const Money& head : {received.tuition, received.transport, received.hostel}) {
        raised = raised || head > Money();
        lowered = lowered || head < Money();
    }
    if (raised && lowered)
        return ReceiptKind::Mixed;
    if (raised)
        return ReceiptKind::Receipt;
    return lowered ? ReceiptKind::Correction : ReceiptKind::Nothing;
}

QString MixedReceiptText() {
    return QStringLiteral("One fee was raised and another lowered: nothing was saved. Save the "
                          "lowered amounts and the received ones as two separate receipts.");
}

QString MonthlyReceiptDescription(const QString& vnoText, const QString& name, qint64 number) {
    return QStringLiteral("'") + vnoText + QStringLiteral("'") + QStringLiteral("' ") + name +
           QStringLiteral(" '  ") + QStringLiteral(" Receit No ") + QString::number(number);
}

std::optional<qint64> WriteMonthlyReceipt(Connection& connection, const QString& sessionName,
                                          const MonthlyReceiptOrder& order) {
    // These checks repeat the caller's refusals, so no write happens for an order that should
    // never reach here.
    const ReceiptKind kind = KindOf(order.received);
    if (kind == ReceiptKind::Mixed)
        throw std::logic_error("a receipt that raises one head and lowers another");
    if (kind == ReceiptKind::Receipt && !order.student.accountNo)
        throw std::logic_error("a receipt for a student without an account number");

    QVariantList paid;
    appendAmounts(paid, order.paid.tuition);
    appendAmounts(paid, order.paid.transport);
    appendAmounts(paid, order.paid.hostel);
    paid.append(order.student.vno);
    Statement update = connection.cached(updateOfPaid(sessionName));
    update.bindAll(paid);
    update.run();
    // Any count but 1 means no session row matched vno; the throw leaves the unit to undo whatever
    // was written.
    if (connection.changes() != 1)
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("Student %1 has no fee record in this session.")
                          .arg(order.student.vnoText));

    // Emptied before the early return too, so a correction leaves no previous receipt behind to
    // print.
    connection.exec(QStringLiteral("DELETE FROM tmpRecipt"));
    if (kind != ReceiptKind::Receipt)
        return std::nullopt;

    const qint64 number = NextNumber(connection, Numbering::MonthlyReceipt);
    const QString description =
        MonthlyReceiptDescription(order.student.vnoText, order.student.name, number);
    const Money total = order.received.total();
    // The ledger takes the whole total as a deposit to the student's account under the receipt
    // number.
    WriteBookRow(connection, Book::Ledger, number,
                 {order.day, description, *order.student.accountNo, total, MoneyWay::Deposit});
    // Heads post to accounts 1, 2 and 6. In a receipt no head is negative, and zero heads are
    // skipped, so only the heads that grew are written.
    const std::pair<qint64, Money> heads[] = {
        {1, order.received.tuition}, {2, order.received.transport}, {6, order.received.hostel}};
    for (const auto& [account, amount] : heads)
        if (amount > Money())
            WriteBookRow(connection, Book::CashBook, number,
                         {order.day, description, account, amount, MoneyWay::Deposit});

    QVariantList receipt{number, total.toDouble(), order.words};
    appendAmounts(receipt, order.paid.tuition);
    appendAmounts(receipt, order.paid.transport);
    receipt << order.student.vno << order.student.name << order.student.fname
            << order.student.className << order.student.location << order.student.transportCode;
    appendAmounts(receipt, order.paid.hostel);
    // Built once, since its column list does not depend on the session.
    static const QString insertSql = insertOfReceipt();
    Statement insert = connection.cached(insertSql);
    insert.bindAll(receipt);
    insert.run();
    return number;
}

} // namespace qm
