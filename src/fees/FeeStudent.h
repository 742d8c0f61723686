#pragma once

#include "core/Money.h"
#include "db/OneTimeDues.h"

#include <QString>
#include <array>
#include <optional>

namespace qm {

class Connection;

// The six rows of the month grid, top to bottom as the fee windows show them.
enum class GridRow { TuitionFee, TuitionPaid, TransportFee, TransportPaid, HostelFee, HostelPaid };
inline constexpr int kGridRows = 6;
inline constexpr int kGridMonths = 12;
inline constexpr std::array<GridRow, kGridRows> kAllGridRows{
    GridRow::TuitionFee,    GridRow::TuitionPaid, GridRow::TransportFee,
    GridRow::TransportPaid, GridRow::HostelFee,   GridRow::HostelPaid};

// The session fee table's column behind a box: month 0 April .. 11 March.
QString GridColumn(GridRow row, int month);
bool IsPaidRow(GridRow row);
// A box of the grid as a refusal names it: "Tuition Paid of May".
QString GridBoxName(GridRow row, int month);
// The paid row beside a fee row and the other way round.
GridRow PartnerRow(GridRow row);

// The 72 amounts of a student's session row.
class MonthAmounts {
public:
    Money& at(GridRow row, int month) { return m_rows[int(row)][month]; }
    const Money& at(GridRow row, int month) const { return m_rows[int(row)][month]; }
    // The twelve months of one row added up.
    Money total(GridRow row) const;

private:
    std::array<std::array<Money, kGridMonths>, kGridRows> m_rows{};
};

// What the fee windows show of one student, from the `school` row and the
// current session's row, read together.
struct FeeStudent {
    qint64 vno = 0;
    QString vnoText;
    QString name;
    QString fname;
    QString className;
    QString transportCode;
    QString location;
    // Null when the stored account number is missing or not a whole number:
    // nothing can be posted to it.
    std::optional<qint64> accountNo;
    OneTimeDues dues;
    MonthAmounts months;
    // False when the student has no row in the session: shown with nothing
    // paid and every month at 0, but nothing can be saved for him.
    bool inSession = true;
};

// A picker's text as a student number: the whole number it begins with.
// Nullopt when it begins with none (the text then names no student).
std::optional<qint64> LeadingStudentNumber(const QString& text);
// The whole text as a student number, nothing else around it.
std::optional<qint64> ExactStudentNumber(const QString& text);

// Nullopt when the `school` row is missing.  Throws DbError (a bad session
// name, a failed read) and std::overflow_error for a stored amount beyond Money.
std::optional<FeeStudent> ReadFeeStudent(Connection& connection, const QString& sessionName,
                                         qint64 vno);

// ReadFeeStudent on the program's connection and the current session, for a
// window: a failed read is shown and gives nullopt, as a missing student does.
std::optional<FeeStudent> LoadFeeStudent(qint64 vno);

// Why a fee window's save writes nothing for the student loaded (null: none),
// the picker now naming `named`; empty when it may save.
QString SaveRefusal(const FeeStudent* loaded, std::optional<qint64> named);

// The check made when a box of the grid is left: the box's amount against the
// other box of its month and head.  The message to show, or empty when it
// passes or either box holds no amount (the save names such a box).
QString LeavingCheck(GridRow left, const QString& leftText, const QString& otherText);

} // namespace qm
