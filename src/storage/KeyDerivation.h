#pragma once

#include <cstddef>

namespace qm {

// PBKDF2 with HMAC-SHA1 (RFC 8018), the derivation the database files' keys
// are made with: `rounds` rounds over `secret` and `salt` into `out`, on
// OpenSSL's digest calls.  Where the processor has SHA instructions
// (Sha1Block), the rounds after the first are made on them, two 20-byte
// blocks of the output side by side on this thread (a 32-byte key in about
// the time of one block); otherwise each block of a longer output goes on a
// thread of its own (in little more than half the time of one thread;
// without threads, on this one).  Throws DbError(SQLITE_NOMEM) when the
// library fails.
void DeriveKeyPbkdf2Sha1(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                         size_t saltSize, int rounds, unsigned char* out, size_t outSize);

} // namespace qm
