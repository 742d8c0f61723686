#include "storage/KeyDerivation.h"

#include "core/DbError.h"

#include <climits>
#include <openssl/evp.h>
#include <sqlite3.h>

namespace qm {

void DeriveKeyPbkdf2Sha1(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                         size_t saltSize, int rounds, unsigned char* out, size_t outSize) {
    // The library takes its lengths as int; it fails otherwise only short of memory.
    if (secretSize > INT_MAX || saltSize > INT_MAX || outSize > INT_MAX || rounds < 1 ||
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(secret), int(secretSize), salt,
                          int(saltSize), rounds, EVP_sha1(), int(outSize), out) != 1)
        throw DbError(SQLITE_NOMEM, QStringLiteral("The database's key could not be made: "
                                                   "there was not enough memory."));
}

} // namespace qm
