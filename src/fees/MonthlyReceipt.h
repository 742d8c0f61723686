#pragma once

#include "core/Money.h"
#include "fees/FeeStudent.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace qm {

class Connection;

// The three heads a monthly receipt takes money for, with their fee-head accounts.
struct ReceiptHeads {
    Money tuition;   // account 1
    Money transport; // account 2
    Money hostel;    // account 6
    Money total() const { return tuition + transport + hostel; }
};

// The paid rows of the grid as counted at the save.
struct PaidMonths {
    std::array<Money, kGridMonths> tuition{};
    std::array<Money, kGridMonths> transport{};
    std::array<Money, kGridMonths> hostel{};
    ReceiptHeads totals() const;
};

// What one click of "Save n Print Receipt" does.
enum class ReceiptKind {
    Nothing,    // no head changed: the paid amounts are stored again, nothing posted
    Correction, // some heads lowered, none raised: stored, nothing posted
    Receipt,    // some heads raised, none lowered: stored and posted
    Mixed,      // one head raised and another lowered: refused
};
ReceiptKind KindOf(const ReceiptHeads& received);
// Shown when a receipt is refused for mixing a raise with a lowering.
QString MixedReceiptText();

// "'12'' NN '   Receit No 57": the text of the ledger row and of every
// cash-book row of one monthly receipt.
QString MonthlyReceiptDescription(const QString& vnoText, const QString& name, qint64 number);

// The student a receipt is for, as loaded.
struct ReceiptStudent {
    qint64 vno = 0;
    QString vnoText, name, fname, className, transportCode, location;
    std::optional<qint64> accountNo;
};

struct MonthlyReceiptOrder {
    ReceiptStudent student;
    PaidMonths paid;
    ReceiptHeads received; // paid totals minus the totals loaded
    QString words;         // the total's whole part in words (a receipt only)
    QDate day;
};

// Stores the 36 paid columns of the student's session row and, for a receipt,
// posts it: the ledger row on the student's account, one cash-book row per
// head that received money, all under one receipt number taken from the
// ledger, and the receipt row of tmpRecipt (emptied first in every case).
// Returns the receipt number, nullopt when nothing was posted.  Call it
// inside a unit of work; throws DbError (no session row, numbers exhausted,
// a refused statement) and std::logic_error for a mixed or accountless receipt.
std::optional<qint64> WriteMonthlyReceipt(Connection& connection, const QString& sessionName,
                                          const MonthlyReceiptOrder& order);

} // namespace qm
