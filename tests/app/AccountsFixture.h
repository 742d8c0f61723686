/*
 * Base for the account tests: each test gets its own program folder, fast password hashing and an
 * empty message recorder. The static helpers write and read the login table straight through
 * DbConnection, bypassing the windows under test.
 */
#pragma once

#include "FastPasswords.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/Passwords.h"
#include "core/SharedValues.h"
#include "db/Database.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace qm::test {

// A fresh database, fast password hashing and no recorded messages.
class AccountsFixture : public ::testing::Test {
protected:
    AccountsFixture() { messages().clear(); }

    // pass is stored exactly as given, so callers pass the result of ProtectPassword.
    static void addAccount(const QString& user, const QVariant& pass) {
        DbConnection().exec(QStringLiteral("INSERT INTO login (\"user\", pass) VALUES (?, ?)"),
                            {user, pass});
    }
    static QVariant storedPass(const QString& user) {
        // COLLATE BINARY makes this lookup match the name's exact case, unlike the windows' own
        // name checks.
        return DbConnection().scalar(
            QStringLiteral("SELECT pass FROM login WHERE \"user\" = ? COLLATE BINARY"), {user});
    }
    static qint64 accountCount() {
        return DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM login")).toLongLong();
    }

    FastPasswords fast;
    TempProgramFolder folder;
};

} // namespace qm::test
