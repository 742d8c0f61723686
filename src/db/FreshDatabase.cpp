/*
 * Builds a new database file in a single unit of work and refuses a path that already exists. It
 * opens a connection, creates the schema and adds the fixed rows every installation starts with:
 * the settings row, the account types, the fee-head accounts and the agreement text. The caller's
 * optional callback then adds its own rows before the single commit.
 */
#include "db/FreshDatabase.h"

#include "core/DbError.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/SchemaSetup.h"
#include "schema/Schema.h"

#include <QFile>

namespace qm {

namespace {

// The agreement text is stored as the one row of the agreement table.
const char* const kAgreement =
    "Quillmere usage agreement\r\n\r\n"
    "This program keeps the records of one school: its students, fees and dues, cash book and "
    "bank accounts, staff, transport routes, examinations and results.\r\n\r\n"
    "1. The program is licensed for use by the school that installs it, on the computers of its "
    "own office.\r\n"
    "2. The school is responsible for the records it keeps, for keeping its user names and "
    "passwords private, and for making regular backups and keeping them in a safe place.\r\n"
    "3. Personal data of students, parents and staff must be kept confidential and used only for "
    "the school's own administration.\r\n"
    "4. The program is provided as it is. Its authors are not liable for any loss arising from its "
    "use, including loss of data.\r\n\r\n"
    "By continuing, you confirm that you have read and accept this agreement.";

// Pairs a fixed row number with its name, for the account types and fee heads below.
struct Named {
    int number;
    const char* name;
};

// Adds the fixed rows through the tables' own row sets, one addNew, setField and update per row,
// in the order the tables are listed.
void addFixedRows(Connection& connection) {
    RowSet basic = RowSet::openTable(connection, QStringLiteral("basic"));
    basic.addNew();
    // Only field 7 of the settings row is set.
    basic.setField(7, QStringLiteral("logo"));
    basic.update();

    RowSet types = RowSet::openTable(connection, QStringLiteral("Account_Types"));
    for (const Named& type :
         {Named{1, "Student"}, Named{2, "Teacher"}, Named{5, "Non-Teaching Staff"},
          Named{6, "Driver"}, Named{7, "Bank Account"}}) {
        types.addNew();
        types.setField(0, type.number);
        types.setField(1, QLatin1String(type.name));
        types.update();
    }

    // The fee heads come first, so new account numbers start at 9.
    RowSet accounts = RowSet::openTable(connection, QStringLiteral("Accounts"));
    for (const Named& head :
         {Named{1, "Tuition Fee"}, Named{2, "Transport Fee"}, Named{3, "Admission Fee"},
          Named{4, "Security"}, Named{5, "Annual Fee"}, Named{6, "Hostel Fee"},
          Named{7, "Hostel Admission Fee"}, Named{8, "Registration Fee"}}) {
        accounts.addNew();
        accounts.setField(0, head.number);
        // Each fee head uses its number for both field 0 and field 1, so heads 1 to 8 keep numbers
        // 1 to 8.
        accounts.setField(1, head.number);
        accounts.setField(2, QLatin1String(head.name));
        accounts.setField(3, 0);
        accounts.update();
    }

    RowSet agreement = RowSet::openTable(connection, QStringLiteral("agreement"));
    agreement.addNew();
    agreement.setField(0, QString::fromUtf8(kAgreement));
    agreement.update();
}

} // namespace

void CreateFreshDatabase(const QString& path, const QString& key,
                         const std::function<void(Connection&)>& addRows) {
    // An existing file is never overwritten or extended.
    if (QFile::exists(path))
        throw DbError(DbError::FileError, QStringLiteral("\"%1\" already exists.").arg(path));
    Connection connection;
    connection.open(path, key, true);
    // The schema, the fixed rows and the caller's rows are committed together, and commit is
    // reached only when every step before it has returned.
    Transaction unit(connection);
    createSchema(connection);
    addFixedRows(connection);
    // An empty callback is allowed and adds nothing.
    if (addRows)
        addRows(connection);
    unit.commit();
}

} // namespace qm
