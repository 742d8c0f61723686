/*
 * Reads and writes teacher and non-teaching staff rows, along with the lookup lists the staff
 * windows use. Both tables are handled through one PeopleTable description. readLists fills the
 * id, name and account lists, and findRecord fetches a row by one key. addRecord stores a new row
 * together with a fresh account in one transaction, and updateRecord rewrites an existing row
 * except for the columns to keep. The per-table read and write functions map columns to record
 * fields, with RowWriter skipping the kept columns.
 */
#include "staff/StaffRecords.h"

#include "cashbook/ChartOfAccounts.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/RowSet.h"

#include <stdexcept>

namespace qm {

namespace {

// Amounts go through StoredAmount, so an empty column reads as 0 and one too large for Money
// raises DbError.
Money moneyAt(RowSet& rows, const char* column) {
    return StoredAmount(rows.field(QString::fromLatin1(column)));
}

QString textAt(RowSet& rows, const char* column) {
    return rows.field(QString::fromLatin1(column)).toString();
}

void set(RowSet& rows, const char* column, const QVariant& value) {
    rows.setField(QString::fromLatin1(column), value);
}

// Writes the columns of a row but those to keep as stored.
class RowWriter {
public:
    // Holds references only, so the row set and the kept set must outlive the writer; each write
    // function's local writer lives only during the call.
    RowWriter(RowSet& rows, const QSet<QString>& kept) : m_rows(rows), m_kept(kept) {}
    // A kept column is not touched at all, so it keeps its stored value when the row set is
    // updated.
    void operator()(const char* column, const QVariant& value) const {
        if (!keeps(column))
            set(m_rows, column, value);
    }
    bool keeps(const char* column) const { return m_kept.contains(QLatin1String(column)); }

private:
    RowSet& m_rows;
    const QSet<QString>& m_kept;
};

// An invalid date, such as one never set, is written as Null rather than as a date.
QVariant dateOrNull(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

// The lookup's value as the key column takes it; none when it cannot match.
std::optional<QVariant> keyValue(bool numeric, const QString& value) {
    // An empty value matches nothing for either kind of key.
    if (value.isEmpty())
        return std::nullopt;
    if (!numeric)
        return QVariant(value);
    bool ok = false;
    // Surrounding spaces are dropped, so " 42 " binds 42, while "4x" gives none and no query is
    // run.
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(number);
}

TeacherRecord readTeacher(RowSet& rows) {
    TeacherRecord t;
    // The id is read from column 0 by position; every other field is read by name.
    t.id = rows.whole(0);
    t.name = textAt(rows, "name");
    t.gender = textAt(rows, "gender");
    t.nicNumber = textAt(rows, "nic_number");
    t.address = textAt(rows, "address");
    t.landline = textAt(rows, "landline");
    // The degree flags follow kDegreeColumns, so degrees[0] is the ma column and degrees[9] is the
    // ptc column.
    for (size_t i = 0; i < kDegreeColumns.size(); ++i)
        t.degrees[i] = rows.field(QString::fromLatin1(kDegreeColumns[i])).toBool();
    t.experience = textAt(rows, "experience");
    t.birthDate = rows.field(QStringLiteral("birth_date")).toDate();
    t.contractSigning = rows.field(QStringLiteral("contract_signing_date")).toDate();
    t.transportCharges = moneyAt(rows, "transport_charges");
    t.transportCode = textAt(rows, "transport_code");
    t.baseSalary = moneyAt(rows, "base_salary");
    t.increments = moneyAt(rows, "increments");
    t.mobile = textAt(rows, "mobile");
    t.allowance = moneyAt(rows, "allowance");
    t.serving = rows.field(QStringLiteral("status")).toBool();
    t.contractExpiry = rows.field(QStringLiteral("contract_expiry_date")).toDate();
    const QVariant remarks = rows.field(QStringLiteral("remarks"));
    t.remarks = remarks.isValid() ? remarks.toString() : QString(); // Null stays null
    // A Null account reads as 0.
    t.account = rows.field(QStringLiteral("account")).toLongLong();
    t.picture = rows.field(QStringLiteral("picture")).toByteArray();
    return t;
}

void writeTeacher(RowSet& rows, const TeacherRecord& t, const QSet<QString>& kept) {
    const RowWriter put(rows, kept);
    put("name", t.name);
    put("gender", t.gender);
    put("nic_number", t.nicNumber);
    put("address", t.address);
    put("landline", t.landline);
    for (size_t i = 0; i < kDegreeColumns.size(); ++i)
        put(kDegreeColumns[i], t.degrees[i]);
    put("experience", t.experience);
    put("birth_date", dateOrNull(t.birthDate));
    put("contract_signing_date", dateOrNull(t.contractSigning));
    put("transport_charges", t.transportCharges.toDouble());
    put("transport_code", t.transportCode);
    put("base_salary", t.baseSalary.toDouble());
    put("increments", t.increments.toDouble());
    // net_salary is written with set rather than put, so it bypasses kept. It is rewritten
    // whenever any of the four amounts is not kept; keeping base_salary alone, for example, still
    // rewrites it.
    if (NetSalaryWritten(kept))
        set(rows, "net_salary", t.netSalary().toDouble());
    put("mobile", t.mobile);
    put("allowance", t.allowance.toDouble());
    put("status", t.serving);
    put("contract_expiry_date", dateOrNull(t.contractExpiry));
    // A remark never written stays Null.
    put("remarks", t.remarks.isNull() ? QVariant() : QVariant(t.remarks));
    put("picture", t.picture);
}

StaffRecord readStaff(RowSet& rows) {
    StaffRecord s;
    s.id = rows.whole(0);
    s.name = textAt(rows, "name");
    s.designation = textAt(rows, "designation");
    s.gender = textAt(rows, "gender");
    s.nicNumber = textAt(rows, "nic_number");
    s.address = textAt(rows, "address");
    s.landline = textAt(rows, "landline");
    s.birthDate = rows.field(QStringLiteral("birth_date")).toDate();
    s.appointmentDate = rows.field(QStringLiteral("appointment_date")).toDate();
    // Staff amounts are read as text rather than Money, so no conversion error can arise here.
    s.transportCharges = textAt(rows, "transport_charges");
    s.transportCode = textAt(rows, "transport_code");
    s.monthlySalary = textAt(rows, "monthly_salary");
    s.mobile = textAt(rows, "mobile");
    s.serving = rows.field(QStringLiteral("status")).toBool();
    s.leavingDate = rows.field(QStringLiteral("leaving_date")).toDate();
    s.contractExpiry = rows.field(QStringLiteral("contract_expiry_date")).toDate();
    s.remarks = textAt(rows, "remarks");
    // The staff table spells its account column "Account", as kStaffTable lists it.
    s.account = rows.field(QStringLiteral("Account")).toLongLong();
    s.picture = rows.field(QStringLiteral("picture")).toByteArray();
    return s;
}

void writeStaff(RowSet& rows, const StaffRecord& s, const QSet<QString>& kept) {
    const RowWriter put(rows, kept);
    put("name", s.name);
    put("designation", s.designation);
    put("gender", s.gender);
    put("nic_number", s.nicNumber);
    put("address", s.address);
    put("landline", s.landline);
    put("birth_date", dateOrNull(s.birthDate));
    put("appointment_date", dateOrNull(s.appointmentDate));
    put("transport_charges", s.transportCharges);
    put("transport_code", s.transportCode);
    put("monthly_salary", s.monthlySalary);
    put("mobile", s.mobile);
    put("status", s.serving);
    // For a serving member leaving_date is not written at all, so the row keeps whatever value it
    // already holds.
    if (!s.serving)
        put("leaving_date", dateOrNull(s.leavingDate));
    put("contract_expiry_date", dateOrNull(s.contractExpiry));
    put("remarks", s.remarks);
    put("picture", s.picture);
}

} // namespace

Money StoredAmount(const QVariant& value) {
    // An invalid value and a Null value both give an empty Money.
    if (!value.isValid() || value.isNull())
        return Money();
    try {
        return Money::fromDouble(value.toDouble());
    } catch (const std::exception&) {
        throw DbError(DbError::ConversionFailed,
                      QStringLiteral("A stored amount is too large to be read."));
    }
}

QStringList RouteCodes(Connection& connection) {
    QStringList codes;
    RowSet rows =
        RowSet::openQuery(connection, QStringLiteral("SELECT transport_code FROM T_Code"));
    // One code is appended per row, in the order the query returns them.
    for (; !rows.eof(); rows.moveNext())
        codes.append(rows.text(0));
    return codes;
}

Money TeacherRecord::netSalary() const {
    // For example, base 20000, increments 1000, allowance 500 and transport 1500 give 20000. A
    // total too large to hold raises std::overflow_error, which NetSalaryRefusal catches.
    return baseSalary + increments + allowance - transportCharges;
}

bool NetSalaryWritten(const QSet<QString>& kept) {
    // Returns true at the first amount not in kept. An empty kept set, as addRecord passes,
    // therefore always writes the net salary.
    for (const char* amount : kSalaryColumns) {
        if (!kept.contains(QLatin1String(amount)))
            return true;
    }
    return false;
}

QString NetSalaryRefusal(const TeacherRecord& teacher) {
    Money net;
    try {
        net = teacher.netSalary();
    } catch (const std::overflow_error&) {
        // Kept amounts read from the database may be far larger than any typed.
        return QStringLiteral("The net salary (Basic Salary + Increments + Allowance - Transport "
                              "Charges) is too large to keep. Nothing was saved.");
    }
    // Zero is allowed; only a negative total is refused, and the message shows the amount.
    if (net >= Money())
        return QString();
    return QStringLiteral("The net salary (Basic Salary + Increments + Allowance - Transport "
                          "Charges) comes to %1: it cannot be below 0. Nothing was saved.")
        .arg(net.toString());
}

namespace {

// A table of people with an account each: teachers or non-teaching staff.
struct PeopleTable {
    const char* table;
    const char* keyColumns[3]; // id, name, account, as the table spells them
    qint64 accountType;
};

// The two tables differ only in their name, the spelling of the account column, and the account
// type; all the helpers below are shared.
constexpr PeopleTable kTeacherTable{"teacher", {"id", "name", "account"}, kTeacherAccountType};
constexpr PeopleTable kStaffTable{"nteach", {"id", "name", "Account"}, kStaffAccountType};

PeopleLists readLists(Connection& connection, const PeopleTable& people) {
    PeopleLists lists;
    // Rows come in ascending id order, and each row appends to all three lists, so the lists stay
    // parallel index by index.
    RowSet rows = RowSet::openQuery(
        connection,
        QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY id ASC")
            .arg(QLatin1String(people.keyColumns[0]), QLatin1String(people.keyColumns[1]),
                 QLatin1String(people.keyColumns[2]), QLatin1String(people.table)));
    for (; !rows.eof(); rows.moveNext()) {
        lists.ids.append(rows.text(0));
        lists.names.append(rows.text(1));
        lists.accounts.append(rows.text(2));
    }
    return lists;
}

// The first row whose key column holds the value; nullopt for none, or for
// a number key given text that is no number.
template <class Record, class Read>
std::optional<Record> findRecord(Connection& connection, const PeopleTable& people, int key,
                                 const QString& value, Read read) {
    // Key 1 is the name in both TeacherKey and StaffKey, so only the name binds as text; the id
    // and account keys bind as numbers.
    const std::optional<QVariant> bound = keyValue(key != 1, value);
    if (!bound)
        return std::nullopt;
    // A name can match several rows, and ORDER BY id makes the one returned the row with the
    // lowest id.
    RowSet rows = RowSet::openTable(
        connection, QLatin1String(people.table),
        QStringLiteral("WHERE %1 = ? ORDER BY id").arg(QLatin1String(people.keyColumns[key])),
        {*bound});
    if (rows.eof())
        return std::nullopt;
    return read(rows);
}

// The account and the row in one unit of work; the record gets its stored
// id and account number only once both are committed.
template <class Record, class Write>
void addRecord(Connection& connection, const PeopleTable& people, Record& record, Record stored,
               Write write) {
    // The account and the row are written in one transaction. The caller's record is assigned only
    // after the commit, so a throw leaves it as it was.
    Transaction unit(connection);
    stored.account = AddAccount(connection, stored.name, people.accountType);
    // WHERE 0 opens the table with no rows, only so that one can be added.
    RowSet rows =
        RowSet::openTable(connection, QLatin1String(people.table), QStringLiteral("WHERE 0"));
    rows.addNew();
    // An empty kept set writes every column.
    write(rows, stored, QSet<QString>());
    // Written only here: an update leaves the account number as it is stored.
    set(rows, people.keyColumns[2], stored.account);
    rows.update();
    // The new id is read back only after update, once the row has been stored.
    stored.id = rows.whole(0);
    unit.commit();
    record = stored;
}

template <class Record, class Write>
bool updateRecord(Connection& connection, const PeopleTable& people, const Record& record,
                  const QSet<QString>& kept, Write write) {
    Transaction unit(connection);
    RowSet rows = RowSet::openTable(connection, QLatin1String(people.table),
                                    QStringLiteral("WHERE id = ?"), {record.id});
    // A missing id returns false before any write, and the transaction is never committed.
    if (rows.eof())
        return false;
    write(rows, record, kept);
    rows.update();
    unit.commit();
    return true;
}

} // namespace

TeacherLists ReadTeacherLists(Connection& connection) {
    return readLists(connection, kTeacherTable);
}

std::optional<TeacherRecord> FindTeacher(Connection& connection, TeacherKey key,
                                         const QString& value) {
    return findRecord<TeacherRecord>(connection, kTeacherTable, int(key), value, readTeacher);
}

void AddTeacher(Connection& connection, TeacherRecord& teacher) {
    addRecord(connection, kTeacherTable, teacher, teacher, writeTeacher);
}

bool UpdateTeacher(Connection& connection, const TeacherRecord& teacher,
                   const QSet<QString>& kept) {
    return updateRecord(connection, kTeacherTable, teacher, kept, writeTeacher);
}

QList<NamedRow> TeachersByStatus(Connection& connection, bool serving) {
    QList<NamedRow> teachers;
    // status is bound as 1 or 0, and rows come in rowid order, which is the order they were
    // stored.
    RowSet rows = RowSet::openQuery(connection,
                                    QStringLiteral("SELECT id, name FROM teacher WHERE status = ? "
                                                   "ORDER BY rowid"),
                                    {serving ? 1 : 0});
    for (; !rows.eof(); rows.moveNext())
        teachers.append({rows.whole(0), rows.text(1)});
    return teachers;
}

StaffLists ReadStaffLists(Connection& connection) {
    return readLists(connection, kStaffTable);
}

std::optional<StaffRecord> FindStaff(Connection& connection, StaffKey key, const QString& value) {
    return findRecord<StaffRecord>(connection, kStaffTable, int(key), value, readStaff);
}

void AddStaff(Connection& connection, StaffRecord& member) {
    StaffRecord stored = member;
    // The stored copy is marked serving, so writeStaff skips leaving_date, and the caller's record
    // also comes back serving once it is added.
    stored.serving = true; // a new member is serving
    addRecord(connection, kStaffTable, member, stored, writeStaff);
}

bool UpdateStaff(Connection& connection, const StaffRecord& member, const QSet<QString>& kept) {
    return updateRecord(connection, kStaffTable, member, kept, writeStaff);
}

} // namespace qm
