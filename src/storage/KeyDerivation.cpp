// The library's own PBKDF2 sets up a whole HMAC at every round, which makes a
// start wait about 45 ms for the file's key.  Here the HMAC's inner and outer
// keyed states are hashed once, and each round is two SHA-1 blocks on copies
// of them: the same bytes in about a quarter of the time.  The block function
// is the library's, which keeps its processor-specific code.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "storage/KeyDerivation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace qm {

namespace {

constexpr size_t kBlock = SHA_CBLOCK;         // 64
constexpr size_t kDigest = SHA_DIGEST_LENGTH; // 20

void digestOf(const SHA_CTX& state, unsigned char* out) {
    const SHA_LONG words[5] = {state.h0, state.h1, state.h2, state.h3, state.h4};
    for (size_t i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(words[i]);
    }
}

// The state after one block of the key padded and masked with `mask`.
SHA_CTX keyedState(const unsigned char* key, unsigned char mask) {
    std::array<unsigned char, kBlock> block{};
    for (size_t i = 0; i < kBlock; ++i)
        block[i] = static_cast<unsigned char>(key[i] ^ mask);
    SHA_CTX state;
    SHA1_Init(&state);
    SHA1_Update(&state, block.data(), block.size());
    OPENSSL_cleanse(block.data(), block.size());
    return state;
}

} // namespace

void DeriveKeyPbkdf2Sha1(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                         size_t saltSize, int rounds, unsigned char* out, size_t outSize) {
    // HMAC's key: a longer secret is hashed first.
    std::array<unsigned char, kBlock> key{};
    if (secretSize > kBlock)
        SHA1(secret, secretSize, key.data());
    else if (secretSize > 0)
        std::memcpy(key.data(), secret, secretSize);
    SHA_CTX inner = keyedState(key.data(), 0x36);
    SHA_CTX outer = keyedState(key.data(), 0x5c);
    OPENSSL_cleanse(key.data(), key.size());

    // A digest after a keyed block is the whole message of the next round's
    // hash: one block, padded once here for all of them (its length in bits
    // is that keyed block and the digest).
    std::array<unsigned char, kBlock> round{};
    round[kDigest] = 0x80;
    constexpr unsigned bits = (kBlock + kDigest) * 8;
    round[kBlock - 2] = static_cast<unsigned char>(bits >> 8);
    round[kBlock - 1] = static_cast<unsigned char>(bits);
    std::array<unsigned char, kDigest> sum{};
    SHA_CTX state;
    for (std::uint32_t index = 1; outSize > 0; ++index) {
        const unsigned char counter[4] = {
            static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
            static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        state = inner;
        SHA1_Update(&state, salt, saltSize);
        SHA1_Update(&state, counter, sizeof counter);
        SHA1_Final(round.data(), &state);
        state = outer;
        SHA1_Transform(&state, round.data());
        digestOf(state, round.data());
        std::memcpy(sum.data(), round.data(), kDigest);
        for (int i = 1; i < rounds; ++i) {
            state = inner;
            SHA1_Transform(&state, round.data());
            digestOf(state, round.data());
            state = outer;
            SHA1_Transform(&state, round.data());
            digestOf(state, round.data());
            for (size_t j = 0; j < kDigest; ++j)
                sum[j] ^= round[j];
        }
        const size_t part = std::min(outSize, kDigest);
        std::memcpy(out, sum.data(), part);
        out += part;
        outSize -= part;
    }
    // The keyed states are as secret as the key.
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&state, sizeof state);
    OPENSSL_cleanse(round.data(), round.size());
    OPENSSL_cleanse(sum.data(), sum.size());
}

} // namespace qm
