#pragma once

#include "core/Money.h"
#include "db/OneTimeDues.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm {

class Connection;

// A fee paid once; its number is the fee head (the account) it is posted to.
struct OneTimeFeeType {
    const char* text; // as listed, compared exactly
    int head;
};

// "Admission Fee" 3, "Annual Fee" 5, "Security" 4, "Hostel Admission" 7,
// "Registration Fee" 8, in the order listed.
QStringList OneTimeFeeTexts();
// The type whose text is exactly this one, or nullopt.
std::optional<OneTimeFeeType> OneTimeFeeTypeOf(const QString& text);
// What is shown as due for the type, exact, fraction and all: what a receipt
// of exactly that clears.  The security deposit is the deposit itself.
Money DueOf(const OneTimeDues& dues, const OneTimeFeeType& type);

// What is left to pay of the type's due, exact; none for the security
// deposit, which is no due.
std::optional<Money> RemainingDue(const OneTimeDues& dues, const OneTimeFeeType& type);
// A receipt takes at least 1, or, however small, exactly what is left of the
// type's due, so that a fractional due can be cleared.
bool ReceivableAmount(const Money& amount, const OneTimeDues& dues, const OneTimeFeeType& type);

// "' Annual Fee of ''12'' NN 'Receit No 57"
QString OneTimeReceiptDescription(const QString& feeType, const QString& vnoText,
                                  const QString& name, qint64 number);

struct OneTimeReceiptOrder {
    qint64 vno = 0;
    QString vnoText;
    QString name;
    QString className;
    OneTimeFeeType type{};
    Money amount;
    QString words; // the amount's whole part in words
    QDate day;
};

// Adds the amount to the type's paid total (the security deposit of the
// `school` row for "Security"), posts one ledger row and one cash-book row
// to the fee head, each under its own book's next number, and leaves the one
// receipt row in tmpvreceipt.  Returns the receipt number (the cash book's).
// Call it inside a unit of work; throws DbError, for a missing row too.
qint64 WriteOneTimeReceipt(Connection& connection, const QString& sessionName,
                           const OneTimeReceiptOrder& order);

} // namespace qm
