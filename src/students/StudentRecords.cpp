/*
 * Reads and writes students in the school table and in each session's fee table. Admission takes
 * the next student and account numbers, then inserts an Accounts row, a school row and a session
 * row. An update writes the detail columns except the kept ones, plus the three monthly rates.
 * Drop and readmit set the inschool flag in both tables, and a drop is refused while one-time dues
 * are outstanding. SearchStudents reads raw SQLite cells into a FoundStudents buffer of one text
 * per row. detailColumns and detailValues are paired by position and must keep the same order.
 */
#include "students/StudentRecords.h"

#include "core/DbError.h"
#include "db/ColumnUpdate.h"
#include "db/ColumnValues.h"
#include "db/Connection.h"
#include "db/NextNumber.h"
#include "db/OneTimeDues.h"
#include "db/SessionMonths.h"
#include "db/StudentNumbers.h"
#include "schema/ColumnType.h"
#include "schema/Identifiers.h"

#include <QStringList>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace qm {

namespace {

// The `school` columns the windows write, in schema order (vno, inschool,
// leaving_date and account_no are written apart).
QVariantList detailValues(const StudentDetails& d) {
    return {d.name,
            d.fname,
            d.designation,
            d.fatherNic,
            d.location,
            d.permanentAddress,
            d.transportCode,
            d.phone,
            d.mobile,
            d.birthDate.isValid() ? QVariant(dateText(d.birthDate)) : QVariant(),
            d.birthDateWords,
            d.gender,
            d.admissionDate.isValid() ? QVariant(dateText(d.admissionDate)) : QVariant(),
            d.className,
            d.admissionFee.toDouble(),
            d.annualFee.toDouble(),
            d.securityDeposit.toDouble(),
            d.previousSchool,
            d.yearsAttended,
            d.awrno.toDouble(),
            d.bloodType,
            d.disabilities,
            d.domicile,
            d.allergies,
            d.guardians,
            d.picture.isEmpty() ? QVariant() : QVariant(d.picture),
            d.tuitionFee.toDouble(),
            d.transportFee.toDouble(),
            d.religion,
            d.hostelAdmissionFee.toDouble(),
            d.hostelFee.toDouble(),
            d.registrationFee.toDouble()};
}

// Built once. Its order must match detailValues entry for entry, or values land in the wrong
// columns.
const QStringList& detailColumns() {
    static const QStringList columns = {"name",
                                        "fname",
                                        "designation",
                                        "father_nic_number",
                                        "location",
                                        "permanent_address",
                                        "Transport_Code",
                                        "phone",
                                        "mobile",
                                        "birth_date",
                                        "birth_date_words",
                                        "gender",
                                        "admission_date",
                                        "class",
                                        "admission_fee",
                                        "annual_fee",
                                        "security_deposit",
                                        "previous_school",
                                        "years_attended",
                                        "awrno",
                                        "blood_type",
                                        "disabilities",
                                        "domicile",
                                        "allergies",
                                        "guardians",
                                        "picture",
                                        "tuition_fee",
                                        "transport_fee",
                                        "religion",
                                        "hostel_admission_fee",
                                        "hostel_fee",
                                        "registration_fee"};
    return columns;
}

// Drops every whitespace character, not only the ends, so " Sept ember " becomes "September".
QString withoutBlanks(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

} // namespace

// The school year starts in April: index 0 is April and index 9 is Jan. AdmitStudent uses the
// index as its start month.
const QStringList& StartingMonthEntries() {
    static const QStringList entries = {"April",    "May",       "June",    "July",
                                        "August",   "September", "October", "November",
                                        "December", "Jan",       "Feb",     "March"};
    return entries;
}

// Matches a whole entry, ignoring case, after the blanks are dropped. " jan" gives 9, but
// "January" gives nullopt because only "Jan" is listed.
std::optional<int> StartingMonthIndex(const QString& text) {
    const QString typed = withoutBlanks(text);
    const QStringList& entries = StartingMonthEntries();
    for (int i = 0; i < entries.size(); ++i)
        if (typed.compare(entries[i], Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

// Lays nine fields out as three lines ended by a bare CR. The first four are joined by five
// spaces, with one space before the CR. The next three, and then the last two, are each followed
// by six spaces.
QString JoinGuardians(const std::array<QString, 9>& b) {
    const QString five(5, u' ');
    const QString six(6, u' ');
    const QChar cr(13);
    return b[0] + five + b[1] + five + b[2] + five + b[3] + u' ' + cr + b[4] + six + b[5] + six +
           b[6] + six + cr + b[7] + six + b[8] + six;
}

// Takes the higher of the largest vno in school and in the session table, so a number used in
// either one is not handed out again. With 120 in school and 125 in the session, 125 goes to
// NextNumberAfter.
qint64 NextStudentNumber(Connection& connection, const QString& sessionName) {
    const QVariant inSchool = LastStoredNumber(connection, QStringLiteral("school"),
                                               QStringLiteral("vno"), LastBy::HighestNumber);
    // Without a session table there is nothing in it to step over; the save
    // that follows fails on its own.
    const QVariant inSession =
        isValidSessionName(sessionName) && connection.tableExists(sessionName)
            ? connection.scalar(
                  QStringLiteral("SELECT max(vno) FROM %1").arg(sessionTable(sessionName)))
            : QVariant();
    QVariant last = inSchool;
    // When only one of the two is Null, the other is used. When both are Null, last stays Null.
    if (!inSession.isNull() && (last.isNull() || inSession.toLongLong() > last.toLongLong()))
        last = inSession;
    return NextNumberAfter(last, NumberWidth::Bits16,
                           QString::fromLatin1(Numbering::StudentNumber.what));
}

qint64 NextAccountNumber(Connection& connection) {
    return NextNumber(connection, Numbering::AccountNumber);
}

AdmittedNumbers AdmitStudent(Connection& connection, const QString& sessionName,
                             const StudentDetails& details, int startMonth) {
    AdmittedNumbers numbers;
    numbers.vno = NextStudentNumber(connection, sessionName);
    numbers.account = NextAccountNumber(connection);

    // The account is named after the student number's text and gets type 1.
    connection.exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, "
                                   "AccountTypeID) VALUES (?, ?, 1)"),
                    {numbers.account, QString::number(numbers.vno)});

    // vno, inschool and account_no come first and the detail columns follow. The number of
    // placeholders comes from the same list, so columns and values stay aligned.
    QStringList columns = {QStringLiteral("vno"), QStringLiteral("inschool"),
                           QStringLiteral("account_no")};
    QVariantList values = {numbers.vno, 1, numbers.account};
    columns += detailColumns();
    values += detailValues(details);
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quoteIdentifier(column);
    connection.exec(QStringLiteral("INSERT INTO school (%1) VALUES (%2)")
                        .arg(quoted.join(u','), QStringList(columns.size(), "?").join(u',')),
                    values);

    // The session row: every amount 0 but the rates and the months charged.
    QHash<QString, QVariant> row;
    row.insert(QStringLiteral("vno"), numbers.vno);
    row.insert(QStringLiteral("inschool"), 1);
    row.insert(QStringLiteral("TransportFee"), details.transportFee.toDouble());
    row.insert(QStringLiteral("TuitionFee"), details.tuitionFee.toDouble());
    row.insert(QStringLiteral("Hostel"), details.hostelFee.toDouble());
    const auto& months = SchoolYearMonths();
    // Only months from startMonth to the end of the year carry the rates. startMonth 9 charges
    // months 9, 10 and 11, and the earlier months stay 0.
    for (int m = startMonth; m < 12; ++m) {
        row.insert(QString::fromLatin1(months[m].tuition), details.tuitionFee.toDouble());
        row.insert(QString::fromLatin1(months[m].transport), details.transportFee.toDouble());
    }
    const QString table = sessionTable(sessionName);
    QStringList sessionColumns;
    QVariantList sessionValues;
    // Every column of the session table gets a value: the row's entry, or else 0 as an integer for
    // Whole columns and as a real for any other type. No columns at all means the table does not
    // exist.
    for (const ColumnInfo& column : connection.tableColumns(sessionName)) {
        sessionColumns << quoteIdentifier(column.name);
        const QVariant zero =
            column.type == ColumnType::Whole ? QVariant(qint64(0)) : QVariant(0.0);
        sessionValues << row.value(column.name, zero);
    }
    if (sessionColumns.isEmpty())
        throw DbError(DbError::InvalidName,
                      QStringLiteral("The fee table of session %1 is missing.").arg(sessionName));
    connection.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, sessionColumns.join(u','),
                             QStringList(sessionColumns.size(), "?").join(u',')),
                    sessionValues);
    return numbers;
}

// Gives nullopt when no school row has this vno. Null cells are left out, so contains() on the
// result means the column holds a value.
std::optional<StudentRow> ReadStudent(Connection& connection, qint64 vno) {
    Statement rows = connection.prepare(QStringLiteral("SELECT * FROM school WHERE vno = ?"));
    rows.bind(1, QVariant(vno));
    if (!rows.step())
        return std::nullopt;
    StudentRow row;
    for (int c = 0; c < rows.columnCount(); ++c) {
        const QVariant value = rows.value(c);
        if (!value.isNull())
            row.insert(rows.columnName(c), value);
    }
    return row;
}

// Invalid, Null and byte-array values show as empty text. Anything else goes through
// StudentNumberText.
QString ShownValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QByteArray)
        return QString();
    return StudentNumberText(value);
}

// Writes the detail columns to school, skipping those in kept. It then writes the three rates to
// the session row for the same vno.
void UpdateStudent(Connection& connection, const QString& sessionName, qint64 vno,
                   const StudentDetails& details, const QSet<QString>& kept) {
    QList<ColumnValue> columns;
    const QVariantList values = detailValues(details);
    for (int i = 0; i < detailColumns().size(); ++i)
        columns.append({detailColumns().at(i), values.at(i)});
    const QString where = QStringLiteral("WHERE vno = ?");
    UpdateColumns(connection, QStringLiteral("school"), columns, kept, where, {vno});
    // A monthly rate follows its fee box only when the box was changed.
    QSet<QString> keptRates;
    const std::pair<const char*, const char*> rates[] = {
        {"hostel_fee", "Hostel"}, {"transport_fee", "TransportFee"}, {"tuition_fee", "TuitionFee"}};
    // The fee box names in kept are mapped to the session's rate columns, so an unchanged
    // hostel_fee leaves Hostel alone.
    for (const auto& [fee, rate] : rates) {
        if (kept.contains(QLatin1String(fee)))
            keptRates.insert(QLatin1String(rate));
    }
    UpdateColumns(connection, sessionTable(sessionName),
                  {{QStringLiteral("Hostel"), details.hostelFee.toDouble()},
                   {QStringLiteral("TransportFee"), details.transportFee.toDouble()},
                   {QStringLiteral("TuitionFee"), details.tuitionFee.toDouble()}},
                  keptRates, where, {vno});
}

// Reads only the leading digits: "42abc" gives 42. It gives nullopt with no leading digit, for 0,
// or as soon as the value passes 32767. "99999x" stops at its fifth digit.
std::optional<int> WholeStudentNumber(const QString& text) {
    qint64 number = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + (c.unicode() - u'0');
        if (number > 32767)
            return std::nullopt;
        ++digits;
    }
    if (digits == 0 || number < 1)
        return std::nullopt;
    return int(number);
}

// The sum of the admission, annual and hostel-admission dues. nullopt when ReadOneTimeDues finds
// none.
std::optional<Money> AmountDue(Connection& connection, const QString& sessionName, qint64 vno) {
    const std::optional<OneTimeDues> dues = ReadOneTimeDues(connection, sessionName, vno);
    if (!dues)
        return std::nullopt;
    return dues->admission + dues->annual + dues->hostelAdmission;
}

namespace {

void setRollFlag(Connection& connection, const QString& sessionName, qint64 vno, int onRoll) {
    connection.exec(
        QStringLiteral("UPDATE %1 SET inschool = ? WHERE vno = ?").arg(sessionTable(sessionName)),
        {onRoll, vno});
}

} // namespace

// Refuses when the student has no dues in the session, or when any due is above zero. Otherwise
// school gets inschool 0 and the leaving date first, then the session row gets the flag.
DropOutcome DropStudent(Connection& connection, const QString& sessionName, qint64 vno,
                        const QDate& leavingDate) {
    const std::optional<Money> due = AmountDue(connection, sessionName, vno);
    if (!due)
        return DropOutcome::NotInSession;
    if (*due > Money())
        return DropOutcome::DuesPending;
    connection.exec(
        QStringLiteral("UPDATE school SET inschool = 0, leaving_date = ? WHERE vno = ?"),
        {dateText(leavingDate), vno});
    setRollFlag(connection, sessionName, vno, 0);
    return DropOutcome::Done;
}

// Needs a row in both the session table and school. Only the flags are set back to 1; the leaving
// date written by a drop is not touched.
DropOutcome ReadmitStudent(Connection& connection, const QString& sessionName, qint64 vno) {
    const QVariant inSession = connection.scalar(
        QStringLiteral("SELECT count(*) FROM %1 WHERE vno = ?").arg(sessionTable(sessionName)),
        {vno});
    const QVariant inSchool =
        connection.scalar(QStringLiteral("SELECT count(*) FROM school WHERE vno = ?"), {vno});
    if (inSession.toLongLong() == 0 || inSchool.toLongLong() == 0)
        return DropOutcome::NotInSession;
    connection.exec(QStringLiteral("UPDATE school SET inschool = 1 WHERE vno = ?"), {vno});
    setRollFlag(connection, sessionName, vno, 1);
    return DropOutcome::Done;
}

std::optional<FoundStudents> SearchStudents(Connection& connection, SearchField field,
                                            const QString& text, bool partial) {
    QString column;
    switch (field) {
    case SearchField::Name:
        column = QStringLiteral("name");
        break;
    case SearchField::FatherName:
        column = QStringLiteral("fname");
        break;
    case SearchField::Location:
        column = QStringLiteral("location");
        break;
    case SearchField::AwrNo:
        // Register numbers are stored as doubles: match their whole-number digits.
        column = partial ? QStringLiteral("(CASE WHEN awrno = CAST(awrno AS INTEGER) THEN "
                                          "CAST(CAST(awrno AS INTEGER) AS TEXT) ELSE awrno END)")
                         : QStringLiteral("awrno");
        break;
    }
    QVariant value;
    QString condition;
    // A partial search matches the text anywhere in the column, by wrapping it in % on both sides.
    if (partial) {
        condition = column + QStringLiteral(" LIKE ?");
        value = QStringLiteral("%") + text + QStringLiteral("%");
    } else if (field == SearchField::AwrNo) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        condition = column + QStringLiteral(" = ?");
        value = number;
    } else {
        condition = column + QStringLiteral(" = ?");
        value = text;
    }
    Statement rows = connection.cached(
        QStringLiteral("SELECT vno, name, fname, location, class FROM school WHERE %1 ORDER BY vno")
            .arg(condition));
    rows.bind(1, value);
    // The cells are read as the engine holds them and turned into one text per row.
    sqlite3_stmt* stmt = rows.handle();
    FoundStudents found;
    // Per-column scratch space: digits for integers and numbers for other values. The views in
    // cells point into these buffers or into SQLite's memory, which holds only until the next
    // step, so appendRow copies the bytes before the loop moves on.
    std::array<QByteArray, FoundStudents::kCells> numbers;
    std::array<std::array<char, 24>, FoundStudents::kCells> digits;
    std::array<QByteArrayView, FoundStudents::kCells> cells;
    while (rows.step()) {
        for (int column = 0; column < FoundStudents::kCells; ++column) {
            switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_TEXT:
                cells[column] =
                    QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                   sqlite3_column_bytes(stmt, column));
                break;
            case SQLITE_NULL:
                cells[column] = QByteArrayView();
                break;
            case SQLITE_INTEGER: {
                // 24 characters are more than enough for any 64-bit integer, which needs at most
                // 20 with its sign.
                char* end = std::to_chars(digits[column].data(),
                                          digits[column].data() + digits[column].size(),
                                          sqlite3_column_int64(stmt, column))
                                .ptr;
                cells[column] = QByteArrayView(digits[column].data(), end - digits[column].data());
                break;
            }
            // Real values, and any other kind of cell, are shown through ShownValue. A blob shows
            // as empty text.
            default:
                numbers[column] = ShownValue(rows.value(column)).toUtf8();
                cells[column] = numbers[column];
            }
        }
        found.appendRow(cells);
    }
    found.finish();
    return found;
}

// Appends each cell's bytes and records where it ends, both in UTF-16 units (m_starts) and in
// bytes (m_byteStarts). "é" counts one unit for its two bytes, and a four-byte character counts
// two.
void FoundStudents::appendRow(const std::array<QByteArrayView, kCells>& cells) {
    for (const QByteArrayView cell : cells) {
        m_bytes.append(cell.data(), size_t(cell.size()));
        // UTF-16 units of valid UTF-8: one per lead byte, two for a four-byte one.
        qsizetype units = 0;
        for (const char byte : cell) {
            const auto b = static_cast<unsigned char>(byte);
            units += (b & 0xC0) != 0x80 ? 1 : 0;
            units += b >= 0xF0 ? 1 : 0;
        }
        m_starts.append(m_starts.last() + units);
        m_byteStarts.append(qsizetype(m_bytes.size()));
    }
    ++m_rows;
}

// Decodes every row at once. If the length differs from the counted units, some bytes were not
// valid UTF-8, so each cell is decoded on its own and its start is corrected. The byte buffer is
// then released.
void FoundStudents::finish() {
    m_text = QString::fromUtf8(m_bytes.data(), qsizetype(m_bytes.size()));
    if (m_text.size() != m_starts.last()) {
        // Bytes that are no valid UTF-8: each cell on its own.
        m_text.clear();
        for (qsizetype i = 0; i + 1 < m_byteStarts.size(); ++i) {
            m_text.append(QString::fromUtf8(m_bytes.data() + m_byteStarts[i],
                                            m_byteStarts[i + 1] - m_byteStarts[i]));
            m_starts[i + 1] = m_text.size();
        }
    }
    m_bytes.clear();
    m_byteStarts = {0};
}

// Parses the cell as a number and rounds it down: "12.7" gives 12 and "-3.5" gives -4. Text that
// does not parse, an infinite value, or anything outside -32768 to 32767 gives 0.
int ChosenStudentNumber(const QString& cellText) {
    bool ok = false;
    const double number = cellText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    const double whole = std::floor(number);
    if (whole < -32768 || whole > 32767)
        return 0;
    return int(whole);
}

} // namespace qm
