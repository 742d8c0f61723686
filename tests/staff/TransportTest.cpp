/*
 * Tests the transport rules directly on the program's database: adding, refusing and updating
 * drivers, checking route codes, and creating or changing routes together with a driver
 * assignment. driver() adds a driver whose required fields are filled and returns the record as
 * AddDriver left it, carrying its account number and row. serving() turns every driver's account
 * and route into one string in rowid order, so a single comparison shows which route each driver
 * serves. Tests rely on new accounts being numbered from the fresh database's next free number.
 */
#include "staff/Transport.h"

#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class TransportTest : public ::testing::Test {
protected:
    static Connection& db() { return DbConnection(); }
    static QString query(const QString& sql) { return db().scalar(sql).toString(); }
    // The record is returned after AddDriver, so callers read the account number and row it
    // assigned.
    static DriverRecord driver(const QString& name) {
        DriverRecord d;
        d.name = name;
        d.nicNumber = QStringLiteral("n");
        d.licenceNumber = QStringLiteral("l");
        d.mobile = QStringLiteral("m");
        d.address = QStringLiteral("a");
        d.hiringDate = QDate(2024, 1, 1);
        AddDriver(db(), d);
        return d;
    }
    static RouteRecord route(const QString& code) {
        // Only the code varies; the name is fixed and the other fields are left default.
        return RouteRecord{code, QStringLiteral("name"), {}, {}, {}, {}, {}};
    }
    // "account:code" of every driver, in stored order.
    static QString serving() {
        // Ordering by rowid in the subquery gives drivers in the order they were added.
        return query(QStringLiteral("SELECT group_concat(account_no || ':' || transport_code, ',') "
                                    "FROM (SELECT * FROM trn_data ORDER BY rowid)"));
    }

    test::TempProgramFolder folder;
};

TEST_F(TransportTest, ANewDriverHasNoRouteAndAnAccountOfItsOwn) {
    const DriverRecord d = driver(QStringLiteral("Asif"));
    EXPECT_EQ(d.accountNo, 9);
    // A new driver has route code 0 (no route), a cost of 0.0, account 9 and the hiring date it
    // was given.
    EXPECT_EQ(query(QStringLiteral("SELECT transport_code || ':' || monthly_cost || ':' || "
                                   "account_no || ':' || hiring_date FROM trn_data")),
              QStringLiteral("0:0.0:9:2024-01-01"));
    // Its account bears the driver's name and type 6.
    EXPECT_EQ(query(QStringLiteral("SELECT AccountName || ':' || AccountTypeID FROM Accounts WHERE "
                                   "AccountNumber = 9")),
              QStringLiteral("Asif:6"));
}

// Each refusal names the first empty box, where the cursor goes.
TEST_F(TransportTest, RequiredBoxesInOrder) {
    const QString missing = QStringLiteral("Data Missing. Please Fill ALL Fields.");
    DriverRecord d;
    const std::pair<QString*, DriverBox> boxes[] = {{&d.name, DriverBox::Name},
                                                    {&d.nicNumber, DriverBox::NicNumber},
                                                    {&d.licenceNumber, DriverBox::LicenceNumber},
                                                    {&d.mobile, DriverBox::Mobile},
                                                    {&d.address, DriverBox::Address}};
    // Each box is empty in turn: the refusal names it, then the box is filled with x so that the
    // next one becomes the first empty box.
    for (const auto& [text, box] : boxes) {
        EXPECT_EQ(RefuseDriver(d), (DriverRefusal{missing, box}));
        *text = QStringLiteral("x");
    }
    // The text -empty- counts as filled.
    d.address = QStringLiteral("-empty-");
    EXPECT_EQ(RefuseDriver(d), std::nullopt); // comments are not required
}

TEST_F(TransportTest, UpdateRenamesOnlyTheDriversOwnAccount) {
    // A student and a teacher bear the driver's name; one holds the driver's number under another
    // type.
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, 'Asif', 1), (9, 'Asif', 2)"));
    DriverRecord d = driver(QStringLiteral("Asif"));
    ASSERT_EQ(d.accountNo, 11);
    // A second driver of the same name, given account 12, must keep its name.
    const DriverRecord twin = driver(QStringLiteral("Asif"));
    d.name = QStringLiteral("Asif Ali");
    UpdateDriver(db(), d);
    // Only account 11 of type 6 is renamed; the two rows numbered 9 of other types keep their
    // names.
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(AccountNumber || ':' || AccountName || ':' "
                                   "|| AccountTypeID, ',') FROM (SELECT * FROM Accounts WHERE "
                                   "AccountID > 8 ORDER BY AccountID)")),
              QStringLiteral("9:Asif:1,9:Asif:2,11:Asif Ali:6,12:Asif:6"));
    EXPECT_EQ(DriverAt(db(), twin.row)->name, QStringLiteral("Asif"));
    EXPECT_EQ(DriverAccount(db(), *DriverAt(db(), d.row)), 11);
    DriverRecord stranger = d;
    // The driver account is found by number and driver type together, so number 9 alone finds
    // nothing.
    stranger.accountNo = 9; // a number no driver account has
    EXPECT_FALSE(DriverAccount(db(), stranger).has_value());
}

TEST_F(TransportTest, RouteCodesAreUniqueAndNeverZero) {
    CreateRoute(db(), route(QStringLiteral("T-1")), std::nullopt);
    struct Case {
        const char* code;
        bool refused;
    };
    // Refused: empty, 0 with or without spaces around it, and T-1 in any case. Accepted: new
    // codes, 00, and a lone space.
    const Case cases[] = {{"", true},    {"0", true},    {" 0 ", true}, {"T-1", true},
                          {"t-1", true}, {"T-2", false}, {"00", false}, {" ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(!RouteCodeRefusal(db(), QString::fromLatin1(c.code)).isEmpty(), c.refused)
            << '"' << c.code << '"';
}

TEST_F(TransportTest, EachRouteHasOneDriverAfterEveryChange) {
    // These get accounts 9, 10 and 11 in this order.
    const DriverRecord a1 = driver(QStringLiteral("Asif"));
    const DriverRecord a2 = driver(QStringLiteral("Asif"));
    const DriverRecord z = driver(QStringLiteral("Zafar"));
    // 6500 whole units given in minor units.
    const Money cost = Money::fromMinorUnits(6500 * Money::kUnitsPerWhole);
    CreateRoute(db(), route(QStringLiteral("T-1")),
                DriverAssignment{a1.row, cost, QDate(2026, 1, 2)});
    CreateRoute(db(), route(QStringLiteral("T-2")),
                DriverAssignment{z.row, cost, QDate(2026, 1, 2)});
    // The second Asif (10) still has route 0.
    EXPECT_EQ(serving(), QStringLiteral("9:T-1,10:0,11:T-2"));
    EXPECT_EQ(query(QStringLiteral("SELECT monthly_cost || ':' || hiring_date FROM trn_data WHERE "
                                   "account_no = 9")),
              QStringLiteral("6500.0:2026-01-02"));

    // The other Asif takes T-1: exactly the first one is released.
    ChangeRoute(db(), route(QStringLiteral("T-1")), DriverAssignment{a2.row, cost, QDate()});
    EXPECT_EQ(serving(), QStringLiteral("9:0,10:T-1,11:T-2"));
    // Zafar moves to T-1: T-2 is left without a driver.
    ChangeRoute(db(), route(QStringLiteral("T-1")), DriverAssignment{z.row, cost, QDate()});
    EXPECT_EQ(serving(), QStringLiteral("9:0,10:0,11:T-1"));
    EXPECT_FALSE(DriverOfRoute(db(), QStringLiteral("T-2")).has_value());
    EXPECT_EQ(DriverOfRoute(db(), QStringLiteral("T-1"))->row, z.row);
    // Two drivers left on one route by older data are both released.
    db().exec(QStringLiteral("UPDATE trn_data SET transport_code = 'T-1' WHERE account_no = 9"));
    ChangeRoute(db(), route(QStringLiteral("T-1")), DriverAssignment{a2.row, cost, QDate()});
    // Both drivers that were on T-1 are set back to 0 before a2 takes it, and T-2's former driver
    // z also loses T-1.
    EXPECT_EQ(serving(), QStringLiteral("9:0,10:T-1,11:0"));
}

TEST_F(TransportTest, AFailedRouteSaveChangesNothing) {
    const DriverRecord a = driver(QStringLiteral("Asif"));
    CreateRoute(db(), route(QStringLiteral("T-1")), DriverAssignment{a.row, Money(), QDate()});
    // The trigger aborts any change to a driver's cost, so both saves fail partway through.
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF monthly_cost ON trn_data "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    RouteRecord changed = route(QStringLiteral("T-1"));
    changed.name = QStringLiteral("changed");
    // Both calls throw DbError.
    EXPECT_THROW(ChangeRoute(db(), changed, DriverAssignment{a.row, Money(), QDate()}), DbError);
    EXPECT_THROW(
        CreateRoute(db(), route(QStringLiteral("T-2")), DriverAssignment{a.row, Money(), QDate()}),
        DbError);
    // The route name is not changed, T-2 is not added, and the driver stays on T-1, so each failed
    // save leaves no partial writes.
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(transport_code || ':' || route_name) FROM "
                                   "T_Code")),
              QStringLiteral("T-1:name"));
    EXPECT_EQ(serving(), QStringLiteral("9:T-1"));
}

} // namespace
} // namespace qm
