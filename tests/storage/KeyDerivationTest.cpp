// The files' key derivation against the published PBKDF2-HMAC-SHA1 vectors
// and against the library's own derivation on the edges of the HMAC key.
#include "storage/KeyDerivation.h"

#include "StorageFixture.h"
#include "storage/Sha1Block.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <string>

namespace qm {
namespace {

using test::Sha1Instructions;

QByteArray derived(const QByteArray& secret, const QByteArray& salt, int rounds, int size) {
    QByteArray out(size, '\0');
    DeriveKeyPbkdf2Sha1(
        reinterpret_cast<const unsigned char*>(secret.constData()), size_t(secret.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), rounds,
        reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()));
    return out;
}

TEST(KeyDerivationTest, GivesThePublishedVectors) {
    struct Case {
        QByteArray secret, salt;
        int rounds, size;
        const char* hex;
    };
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    // On the processor's instructions where it has them, and on the library's calls.
    for (const bool instructions : {true, false}) {
        SCOPED_TRACE(instructions ? "instructions" : "library");
        const Sha1Instructions way(instructions);
        for (const Case& c : cases)
            EXPECT_EQ(derived(c.secret, c.salt, c.rounds, c.size).toHex(), QByteArray(c.hex))
                << c.secret.toStdString() << " " << c.rounds;
    }
}

// One block compressed on the instructions from SHA-1's first state: the
// digest of "abc", padded to its single block.
TEST(KeyDerivationTest, TheInstructionsCompressABlockAsSha1Does) {
    if (!sha1block::available())
        GTEST_SKIP() << "the processor has no SHA instructions";
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    block[63] = 24; // the message's length in bits
    std::array<std::uint32_t, 5> state = sha1block::kInitial;
    sha1block::compress(state, block);
    const std::array<std::uint32_t, 5> abc = {0xa9993e36u, 0x4706816au, 0xba3e2571u, 0x7850c26cu,
                                              0x9cd0d89du};
    EXPECT_EQ(state, abc);
}

TEST(KeyDerivationTest, MatchesTheLibraryAtTheEdgesOfTheHmacKey) {
    const QByteArray salt = QByteArray::fromHex("00ff10203040506070808090a0b0c0d0");
    struct Case {
        QByteArray secret;
        int rounds, size;
    };
    const Case cases[] = {
        {"", 3, 32},                                              // no secret at all
        {QByteArray(64, 'k'), 5, 32},                             // a whole block: used as it is
        {QByteArray(65, 'k'), 5, 32},                             // one byte more: hashed first
        {QByteArray(300, '\xe9'), 2, 41},                         // long, past two output blocks
        {QString::fromUtf8("\\ruvkD{xeh ü").toUtf8(), 64000, 32}, // the files' own rounds
        {"short", 64000, 40},                                     // exactly two output blocks
        {"three", 2000, 55},                                      // three blocks, each on a thread
        {"many", 1023, 40},                                       // too few rounds for threads
    };
    for (const Case& c : cases) {
        QByteArray expected(c.size, '\0');
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.secret.constData(), int(c.secret.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()),
                                    int(salt.size()), c.rounds, EVP_sha1(), c.size,
                                    reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        EXPECT_EQ(derived(c.secret, salt, c.rounds, c.size).toHex(), expected.toHex())
            << c.secret.size() << " bytes, " << c.rounds << " rounds";
    }
}

} // namespace
} // namespace qm
