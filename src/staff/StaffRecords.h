#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>

namespace qm {

class Connection;

// The account types of the people the staff windows record.
inline constexpr qint64 kTeacherAccountType = 2;
inline constexpr qint64 kStaffAccountType = 5;
inline constexpr qint64 kDriverAccountType = 6;

// An amount read from a number column: 0 for an empty one; DbError
// (ConversionFailed) for a value no amount can hold.
Money StoredAmount(const QVariant& value);

// The route codes of T_Code, in the order they were stored.
QStringList RouteCodes(Connection& connection);

// One teacher row.  The qualifications in the order of their columns.
inline constexpr std::array<const char*, 10> kDegreeColumns = {"ma",  "msc", "ba",  "bsc", "fa",
                                                               "fsc", "med", "bed", "ct",  "ptc"};

struct TeacherRecord {
    qint64 id = 0;
    QString name;
    QString gender;
    QString nicNumber;
    QString address;
    QString landline;
    std::array<bool, 10> degrees{};
    QString experience;
    QDate birthDate;
    QDate contractSigning;
    Money transportCharges;
    QString transportCode;
    Money baseSalary;
    Money increments;
    QString mobile;
    Money allowance;
    bool serving = true;
    QDate contractExpiry;
    QString remarks;
    qint64 account = 0;
    QByteArray picture;

    // basic + increments + allowance - transport; may be negative, but is
    // never stored so.
    Money netSalary() const;
};

// The four amounts the net salary is worked out from.
inline constexpr std::array<const char*, 4> kSalaryColumns = {"base_salary", "increments",
                                                              "allowance", "transport_charges"};
// The net salary is worked out and written again unless all four are kept.
bool NetSalaryWritten(const QSet<QString>& kept);
// Why the teacher's net salary cannot be stored (it is below 0, or too large
// to work out); empty when it can.
QString NetSalaryRefusal(const TeacherRecord& teacher);

// The three lookup lists of a record window, in id order.
struct PeopleLists {
    QStringList ids;
    QStringList names;
    QStringList accounts;
};
using TeacherLists = PeopleLists;
TeacherLists ReadTeacherLists(Connection& connection);

enum class TeacherKey { Id, Name, Account };
// The first teacher whose key column equals `value` (bound); none for an empty
// value or a number key that is no whole number.
std::optional<TeacherRecord> FindTeacher(Connection& connection, TeacherKey key,
                                         const QString& value);

// Adds the teacher and the teacher's account in one unit of work, the account
// number taken inside it; sets `id` and `account` to what was stored.
void AddTeacher(Connection& connection, TeacherRecord& teacher);
// Rewrites the row whose id is `teacher.id` but its `kept` columns, which
// keep their stored values; the account row is left alone.  False when no
// row has that id.
bool UpdateTeacher(Connection& connection, const TeacherRecord& teacher,
                   const QSet<QString>& kept = {});

struct NamedRow {
    qint64 id = 0;
    QString name;
};
// Teachers serving or not, in stored order (the certificate windows' lists).
QList<NamedRow> TeachersByStatus(Connection& connection, bool serving);

// One non-teaching staff row.  Salary and transport charges are kept as typed.
struct StaffRecord {
    qint64 id = 0;
    QString name;
    QString designation;
    QString gender;
    QString nicNumber;
    QString address;
    QString landline;
    QDate birthDate;
    QDate appointmentDate;
    QString transportCharges;
    QString transportCode;
    QString monthlySalary;
    QString mobile;
    bool serving = true;
    QDate leavingDate; // written only for a member who has left
    QDate contractExpiry;
    QString remarks;
    qint64 account = 0;
    QByteArray picture;
};

using StaffLists = PeopleLists;
StaffLists ReadStaffLists(Connection& connection);

enum class StaffKey { Id, Name, Account };
std::optional<StaffRecord> FindStaff(Connection& connection, StaffKey key, const QString& value);
void AddStaff(Connection& connection, StaffRecord& member);
// Rewrites the row whose id is `member.id` but its `kept` columns;
// `leaving_date` only when the member has left.
bool UpdateStaff(Connection& connection, const StaffRecord& member, const QSet<QString>& kept = {});

} // namespace qm
