#include "staff/StaffRecords.h"

#include "cashbook/ChartOfAccounts.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RowSet.h"

#include <stdexcept>

namespace qm {

namespace {

Money moneyAt(RowSet& rows, const char* column) {
    return StoredAmount(rows.field(QString::fromLatin1(column)));
}

QString textAt(RowSet& rows, const char* column) {
    return rows.field(QString::fromLatin1(column)).toString();
}

void set(RowSet& rows, const char* column, const QVariant& value) {
    rows.setField(QString::fromLatin1(column), value);
}

QVariant dateOrNull(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

// The lookup's value as the key column takes it; none when it cannot match.
std::optional<QVariant> keyValue(bool numeric, const QString& value) {
    if (value.isEmpty())
        return std::nullopt;
    if (!numeric)
        return QVariant(value);
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(number);
}

TeacherRecord readTeacher(RowSet& rows) {
    TeacherRecord t;
    t.id = rows.whole(0);
    t.name = textAt(rows, "name");
    t.gender = textAt(rows, "gender");
    t.nicNumber = textAt(rows, "nic_number");
    t.address = textAt(rows, "address");
    t.landline = textAt(rows, "landline");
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
    t.remarks = textAt(rows, "remarks");
    t.account = rows.field(QStringLiteral("account")).toLongLong();
    t.picture = rows.field(QStringLiteral("picture")).toByteArray();
    return t;
}

void writeTeacher(RowSet& rows, const TeacherRecord& t) {
    set(rows, "name", t.name);
    set(rows, "gender", t.gender);
    set(rows, "nic_number", t.nicNumber);
    set(rows, "address", t.address);
    set(rows, "landline", t.landline);
    for (size_t i = 0; i < kDegreeColumns.size(); ++i)
        set(rows, kDegreeColumns[i], t.degrees[i]);
    set(rows, "experience", t.experience);
    set(rows, "birth_date", dateOrNull(t.birthDate));
    set(rows, "contract_signing_date", dateOrNull(t.contractSigning));
    set(rows, "transport_charges", t.transportCharges.toDouble());
    set(rows, "transport_code", t.transportCode);
    set(rows, "base_salary", t.baseSalary.toDouble());
    set(rows, "increments", t.increments.toDouble());
    set(rows, "net_salary", t.netSalary().toDouble());
    set(rows, "mobile", t.mobile);
    set(rows, "allowance", t.allowance.toDouble());
    set(rows, "status", t.serving);
    set(rows, "contract_expiry_date", dateOrNull(t.contractExpiry));
    set(rows, "remarks", t.remarks);
    set(rows, "account", t.account);
    set(rows, "picture", t.picture);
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
    s.transportCharges = textAt(rows, "transport_charges");
    s.transportCode = textAt(rows, "transport_code");
    s.monthlySalary = textAt(rows, "monthly_salary");
    s.mobile = textAt(rows, "mobile");
    s.serving = rows.field(QStringLiteral("status")).toBool();
    s.leavingDate = rows.field(QStringLiteral("leaving_date")).toDate();
    s.contractExpiry = rows.field(QStringLiteral("contract_expiry_date")).toDate();
    s.remarks = textAt(rows, "remarks");
    s.account = rows.field(QStringLiteral("Account")).toLongLong();
    s.picture = rows.field(QStringLiteral("picture")).toByteArray();
    return s;
}

void writeStaff(RowSet& rows, const StaffRecord& s) {
    set(rows, "name", s.name);
    set(rows, "designation", s.designation);
    set(rows, "gender", s.gender);
    set(rows, "nic_number", s.nicNumber);
    set(rows, "address", s.address);
    set(rows, "landline", s.landline);
    set(rows, "birth_date", dateOrNull(s.birthDate));
    set(rows, "appointment_date", dateOrNull(s.appointmentDate));
    set(rows, "transport_charges", s.transportCharges);
    set(rows, "transport_code", s.transportCode);
    set(rows, "monthly_salary", s.monthlySalary);
    set(rows, "mobile", s.mobile);
    set(rows, "status", s.serving);
    if (!s.serving)
        set(rows, "leaving_date", dateOrNull(s.leavingDate));
    set(rows, "contract_expiry_date", dateOrNull(s.contractExpiry));
    set(rows, "remarks", s.remarks);
    set(rows, "Account", s.account);
    set(rows, "picture", s.picture);
}

bool isNumberAsAWhole(const QString& text) {
    try {
        return Money::parse(text.trimmed()).has_value();
    } catch (const std::overflow_error&) {
        return false;
    }
}

} // namespace

Money StoredAmount(const QVariant& value) {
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
    for (; !rows.eof(); rows.moveNext())
        codes.append(rows.text(0));
    return codes;
}

Money TeacherRecord::netSalary() const {
    return baseSalary + increments + allowance - transportCharges;
}

TeacherLists ReadTeacherLists(Connection& connection) {
    TeacherLists lists;
    RowSet rows = RowSet::openQuery(
        connection, QStringLiteral("SELECT id, name, account FROM teacher ORDER BY id ASC"));
    for (; !rows.eof(); rows.moveNext()) {
        lists.ids.append(rows.text(0));
        lists.names.append(rows.text(1));
        lists.accounts.append(rows.text(2));
    }
    return lists;
}

std::optional<TeacherRecord> FindTeacher(Connection& connection, TeacherKey key,
                                         const QString& value) {
    static const char* const columns[] = {"id", "name", "account"};
    const std::optional<QVariant> bound = keyValue(key != TeacherKey::Name, value);
    if (!bound)
        return std::nullopt;
    RowSet rows = RowSet::openTable(
        connection, QStringLiteral("teacher"),
        QStringLiteral("WHERE %1 = ? ORDER BY id").arg(QLatin1String(columns[int(key)])), {*bound});
    if (rows.eof())
        return std::nullopt;
    return readTeacher(rows);
}

void AddTeacher(Connection& connection, TeacherRecord& teacher) {
    Transaction unit(connection);
    const qint64 account = AddAccount(connection, teacher.name, kTeacherAccountType);
    TeacherRecord stored = teacher;
    stored.account = account;
    RowSet rows =
        RowSet::openTable(connection, QStringLiteral("teacher"), QStringLiteral("WHERE 0"));
    rows.addNew();
    writeTeacher(rows, stored);
    rows.update();
    stored.id = rows.whole(0);
    unit.commit();
    teacher = stored;
}

bool UpdateTeacher(Connection& connection, const TeacherRecord& teacher) {
    Transaction unit(connection);
    RowSet rows = RowSet::openTable(connection, QStringLiteral("teacher"),
                                    QStringLiteral("WHERE id = ?"), {teacher.id});
    if (rows.eof())
        return false;
    writeTeacher(rows, teacher);
    rows.update();
    unit.commit();
    return true;
}

QList<NamedRow> TeachersByStatus(Connection& connection, bool serving) {
    QList<NamedRow> teachers;
    RowSet rows = RowSet::openQuery(connection,
                                    QStringLiteral("SELECT id, name FROM teacher WHERE status = ? "
                                                   "ORDER BY rowid"),
                                    {serving ? 1 : 0});
    for (; !rows.eof(); rows.moveNext())
        teachers.append({rows.whole(0), rows.text(1)});
    return teachers;
}

QString StaffAmountRefusal(const StaffRecord& member) {
    if (!isNumberAsAWhole(member.monthlySalary))
        return QStringLiteral("The monthly salary must be a number.");
    if (!isNumberAsAWhole(member.transportCharges))
        return QStringLiteral("The transport charges must be a number.");
    return QString();
}

StaffLists ReadStaffLists(Connection& connection) {
    StaffLists lists;
    RowSet rows = RowSet::openQuery(
        connection, QStringLiteral("SELECT id, name, Account FROM nteach ORDER BY id ASC"));
    for (; !rows.eof(); rows.moveNext()) {
        lists.ids.append(rows.text(0));
        lists.names.append(rows.text(1));
        lists.accounts.append(rows.text(2));
    }
    return lists;
}

std::optional<StaffRecord> FindStaff(Connection& connection, StaffKey key, const QString& value) {
    static const char* const columns[] = {"id", "name", "Account"};
    const std::optional<QVariant> bound = keyValue(key != StaffKey::Name, value);
    if (!bound)
        return std::nullopt;
    RowSet rows = RowSet::openTable(
        connection, QStringLiteral("nteach"),
        QStringLiteral("WHERE %1 = ? ORDER BY id").arg(QLatin1String(columns[int(key)])), {*bound});
    if (rows.eof())
        return std::nullopt;
    return readStaff(rows);
}

void AddStaff(Connection& connection, StaffRecord& member) {
    Transaction unit(connection);
    const qint64 account = AddAccount(connection, member.name, kStaffAccountType);
    StaffRecord stored = member;
    stored.account = account;
    stored.serving = true;
    RowSet rows =
        RowSet::openTable(connection, QStringLiteral("nteach"), QStringLiteral("WHERE 0"));
    rows.addNew();
    writeStaff(rows, stored);
    rows.update();
    stored.id = rows.whole(0);
    unit.commit();
    member = stored;
}

bool UpdateStaff(Connection& connection, const StaffRecord& member) {
    Transaction unit(connection);
    RowSet rows = RowSet::openTable(connection, QStringLiteral("nteach"),
                                    QStringLiteral("WHERE id = ?"), {member.id});
    if (rows.eof())
        return false;
    writeStaff(rows, member);
    rows.update();
    unit.commit();
    return true;
}

} // namespace qm
