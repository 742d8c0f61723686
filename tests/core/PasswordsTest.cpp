/*
 * Tests password checking and protection. PasswordMatches compares typed text with a stored value
 * that is either a protected string or the password kept as typed. ProtectPassword makes a salted
 * PBKDF2-HMAC-SHA256 string, and PasswordNeedsRenewal flags stored values weaker than the current
 * round count. A protected value has four '$'-separated fields: scheme name, round count, base64
 * salt and base64 32-byte hash. The tests that create test::FastPasswords get the 2 rounds checked
 * below, while the default work factor test runs at full cost.
 */
#include "core/Passwords.h"

#include "FastPasswords.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

namespace qm {
namespace {

// PBKDF2-HMAC-SHA256("password", "salt") with 1 and 2 rounds, 32 bytes.
const QString kOneRound =
    QStringLiteral("pbkdf2-sha256$1$c2FsdA==$") +
    QString::fromLatin1(QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837"
                                            "a86548c92ccc35480805987cb70be17b")
                            .toBase64());
const QString kTwoRounds =
    QStringLiteral("pbkdf2-sha256$2$c2FsdA==$") +
    QString::fromLatin1(QByteArray::fromHex("ae4d0c95af6b46d32d0adff928f06dd0"
                                            "2a303f8ef3c251dfd6e2d85a95474c43")
                            .toBase64());

// A null QVariant never matches, not even an empty typed password. A value that does not parse as
// a complete protected string is compared as plain text, exactly, so case, spaces and an integer's
// decimal form all count. No Unicode normalization is done, so the decomposed spelling of the
// accented password fails. Typing in the stored string itself never passes a protected value.
TEST(PasswordMatches, StoredValues) {
    test::FastPasswords fast;
    const QString secret = ProtectPassword(QStringLiteral("Secret 1"));
    const QString empty = ProtectPassword(QString());
    const QString accented = ProtectPassword(QStringLiteral("pässwörd"));
    struct Case {
        const char* what;
        QString typed;
        QVariant stored;
        bool matches;
    };
    const Case cases[] = {
        {"null", QString(), QVariant(), false},
        {"null, typed text", QStringLiteral("x"), QVariant(QMetaType::fromType<QString>()), false},
        {"protected", QStringLiteral("Secret 1"), secret, true},
        {"protected, other case", QStringLiteral("secret 1"), secret, false},
        {"protected, trailing space", QStringLiteral("Secret 1 "), secret, false},
        {"protected, empty typed", QString(), secret, false},
        {"protected empty password", QString(), empty, true},
        {"protected empty password, a space", QStringLiteral(" "), empty, false},
        {"protected, beyond Latin-1", QStringLiteral("pässwörd"), accented, true},
        {"protected, decomposed letters", QStringLiteral("pa\u0308sswo\u0308rd"), accented, false},
        {"known answer, 1 round", QStringLiteral("password"), kOneRound, true},
        {"known answer, 2 rounds", QStringLiteral("password"), kTwoRounds, true},
        {"known answer, wrong password", QStringLiteral("Password"), kOneRound, false},
        {"as typed", QStringLiteral("Typed Pass"), QStringLiteral("Typed Pass"), true},
        {"as typed, other case", QStringLiteral("typed pass"), QStringLiteral("Typed Pass"), false},
        {"as typed, trailing space", QStringLiteral("Typed Pass "), QStringLiteral("Typed Pass"),
         false},
        {"as typed, shorter", QStringLiteral("Typed"), QStringLiteral("Typed Pass"), false},
        {"as typed, empty", QString(), QStringLiteral(""), true},
        {"as typed, a number", QStringLiteral("1234"), QVariant(qint64(1234)), true},
        // Not a complete protected value: kept as typed, compared as text.
        {"prefix only", QStringLiteral("pbkdf2-sha256$x"), QStringLiteral("pbkdf2-sha256$x"), true},
        {"bad round count", QStringLiteral("pbkdf2-sha256$0$c2FsdA==$AAAA"),
         QStringLiteral("pbkdf2-sha256$0$c2FsdA==$AAAA"), true},
        {"the stored hash typed in", kOneRound, kOneRound, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PasswordMatches(c.typed, c.stored), c.matches);
    }
}

// Two protections of one password must differ because each draws a new salt. The loop also checks
// that the password's text never appears in the stored value.
TEST(ProtectPassword, FreshSaltAndHashNeverTheTypedText) {
    test::FastPasswords fast;
    const QString first = ProtectPassword(QStringLiteral("Secret 1"));
    const QString second = ProtectPassword(QStringLiteral("Secret 1"));
    EXPECT_NE(first, second);
    for (const QString& stored : {first, second}) {
        const QStringList parts = stored.split(QLatin1Char('$'));
        ASSERT_EQ(parts.size(), 4);
        EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
        EXPECT_EQ(parts[1].toInt(), 2);
        EXPECT_GE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
        EXPECT_FALSE(stored.contains(QStringLiteral("Secret")));
        EXPECT_TRUE(IsProtectedPassword(stored));
    }
    // Field 2 is the salt, so this shows the salts themselves differ, not only the hashes.
    EXPECT_NE(first.section(QLatin1Char('$'), 2, 2), second.section(QLatin1Char('$'), 2, 2));
}

// Without FastPasswords the round count is the default, at least 100000, and it is written into
// field 1 of the stored value.
TEST(ProtectPassword, DefaultWorkFactor) {
    ASSERT_GE(kDefaultPasswordIterations, 100000);
    ASSERT_EQ(PasswordIterations(), kDefaultPasswordIterations);
    const QString stored = ProtectPassword(QStringLiteral("pw"));
    EXPECT_EQ(stored.section(QLatin1Char('$'), 1, 1).toInt(), kDefaultPasswordIterations);
    EXPECT_TRUE(PasswordMatches(QStringLiteral("pw"), stored));
}

TEST(PasswordNeedsRenewal, TypedAndWeakerValues) {
    test::FastPasswords fast;
    const QString current = ProtectPassword(QStringLiteral("pw"));
    // Once the round count is raised to 1000, both plain text and the 2-round value need renewal,
    // while a value protected at the new count does not.
    SetPasswordIterationsForTests(1000);
    EXPECT_TRUE(PasswordNeedsRenewal(QStringLiteral("pw")));
    EXPECT_TRUE(PasswordNeedsRenewal(current)); // made with 2 rounds
    EXPECT_FALSE(PasswordNeedsRenewal(ProtectPassword(QStringLiteral("pw"))));
}

} // namespace
} // namespace qm
