#pragma once

#include <cstddef>

namespace qm {

// PBKDF2 with HMAC-SHA1 (RFC 8018), the derivation the database files' keys
// are made with: `rounds` rounds over `secret` and `salt` into `out`, by
// OpenSSL's own call.  Throws DbError(SQLITE_NOMEM) when that fails.
void DeriveKeyPbkdf2Sha1(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                         size_t saltSize, int rounds, unsigned char* out, size_t outSize);

} // namespace qm
