/*
 * Tests the staff record functions against the database in a temporary program folder. It covers
 * net salary sums and refusals, adding a teacher or staff member together with its account,
 * lookups by each key, updates by id, and the selection strings used for printed cards,
 * certificates and transport reports. teacher() builds a record with a 20000 base salary, a
 * picture and a birth date. refuseInserts adds a trigger that aborts every insert into one table,
 * to force a failure partway through a save.
 */
#include "staff/StaffRecords.h"

#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "staff/StaffPrints.h"

#include <gtest/gtest.h>
#include <limits>

namespace qm {
namespace {

class StaffRecordsTest : public ::testing::Test {
protected:
    static Connection& db() { return DbConnection(); }
    static QString query(const QString& sql) { return db().scalar(sql).toString(); }
    static TeacherRecord teacher(const QString& name) {
        TeacherRecord t;
        t.name = name;
        // Money counts minor units, so whole amounts are multiplied by kUnitsPerWhole.
        t.baseSalary = Money::fromMinorUnits(20000 * Money::kUnitsPerWhole);
        t.picture = QByteArray("picture bytes");
        t.birthDate = QDate(1990, 1, 2);
        return t;
    }
    // Makes every insert into `table` fail.
    static void refuseInserts(const char* table) {
        // The trigger always has the name refuse, so only one can exist at a time; the test drops
        // it before refusing a second table.
        db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT "
                                 "RAISE(ABORT, 'refused'); END")
                      .arg(QLatin1String(table)));
    }

    test::TempProgramFolder folder;
};

TEST_F(StaffRecordsTest, NetSalaryIsExactAndMayBeNegative) {
    struct Case {
        const char* basic;
        const char* increments;
        const char* allowance;
        const char* transport;
        const char* net;
    };
    // Net is basic plus increments plus allowance minus transport. For example,
    // 20000+1000+1500−500 gives 22000, and 0−300 gives −300. "0.1"+"0.2" gives exactly "0.3", so
    // no binary floating point is involved.
    const Case cases[] = {
        {"20000", "1000", "1500", "500", "22000"},
        {"500", "50", "100", "30", "620"},
        {"0", "0", "0", "300", "-300"},
        {"0.1", "0.2", "0", "0", "0.3"},
        {"999999999", "999999999", "999999999", "0", "2999999997"},
    };
    for (const Case& c : cases) {
        TeacherRecord t;
        t.baseSalary = *Money::parse(QString::fromLatin1(c.basic));
        t.increments = *Money::parse(QString::fromLatin1(c.increments));
        t.allowance = *Money::parse(QString::fromLatin1(c.allowance));
        t.transportCharges = *Money::parse(QString::fromLatin1(c.transport));
        EXPECT_EQ(t.netSalary().toString(), QString::fromLatin1(c.net)) << c.basic;
    }
}

TEST_F(StaffRecordsTest, NetSalaryRefusedBelowZeroAndWhenTooLargeToWorkOut) {
    TeacherRecord t;
    // One whole unit of transport with nothing else gives a net of −1, which is refused.
    t.transportCharges = Money::fromMinorUnits(Money::kUnitsPerWhole);
    EXPECT_TRUE(NetSalaryRefusal(t).contains(QStringLiteral("comes to -1: it cannot be below 0")))
        << NetSalaryRefusal(t).toStdString();
    t.transportCharges = Money();
    EXPECT_EQ(NetSalaryRefusal(t), QString());
    // Two stored amounts near the largest Money overflow their sum.
    const Money huge = Money::fromMinorUnits(std::numeric_limits<qint64>::max() / 2 + 1);
    t.baseSalary = huge;
    t.increments = huge;
    EXPECT_TRUE(NetSalaryRefusal(t).contains(QStringLiteral("too large")))
        << NetSalaryRefusal(t).toStdString();
}

TEST_F(StaffRecordsTest, AddingATeacherTakesTheAccountNumberInsideTheSave) {
    // Someone else took the number a window would have proposed.
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, 'Other', 1)"));
    TeacherRecord t = teacher(QStringLiteral("Sara"));
    AddTeacher(db(), t);
    EXPECT_EQ(t.account, 10);
    EXPECT_EQ(t.id, 1);
    // The teacher row stores the account, the net salary, the birth date in ISO form and the
    // picture bytes.
    EXPECT_EQ(query(QStringLiteral("SELECT account || ':' || CAST(net_salary AS INTEGER) || ':' "
                                   "|| birth_date || ':' || picture FROM teacher")),
              QStringLiteral("10:20000:1990-01-02:picture bytes"));
    // The account row takes the teacher's name and account type 2.
    EXPECT_EQ(query(QStringLiteral("SELECT AccountName || ':' || AccountTypeID FROM Accounts "
                                   "WHERE AccountNumber = 10")),
              QStringLiteral("Sara:2"));
}

TEST_F(StaffRecordsTest, AFailedSaveWritesNeitherRow) {
    refuseInserts("teacher");
    TeacherRecord t = teacher(QStringLiteral("Sara"));
    // AddTeacher throws DbError, leaves t.account at 0 and leaves no account row beyond AccountID
    // 8. So the account insert is undone with the failed teacher insert.
    EXPECT_THROW(AddTeacher(db(), t), DbError);
    EXPECT_EQ(t.account, 0);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE AccountID > 8")),
              QStringLiteral("0"));
    db().exec(QStringLiteral("DROP TRIGGER refuse"));
    refuseInserts("nteach");
    StaffRecord s;
    s.name = QStringLiteral("Noor");
    // The staff save fails in the same way, and its account row is undone too.
    EXPECT_THROW(AddStaff(db(), s), DbError);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE AccountID > 8")),
              QStringLiteral("0"));
}

TEST_F(StaffRecordsTest, LookupsByEachKey) {
    TeacherRecord first = teacher(QStringLiteral("Ali O'Neil"));
    AddTeacher(db(), first);
    TeacherRecord second = teacher(QStringLiteral("Ali O'Neil"));
    second.serving = false;
    AddTeacher(db(), second);
    struct Case {
        TeacherKey key;
        QString value;
        std::optional<qint64> found;
    };
    const Case cases[] = {
        {TeacherKey::Id, QStringLiteral("2"), 2},
        {TeacherKey::Name, QStringLiteral("Ali O'Neil"), 1}, // the first of the two
        {TeacherKey::Account, QString::number(second.account), 2},
        {TeacherKey::Id, QString(), std::nullopt},
        {TeacherKey::Id, QStringLiteral("two"), std::nullopt},
        {TeacherKey::Account, QStringLiteral("1 OR 1=1"), std::nullopt},
        {TeacherKey::Name, QStringLiteral("Nobody"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TeacherRecord> found = FindTeacher(db(), c.key, c.value);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.value.toStdString();
        if (found) {
            EXPECT_EQ(found->id, *c.found) << c.value.toStdString();
        }
    }
    const TeacherLists lists = ReadTeacherLists(db());
    EXPECT_EQ(lists.ids, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // With no other accounts, the first teacher gets account 9 and the second gets 10.
    EXPECT_EQ(lists.accounts, QStringList({QStringLiteral("9"), QStringLiteral("10")}));
    // Only the second teacher was marked not serving.
    EXPECT_EQ(TeachersByStatus(db(), false).size(), 1);
    EXPECT_EQ(TeachersByStatus(db(), false).first().id, 2);
}

TEST_F(StaffRecordsTest, UpdateWritesTheRowOfItsIdOnly) {
    TeacherRecord first = teacher(QStringLiteral("Ali"));
    AddTeacher(db(), first);
    TeacherRecord second = teacher(QStringLiteral("Ali"));
    AddTeacher(db(), second);
    TeacherRecord changed = *FindTeacher(db(), TeacherKey::Id, QStringLiteral("2"));
    changed.name = QStringLiteral("Ali Raza");
    // degrees[1] is stored in the msc column. A 5 allowance raises net to 20005.
    changed.degrees[1] = true;
    changed.allowance = Money::fromMinorUnits(5 * Money::kUnitsPerWhole);
    EXPECT_TRUE(UpdateTeacher(db(), changed));
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(name || ':' || msc || ':' || "
                                   "CAST(net_salary AS INTEGER), ',') FROM teacher")),
              QStringLiteral("Ali:0:20000,Ali Raza:1:20005"));
    // The account keeps its name; an id that is not stored writes nothing.
    EXPECT_EQ(query(QStringLiteral("SELECT AccountName FROM Accounts WHERE AccountNumber = 10")),
              QStringLiteral("Ali"));
    changed.id = 99;
    // An id with no stored row updates nothing and returns false.
    EXPECT_FALSE(UpdateTeacher(db(), changed));
}

TEST_F(StaffRecordsTest, StaffLeavingDateIsWrittenOnlyForAMemberWhoLeft) {
    StaffRecord s;
    s.name = QStringLiteral("Noor");
    s.monthlySalary = QStringLiteral("9000");
    s.transportCharges = QStringLiteral("0");
    s.leavingDate = QDate(2020, 1, 1);
    AddStaff(db(), s);
    // A member still serving gets no leaving date, even though one was set. They get status 1 and
    // the first free account, 9.
    EXPECT_EQ(query(QStringLiteral("SELECT ifnull(leaving_date, 'none') || ':' || status || ':' || "
                                   "Account FROM nteach")),
              QStringLiteral("none:1:9"));
    s.serving = false;
    s.leavingDate = QDate(2026, 12, 14);
    ASSERT_TRUE(UpdateStaff(db(), s));
    s.serving = true;
    s.leavingDate = QDate(2030, 1, 1);
    // Updating back to serving does not overwrite the date stored while the member had left.
    // Status is 1 again after this last update.
    ASSERT_TRUE(UpdateStaff(db(), s));
    EXPECT_EQ(query(QStringLiteral("SELECT leaving_date || ':' || status FROM nteach")),
              QStringLiteral("2026-12-14:1"));
    EXPECT_EQ(FindStaff(db(), StaffKey::Account, QStringLiteral("9"))->id, s.id);
}

TEST_F(StaffRecordsTest, PrintSelections) {
    EXPECT_EQ(TeacherCardSelection(12), QStringLiteral("{teacher.id} = 12"));
    EXPECT_EQ(StaffCardSelection(3), QStringLiteral("{nteach.id} = 3"));
    // A given id alone decides the selection, and the name and status are ignored.
    EXPECT_EQ(CertificateSelection(4, QStringLiteral("x"), true),
              QStringLiteral("{teacher.id} = 4"));
    // Quotes in names are doubled inside the selection string. An empty route name still gives the
    // heading text ending in "for ".
    EXPECT_EQ(CertificateSelection(std::nullopt, QStringLiteral("O'Hara"), true),
              QStringLiteral("{teacher.name} = 'O''Hara' and {teacher.status} = true"));
    EXPECT_EQ(RouteReportSelection(QStringLiteral("R's")),
              QStringLiteral("{school.Transport_Code} = 'R''s'"));
    EXPECT_EQ(RouteReportHeading(QString()), QStringLiteral("Transport Report for "));
}

} // namespace
} // namespace qm
