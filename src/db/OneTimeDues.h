#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

namespace qm {

class Connection;
class Statement;

// A stored amount: Null is 0, numeric text is read by the lenient amount rule.
// Throws std::overflow_error for an amount beyond Money's range.
Money AmountAt(const Statement& row, int column);

// What a student still owes of each one-time head.  Each window picks the
// heads it needs; the security deposit is the deposit itself, not a due.
struct OneTimeDues {
    Money admission;       // admission_fee - AdmPaid
    Money annual;          // annual_fee - AnnualPaid
    Money hostelAdmission; // hostel_admission_fee - HAdmPaid
    Money registration;    // registration_fee - RegPaid
    Money security;        // security_deposit

    // The select list that `fromRow` reads, starting at `firstColumn`; the
    // `school` table is aliased `s`, the session fee table `f`.
    static QString selectList();
    static constexpr int kColumnCount = 9;
    static OneTimeDues fromRow(const Statement& row, int firstColumn);
};

// The dues of one student: nullopt when the `school` row or the current
// session's row is missing.  Throws DbError for a bad session name.
std::optional<OneTimeDues> ReadOneTimeDues(Connection& connection, const QString& sessionName,
                                           qint64 vno);

} // namespace qm
