#include "storage/KeyDerivation.h"

#include "core/DbError.h"
#include "core/WorkerPool.h"
#include "storage/Sha1Block.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <vector>

namespace qm {

namespace {

constexpr size_t kDigestBytes = 20; // SHA-1's
constexpr size_t kBlockBytes = 64;  // SHA-1's input block
// Below this many rounds a block takes less than starting a thread does.
constexpr int kRoundsWorthAThread = 1024;

[[noreturn]] void outOfMemory() {
    throw DbError(SQLITE_NOMEM, QStringLiteral("The database's key could not be made: there "
                                               "was not enough memory."));
}

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context newContext() {
    Context context(EVP_MD_CTX_new());
    if (!context)
        outOfMemory();
    return context;
}

using Block = std::array<unsigned char, kBlockBytes>;

// HMAC's key as a block: a key longer than a block is its hash.
Block paddedKey(const unsigned char* key, size_t keySize) {
    Block padded{};
    unsigned int hashed = 0;
    if (keySize > kBlockBytes) {
        if (EVP_Digest(key, keySize, padded.data(), &hashed, EVP_sha1(), nullptr) != 1)
            outOfMemory();
    } else if (keySize > 0) {
        std::memcpy(padded.data(), key, keySize);
    }
    return padded;
}

Block xorred(const Block& key, unsigned char pad) {
    Block block{};
    for (size_t i = 0; i < kBlockBytes; ++i)
        block[i] = key[i] ^ pad;
    return block;
}

// HMAC-SHA1 under one key, its padded key hashed once and kept: each of
// the many rounds then hashes only its own message.
class Hmac {
public:
    explicit Hmac(const Block& padded)
        : m_inner(newContext()), m_outer(newContext()), m_work(newContext()) {
        start(m_inner.get(), padded, 0x36);
        start(m_outer.get(), padded, 0x5c);
    }

    // The HMAC of `first` then `second` into `out` (kDigestBytes).
    void sign(const unsigned char* first, size_t firstSize, const unsigned char* second,
              size_t secondSize, unsigned char* out) {
        unsigned int size = 0;
        if (EVP_MD_CTX_copy_ex(m_work.get(), m_inner.get()) != 1 ||
            EVP_DigestUpdate(m_work.get(), first, firstSize) != 1 ||
            (secondSize > 0 && EVP_DigestUpdate(m_work.get(), second, secondSize) != 1) ||
            EVP_DigestFinal_ex(m_work.get(), out, &size) != 1 ||
            EVP_MD_CTX_copy_ex(m_work.get(), m_outer.get()) != 1 ||
            EVP_DigestUpdate(m_work.get(), out, kDigestBytes) != 1 ||
            EVP_DigestFinal_ex(m_work.get(), out, &size) != 1)
            outOfMemory();
    }

private:
    static void start(EVP_MD_CTX* context, const Block& key, unsigned char pad) {
        const Block block = xorred(key, pad);
        if (EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1 ||
            EVP_DigestUpdate(context, block.data(), block.size()) != 1)
            outOfMemory();
    }

    Context m_inner;
    Context m_outer;
    Context m_work;
};

// The rounds after the first on the processor's SHA instructions: each
// round's message is the round before (a digest), one block with its
// padding once the key's block is hashed, so each round is two blocks
// hashed and no digest call.  The same values as Hmac::sign gives.
class RoundsByInstruction {
public:
    explicit RoundsByInstruction(const Block& padded)
        : m_inner(stateAfter(xorred(padded, 0x36))), m_outer(stateAfter(xorred(padded, 0x5c))) {
        // A digest, then the padding of a message of a block and a digest.
        m_block[kDigestBytes] = 0x80;
        const std::uint64_t bits = (kBlockBytes + kDigestBytes) * 8;
        for (int i = 0; i < 8; ++i)
            m_block[kBlockBytes - 1 - size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
        m_second = m_block;
    }

    // The HMAC of the digest `round`, into `round`.
    void next(std::array<unsigned char, kDigestBytes>& round) {
        std::memcpy(m_block.data(), round.data(), kDigestBytes);
        std::array<std::uint32_t, 5> state = m_inner;
        sha1block::compress(state, m_block.data());
        digestOf(state, m_block.data());
        state = m_outer;
        sha1block::compress(state, m_block.data());
        digestOf(state, round.data());
    }
    // The same for two digests side by side (sha1block::compressTwo).
    void nextTwo(std::array<unsigned char, kDigestBytes>& first,
                 std::array<unsigned char, kDigestBytes>& second) {
        std::memcpy(m_block.data(), first.data(), kDigestBytes);
        std::memcpy(m_second.data(), second.data(), kDigestBytes);
        std::array<std::uint32_t, 5> one = m_inner;
        std::array<std::uint32_t, 5> two = m_inner;
        sha1block::compressTwo(one, m_block.data(), two, m_second.data());
        digestOf(one, m_block.data());
        digestOf(two, m_second.data());
        one = m_outer;
        two = m_outer;
        sha1block::compressTwo(one, m_block.data(), two, m_second.data());
        digestOf(one, first.data());
        digestOf(two, second.data());
    }

private:
    static std::array<std::uint32_t, 5> stateAfter(const Block& block) {
        std::array<std::uint32_t, 5> state = sha1block::kInitial;
        sha1block::compress(state, block.data());
        return state;
    }
    static void digestOf(const std::array<std::uint32_t, 5>& state, unsigned char* out) {
        for (size_t w = 0; w < state.size(); ++w) {
            for (int b = 0; b < 4; ++b)
                out[4 * w + size_t(b)] = static_cast<unsigned char>(state[w] >> (24 - 8 * b));
        }
    }

    std::array<std::uint32_t, 5> m_inner;
    std::array<std::uint32_t, 5> m_outer;
    Block m_block{};
    Block m_second{};
};

// The first round of output block `index` (from 1): the HMAC of the salt
// and the block's index.
std::array<unsigned char, kDigestBytes> firstRound(Hmac& hmac, const unsigned char* salt,
                                                   size_t saltSize, std::uint32_t index) {
    const unsigned char counter[4] = {
        static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
        static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    std::array<unsigned char, kDigestBytes> round{};
    hmac.sign(salt, saltSize, counter, sizeof counter, round.data());
    return round;
}

void addInto(std::array<unsigned char, kDigestBytes>& sum,
             const std::array<unsigned char, kDigestBytes>& round) {
    for (size_t k = 0; k < kDigestBytes; ++k)
        sum[k] ^= round[k];
}

// Output block `index` (from 1) of the derivation: the exclusive or of its
// rounds' HMACs, the first over the salt and the block's index.
void deriveBlock(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                 size_t saltSize, int rounds, std::uint32_t index, unsigned char* out) {
    const Block padded = paddedKey(secret, secretSize);
    Hmac hmac(padded);
    std::array<unsigned char, kDigestBytes> round = firstRound(hmac, salt, saltSize, index);
    std::array<unsigned char, kDigestBytes> sum = round;
    if (sha1block::available()) {
        RoundsByInstruction byInstruction(padded);
        for (int i = 1; i < rounds; ++i) {
            byInstruction.next(round);
            addInto(sum, round);
        }
    } else {
        for (int i = 1; i < rounds; ++i) {
            hmac.sign(round.data(), round.size(), nullptr, 0, round.data());
            addInto(sum, round);
        }
    }
    std::memcpy(out, sum.data(), sum.size());
}

// Output blocks `index` and `index` + 1 side by side on the processor's SHA
// instructions, which must be there: two rounds take little more than one.
void deriveTwoBlocks(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                     size_t saltSize, int rounds, std::uint32_t index, unsigned char* out) {
    const Block padded = paddedKey(secret, secretSize);
    Hmac hmac(padded);
    std::array<unsigned char, kDigestBytes> first = firstRound(hmac, salt, saltSize, index);
    std::array<unsigned char, kDigestBytes> second = firstRound(hmac, salt, saltSize, index + 1);
    std::array<unsigned char, kDigestBytes> firstSum = first;
    std::array<unsigned char, kDigestBytes> secondSum = second;
    RoundsByInstruction byInstruction(padded);
    for (int i = 1; i < rounds; ++i) {
        byInstruction.nextTwo(first, second);
        addInto(firstSum, first);
        addInto(secondSum, second);
    }
    std::memcpy(out, firstSum.data(), kDigestBytes);
    std::memcpy(out + kDigestBytes, secondSum.data(), kDigestBytes);
}

} // namespace

void DeriveKeyPbkdf2Sha1(const unsigned char* secret, size_t secretSize, const unsigned char* salt,
                         size_t saltSize, int rounds, unsigned char* out, size_t outSize) {
    if (secretSize > INT_MAX || saltSize > INT_MAX || outSize > INT_MAX || rounds < 1)
        outOfMemory();
    // The output's blocks do not depend on one another: each beyond the
    // first is made on a thread of its own while this one makes the first.
    const size_t blocks = (outSize + kDigestBytes - 1) / kDigestBytes;
    std::vector<unsigned char> whole(blocks * kDigestBytes);
    const auto make = [&](size_t block) {
        deriveBlock(secret, secretSize, salt, saltSize, rounds, std::uint32_t(block + 1),
                    whole.data() + block * kDigestBytes);
    };
    if (blocks > 1 && sha1block::available()) {
        // Two blocks at a time on this thread: as soon done as on two threads.
        size_t block = 0;
        for (; block + 2 <= blocks; block += 2)
            deriveTwoBlocks(secret, secretSize, salt, saltSize, rounds, std::uint32_t(block + 1),
                            whole.data() + block * kDigestBytes);
        if (block < blocks)
            make(block);
    } else if (blocks > 1 && rounds >= kRoundsWorthAThread) {
        WorkerPool helpers(int(blocks - 1));
        std::vector<WorkerPool::Ticket> others;
        for (size_t block = 1; block < blocks; ++block)
            others.push_back(helpers.submit([&make, block] { make(block); }));
        make(0);
        for (const WorkerPool::Ticket& other : others)
            helpers.wait(other);
    } else {
        for (size_t block = 0; block < blocks; ++block)
            make(block);
    }
    std::copy_n(whole.begin(), outSize, out);
}

} // namespace qm
