/*
 * Supplies the fee windows' helpers for the month grid and for loading one student. Each grid box
 * is mapped to its session-table column and caption. The student's `school` row is read joined to
 * the current session row in one statement. Separate checks decide whether a save, or a value
 * typed into a box, may stand. ReadFeeStudent reads columns by position in exactly the order
 * selectOfStudent lists them, so the two must change together.
 */
#include "fees/FeeStudent.h"

#include "cashbook/Posting.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/LenientNumber.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "core/TypedAmount.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/SessionMonths.h"
#include "db/StudentNumbers.h"
#include "schema/Identifiers.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm {

QString GridColumn(GridRow row, int month) {
    // names[] follows GridRow's declaration order, so int(row) picks the column of that head for
    // the given month.
    const SessionMonth& m = SchoolYearMonths().at(month);
    const char* names[kGridRows] = {m.tuition,       m.tuitionPaid, m.transport,
                                    m.transportPaid, m.hostel,      m.hostelPaid};
    return QString::fromLatin1(names[int(row)]);
}

bool IsPaidRow(GridRow row) {
    return row == GridRow::TuitionPaid || row == GridRow::TransportPaid ||
           row == GridRow::HostelPaid;
}

// HostelPaid leaves the switch, and the final return gives its partner HostelFee; each row maps to
// the other row of its head.
GridRow PartnerRow(GridRow row) {
    switch (row) {
    case GridRow::TuitionFee:
        return GridRow::TuitionPaid;
    case GridRow::TuitionPaid:
        return GridRow::TuitionFee;
    case GridRow::TransportFee:
        return GridRow::TransportPaid;
    case GridRow::TransportPaid:
        return GridRow::TransportFee;
    case GridRow::HostelFee:
        return GridRow::HostelPaid;
    case GridRow::HostelPaid:
        break;
    }
    return GridRow::HostelFee;
}

// Example: TuitionPaid with month 1 gives "Tuition Paid of " followed by month 1's caption from
// the session month list.
QString GridBoxName(GridRow row, int month) {
    static const char* const heads[kGridRows] = {"Tuition Fee",    "Tuition Paid", "Transport Fee",
                                                 "Transport Paid", "Hostel Fee",   "Hostel Paid"};
    return QStringLiteral("%1 of %2")
        .arg(QLatin1String(heads[int(row)]), QLatin1String(SchoolYearMonths().at(month).caption));
}

Money MonthAmounts::total(GridRow row) const {
    Money sum;
    for (const Money& amount : m_rows[int(row)])
        sum += amount;
    return sum;
}

// The lenient reading is held to the exact rule afterwards, so only a clean whole number comes
// back.
std::optional<qint64> LeadingStudentNumber(const QString& text) {
    return ExactStudentNumber(LenientNumberText(text));
}

// Example: "-12" and "007" pass. " 12", "+12", "12.0", "-" and "" fail. A digit string too long
// for qint64 passes the digit check but fails toLongLong.
std::optional<qint64> ExactStudentNumber(const QString& text) {
    // Digits alone, with a minus at most: no blanks, signs or points around them.
    const QStringView digits = QStringView(text).mid(text.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

namespace {

QString textOf(const Statement& row, int column) {
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

// Only exact whole numbers count. A double must be finite, integral and below 9e15 in magnitude,
// so that 12.0 gives 12 and 12.5 gives nullopt. Text is trimmed, then read exactly. Null and other
// types give nullopt.
std::optional<qint64> wholeNumberOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9e15)
            return qint64(number);
        return std::nullopt;
    }
    case QMetaType::QString:
        return ExactStudentNumber(value.toString().trimmed());
    default:
        return std::nullopt;
    }
}

// Columns 0-6 come from `school`, the one-time dues follow from 7, then the 72 grid columns row by
// row and month by month, and f.vno comes last. The LEFT JOIN keeps the student even without a
// session row; every f. column is then null.
QString selectOfStudent(const QString& sessionName) {
    QStringList grid;
    for (GridRow row : kAllGridRows)
        for (int month = 0; month < kGridMonths; ++month)
            grid.append(QStringLiteral("f.") + quoteIdentifier(GridColumn(row, month)));
    return QStringLiteral("SELECT s.vno, s.name, s.fname, s.class, s.Transport_Code, s.location, "
                          "s.account_no, %1, %2, f.vno FROM school AS s LEFT JOIN %3 AS f "
                          "ON f.vno = s.vno WHERE s.vno = ? LIMIT 1")
        .arg(OneTimeDues::selectList(), grid.join(QStringLiteral(", ")), sessionTable(sessionName));
}

// Why nothing is saved for a student who has no row in the session.
QString notInSessionText(const QString& vnoText) {
    return QStringLiteral("Student %1 has no fee record in this session: nothing was saved.")
        .arg(vnoText);
}

} // namespace

std::optional<FeeStudent> ReadFeeStudent(Connection& connection, const QString& sessionName,
                                         qint64 vno) {
    // The statement's text is made once per session, not at every load.
    static QString madeFor;
    static QString sql;
    if (sql.isEmpty() || madeFor != sessionName) {
        sql = selectOfStudent(sessionName);
        madeFor = sessionName;
    }
    Statement row = connection.cached(sql);
    row.bind(1, QVariant(vno));
    // No row means no `school` row for vno, which gives nullopt; a missing session row still
    // yields a row through the join.
    if (!row.step())
        return std::nullopt;
    FeeStudent student;
    student.vno = vno;
    student.vnoText = StudentNumberText(row.value(0));
    student.name = textOf(row, 1);
    student.fname = textOf(row, 2);
    student.className = textOf(row, 3);
    student.transportCode = textOf(row, 4);
    student.location = textOf(row, 5);
    student.accountNo = wholeNumberOf(row.value(6));
    student.dues = OneTimeDues::fromRow(row, 7);
    // The grid starts right after the dues columns. AmountAt is where a stored amount too large
    // for Money throws std::overflow_error.
    int column = 7 + OneTimeDues::kColumnCount;
    for (GridRow gridRow : kAllGridRows)
        for (int month = 0; month < kGridMonths; ++month)
            student.months.at(gridRow, month) = AmountAt(row, column++);
    // After the loop, column points at f.vno, which is null only when the join found no session
    // row.
    student.inSession = !row.value(column).isNull();
    return student;
}

// Only DbError and overflow are caught and reported; both end in the same nullopt as a missing
// student.
std::optional<FeeStudent> LoadFeeStudent(qint64 vno) {
    try {
        return ReadFeeStudent(DbConnection(), Shared().CurrentSession, vno);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The student could not be loaded."), error);
    } catch (const std::overflow_error&) {
        Messages::show(QStringLiteral("The student could not be loaded: an amount stored for "
                                      "the student is too large to be one."));
    }
    return std::nullopt;
}

// The checks run in a fixed order: nothing loaded, then a picker number that differs from the
// loaded one (a nullopt number always differs), then a student with no session row.
QString SaveRefusal(const FeeStudent* loaded, std::optional<qint64> named) {
    if (!loaded)
        return QStringLiteral("No student is loaded: nothing was saved.");
    if (named != loaded->vno)
        return QStringLiteral("The student number was changed after student %1 was loaded: "
                              "nothing was saved. Press Search to load the student.")
            .arg(loaded->vnoText);
    if (!loaded->inSession)
        return notInSessionText(loaded->vnoText);
    return QString();
}

QString LeavingCheck(GridRow left, const QString& leftText, const QString& otherText) {
    // A box that holds no amount is named when the grid is saved.
    const TypedAmount leftTyped = ReadTypedAmount(leftText);
    const TypedAmount otherTyped = ReadTypedAmount(otherText);
    // An unreadable box is not named here; the save names it, so leaving it raises no message.
    if (leftTyped.reading != AmountReading::Read || otherTyped.reading != AmountReading::Read)
        return QString();
    const Money leftAmount = leftTyped.amount;
    const Money otherAmount = otherTyped.amount;
    const Money paid = IsPaidRow(left) ? leftAmount : otherAmount;
    const Money fee = IsPaidRow(left) ? otherAmount : leftAmount;
    // Equal amounts pass. Example: leaving TuitionPaid at "600" beside a fee of "500" gives the
    // paid-greater message, and leaving TuitionFee at "500" beside "600" paid gives the fee-less
    // message.
    if (paid <= fee)
        return QString();
    switch (left) {
    case GridRow::TuitionPaid:
        return QStringLiteral("Paid Tuition Fee cannot be Greater then Tuition Fee.");
    case GridRow::TransportPaid:
        return QStringLiteral("Received Fee cannot be Greater than Transport Fee.");
    case GridRow::HostelPaid:
        return QStringLiteral("Received Fee cannot be Greater than Hostel Fee.");
    case GridRow::TuitionFee:
        return QStringLiteral("Tuition Fee cannot be Less then Paid Tuition Fee.");
    case GridRow::TransportFee:
        return QStringLiteral("Transport Fee cannot be Less then Paid Transport Fee.");
    case GridRow::HostelFee:
        break;
    }
    return QStringLiteral("Hostel Fee cannot be Less then Paid Hostel Fee.");
}

} // namespace qm
