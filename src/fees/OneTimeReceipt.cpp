/*
 * Ties each one-time fee text to its fee head and maps the head to the paid column and to the due
 * in `OneTimeDues`. `WriteOneTimeReceipt` reads the type's paid total, adds the amount, and stores
 * it in the session table, or in `school` for Security. It then takes one number from each book,
 * posts a ledger row and a cash-book row to the head, and refills `tmpvreceipt` with the receipt's
 * one row.
 */
#include "fees/OneTimeReceipt.h"

#include "cashbook/Posting.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/NextNumber.h"
#include "schema/Identifiers.h"

#include <array>

namespace qm {

namespace {

// The list order is the order the window shows. Head 4 (Security) is the only head whose column
// lives in `school` and that has no due.
constexpr std::array<OneTimeFeeType, 5> kTypes{{{"Admission Fee", 3},
                                                {"Annual Fee", 5},
                                                {"Security", 4},
                                                {"Hostel Admission", 7},
                                                {"Registration Fee", 8}}};

// The column a receipt of the head raises; fixed names, never input.
QString paidColumnOf(int head) {
    switch (head) {
    case 3:
        return QStringLiteral("AdmPaid");
    case 5:
        return QStringLiteral("AnnualPaid");
    case 7:
        return QStringLiteral("HAdmPaid");
    case 8:
        return QStringLiteral("RegPaid");
    default:
        // Head 4 lands here; the other heads in `kTypes` each have their own case.
        return QStringLiteral("security_deposit");
    }
}

} // namespace

QStringList OneTimeFeeTexts() {
    QStringList texts;
    for (const OneTimeFeeType& type : kTypes)
        texts.append(QString::fromLatin1(type.text));
    return texts;
}

std::optional<OneTimeFeeType> OneTimeFeeTypeOf(const QString& text) {
    for (const OneTimeFeeType& type : kTypes)
        if (text == QLatin1String(type.text))
            return type;
    return std::nullopt;
}

std::optional<Money> RemainingDue(const OneTimeDues& dues, const OneTimeFeeType& type) {
    switch (type.head) {
    case 3:
        return dues.admission;
    case 5:
        return dues.annual;
    case 7:
        return dues.hostelAdmission;
    case 8:
        return dues.registration;
    default:
        // Security (head 4) has no remaining due, which makes `DueOf` show the deposit and
        // `ReceivableAmount` refuse any Security amount below 1.
        return std::nullopt;
    }
}

Money DueOf(const OneTimeDues& dues, const OneTimeFeeType& type) {
    // The security deposit, no due, is shown as the deposit itself.
    return RemainingDue(dues, type).value_or(dues.security);
}

bool ReceivableAmount(const Money& amount, const OneTimeDues& dues, const OneTimeFeeType& type) {
    // For example, 1.00 or more is always receivable. A payment of 0.40 is receivable only when
    // exactly 0.40 is left; 0 is never receivable, since what is left must be above zero.
    if (amount >= Money::fromMinorUnits(Money::kUnitsPerWhole))
        return true;
    const std::optional<Money> left = RemainingDue(dues, type);
    return left && *left > Money() && amount == *left;
}

QString OneTimeReceiptDescription(const QString& feeType, const QString& vnoText,
                                  const QString& name, qint64 number) {
    return QStringLiteral("' ") + feeType + QStringLiteral(" of ''") + vnoText +
           QStringLiteral("'") + QStringLiteral("' ") + name + QStringLiteral(" '") +
           QStringLiteral("Receit No ") + QString::number(number);
}

qint64 WriteOneTimeReceipt(Connection& connection, const QString& sessionName,
                           const OneTimeReceiptOrder& order) {
    // The column comes from `paidColumnOf`'s fixed names, so only a known name is quoted into the
    // SQL.
    const QString column = quoteIdentifier(paidColumnOf(order.type.head));
    const QString table =
        order.type.head == 4 ? QStringLiteral("school") : sessionTable(sessionName);
    // Added up exactly, then stored.
    Statement stored = connection.cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE vno = ? LIMIT 1").arg(column, table));
    stored.bind(1, QVariant(order.vno));
    // A missing row throws before anything is written, so the number counters are not advanced.
    if (!stored.step())
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("Student %1 has no %2 record.")
                          .arg(order.vnoText, order.type.head == 4 ? QStringLiteral("student")
                                                                   : QStringLiteral("fee")));
    // The sum is made on `Money` before the single conversion to double for the update. For
    // example, 0.30 stored plus 0.40 paid is stored as 0.70.
    const Money total = AmountAt(stored, 0) + order.amount;
    // Reset releases the cached select before the update runs on the same connection, and lets the
    // next call reuse it.
    stored.reset();
    Statement raise =
        connection.cached(QStringLiteral("UPDATE %1 SET %2 = ? WHERE vno = ?").arg(table, column));
    raise.bindAll({total.toDouble(), order.vno});
    raise.run();

    const QString feeType = QString::fromLatin1(order.type.text);
    // The two books number independently. Each row's description carries its own book's number, so
    // the ledger row and the cash-book row of one receipt can show different numbers.
    const qint64 ledgerNumber = NextNumber(connection, Numbering::OneTimeReceiptLedger);
    const qint64 cashNumber = NextNumber(connection, Numbering::OneTimeReceipt);
    const auto entry = [&](qint64 number) {
        return BookEntry{order.day,
                         OneTimeReceiptDescription(feeType, order.vnoText, order.name, number),
                         order.type.head, order.amount, MoneyWay::Deposit};
    };
    WriteBookRow(connection, Book::Ledger, ledgerNumber, entry(ledgerNumber));
    WriteBookRow(connection, Book::CashBook, cashNumber, entry(cashNumber));

    // Emptied first so that the one row inserted after is the only row the table holds. It carries
    // the cash-book number that is also returned.
    connection.exec(QStringLiteral("DELETE FROM tmpvreceipt"));
    connection.exec(QStringLiteral("INSERT INTO tmpvreceipt (ReceiptNo, Amount, AmountWords, "
                                   "name, vno, class, FeeType) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {cashNumber, order.amount.toDouble(), order.words, order.name, order.vno,
                     order.className, feeType});
    return cashNumber;
}

} // namespace qm
