#pragma once

#include <cstddef>

namespace qm {

// PBKDF2 with HMAC-SHA1 (RFC 8018), the derivation the database files' keys
// are made with: `rounds` rounds over `secret` and `salt` into `out`, on
// OpenSSL's digest calls (the rounds after the first on the processor's SHA
// instructions where it has them: Sha1Block), each 20-byte block of a
// longer output on a thread of its own (a 32-byte key is made in little more
// than half the time of one thread; without threads, on this one).  Throws
// DbError(SQLITE_NOMEM) when the library fails.
void DeriveKeyPbkdf2Sha1(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                         size_t saltSize, int rounds, unsigned char* out, size_t outSize);

} // namespace qm
