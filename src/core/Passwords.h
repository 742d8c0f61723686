#pragma once

#include <QString>
#include <QVariant>

namespace qm {

// The text kept in login.pass for a new or changed password:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>" with a fresh
// random salt, so the typed password is never stored.
QString ProtectPassword(const QString& password);

// Whether the typed password opens the stored value.  A Null (or invalid)
// stored value opens nothing; a protected value is checked by hashing; any
// other text is a password an older database kept as typed and must be equal
// exactly (letter case, spaces and length included).
bool PasswordMatches(const QString& typed, const QVariant& stored);

// True when the stored value is in the protected form.
bool IsProtectedPassword(const QString& stored);

// True for a stored value that should be written again through
// ProtectPassword once its password is known: a password kept as typed, or a
// protected one made with fewer rounds than ProtectPassword uses now.
bool PasswordNeedsRenewal(const QString& stored);

// Rounds of the hash for new values.  The default is the production work
// factor; tests lower it through the setter so fixtures stay fast.
inline constexpr int kDefaultPasswordIterations = 600000;
int PasswordIterations();
void SetPasswordIterationsForTests(int iterations);

} // namespace qm
