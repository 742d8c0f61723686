/*
 * Protects login passwords with PBKDF2-HMAC-SHA256 and checks typed passwords against stored
 * values. A stored value is either the four-part text that ProtectPassword writes, split back
 * apart by parse, or older plain text compared as it stands. A check uses the salt and rounds held
 * in the value itself, so values made with an earlier round count still open. g_iterations only
 * sets the rounds for new values and the threshold for renewal.
 */
#include "core/Passwords.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <optional>

namespace qm {

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored value asking for more rounds than this is not one we wrote.
constexpr int kMaxIterations = 100000000;

int g_iterations = kDefaultPasswordIterations;

struct Protected {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// The parts of a protected value, or nothing when the text is not one.
std::optional<Protected> parse(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The value needs exactly four '$'-separated parts with the known prefix; base64 has no '$',
    // so a value written here always splits this way.
    if (parts.size() != 4 || parts[0] != kPrefix)
        return std::nullopt;
    bool ok = false;
    Protected p;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > kMaxIterations)
        return std::nullopt;
    const auto decode = [](const QString& text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decode(parts[2]);
    const auto hash = decode(parts[3]);
    // Decoding stops at any character outside base64, and the hash must be exactly the 32 bytes
    // that derive makes.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return std::nullopt;
    p.salt = salt.decoded;
    p.hash = hash.decoded;
    return p;
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    // The password is hashed as its UTF-8 bytes, so the result depends only on its characters.
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                                     reinterpret_cast<unsigned char*>(out.data()));
    if (ok != 1)
        qFatal("PBKDF2 failed"); // only on allocation failure inside OpenSSL
    return out;
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    // Different sizes return false at once. Equal sizes are compared without stopping at the first
    // differing byte.
    return a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString ProtectPassword(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Sixteen salt bytes are filled as four 32-bit words from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    // The rounds are written into the value itself, so it can still be checked after g_iterations
    // changes.
    const int iterations = g_iterations;
    const QByteArray hash = derive(password, salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(hash.toBase64()));
}

bool PasswordMatches(const QString& typed, const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return false;
    const QString text = stored.toString();
    // Stored text that parses is always treated as a hash, never as a password kept as typed.
    if (const auto p = parse(text))
        return equalInConstantTime(derive(typed, p->salt, p->iterations), p->hash);
    return equalInConstantTime(typed.toUtf8(), text.toUtf8());
}

bool IsProtectedPassword(const QString& stored) {
    return parse(stored).has_value();
}

bool PasswordNeedsRenewal(const QString& stored) {
    const auto p = parse(stored);
    // Text that does not parse counts as a password kept as typed.
    return !p || p->iterations < g_iterations;
}

int PasswordIterations() {
    return g_iterations;
}

void SetPasswordIterationsForTests(int iterations) {
    g_iterations = iterations;
}

} // namespace qm
