#include "storage/Sha1Block.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// The instructions are x86's: elsewhere available() is false and the
// crypto library's calls hash instead.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QM_SHA_X86 1
#endif

namespace qm::sha1block {

namespace {

std::atomic<bool>& allowed() {
    static std::atomic<bool> allowed{true};
    return allowed;
}

} // namespace

bool allow(bool allowedNow) {
    return allowed().exchange(allowedNow);
}

#ifdef QM_SHA_X86

namespace {

#define QM_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Four rounds after the first sixteen, with function `F` (0 to 3, twenty
// rounds each): the round words `e` taken with the next four message words
// `m0`, the four after them made ready (`m1` completed, `m3` begun, `m2`
// taking `m0` in); `next` keeps the state for the four rounds after these.
// Past the eightieth round what it makes ready is never used.
template <int F>
QM_SHA_TARGET inline void rounds(__m128i& abcd, __m128i& e, __m128i& next, const __m128i& m0,
                                 __m128i& m1, __m128i& m2, __m128i& m3) {
    e = _mm_sha1nexte_epu32(e, m0);
    next = abcd;
    m1 = _mm_sha1msg2_epu32(m1, m0);
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
    m3 = _mm_sha1msg1_epu32(m3, m0);
    m2 = _mm_xor_si128(m2, m0);
}

// Four of the block's words, in the order the rounds take them.
QM_SHA_TARGET inline __m128i wordsAt(const unsigned char* at, __m128i order) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), order);
}

// The state as the instructions hold it: a, b, c and d in one register,
// high to low, and e in the top word of another (the rest zero).
struct Lanes {
    __m128i abcd;
    __m128i e;
};

QM_SHA_TARGET inline Lanes lanesOf(const std::array<std::uint32_t, 5>& state) {
    return {
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1b),
        _mm_set_epi32(int(state[4]), 0, 0, 0)};
}

QM_SHA_TARGET inline void store(const Lanes& lanes, std::array<std::uint32_t, 5>& state) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_shuffle_epi32(lanes.abcd, 0x1b));
    state[4] = std::uint32_t(_mm_extract_epi32(lanes.e, 3));
}

// One block into the state.  Inlined whole wherever it is called: two
// calls side by side are two chains the processor runs at once, and a run of
// blocks keeps the state in registers.
QM_SHA_TARGET inline __attribute__((always_inline)) void compressLanes(Lanes& lanes,
                                                                       const unsigned char* block) {
    // The block's words are big-endian.
    const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = lanes.abcd;
    __m128i e0 = lanes.e;
    const __m128i abcdBefore = abcd;
    const __m128i eBefore = e0;
    __m128i e1;
    // Rounds 0 to 15, as the message's words come.
    __m128i m0 = wordsAt(block + 0, order);
    e0 = _mm_add_epi32(e0, m0);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
    __m128i m1 = wordsAt(block + 16, order);
    e1 = _mm_sha1nexte_epu32(e1, m1);
    e0 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
    m0 = _mm_sha1msg1_epu32(m0, m1);
    __m128i m2 = wordsAt(block + 32, order);
    e0 = _mm_sha1nexte_epu32(e0, m2);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
    m1 = _mm_sha1msg1_epu32(m1, m2);
    m0 = _mm_xor_si128(m0, m2);
    __m128i m3 = wordsAt(block + 48, order);
    rounds<0>(abcd, e1, e0, m3, m0, m1, m2);
    // Rounds 16 to 79, the message words made four at a time.
    rounds<0>(abcd, e0, e1, m0, m1, m2, m3);
    rounds<1>(abcd, e1, e0, m1, m2, m3, m0);
    rounds<1>(abcd, e0, e1, m2, m3, m0, m1);
    rounds<1>(abcd, e1, e0, m3, m0, m1, m2);
    rounds<1>(abcd, e0, e1, m0, m1, m2, m3);
    rounds<1>(abcd, e1, e0, m1, m2, m3, m0);
    rounds<2>(abcd, e0, e1, m2, m3, m0, m1);
    rounds<2>(abcd, e1, e0, m3, m0, m1, m2);
    rounds<2>(abcd, e0, e1, m0, m1, m2, m3);
    rounds<2>(abcd, e1, e0, m1, m2, m3, m0);
    rounds<2>(abcd, e0, e1, m2, m3, m0, m1);
    rounds<3>(abcd, e1, e0, m3, m0, m1, m2);
    rounds<3>(abcd, e0, e1, m0, m1, m2, m3);
    rounds<3>(abcd, e1, e0, m1, m2, m3, m0);
    rounds<3>(abcd, e0, e1, m2, m3, m0, m1);
    rounds<3>(abcd, e1, e0, m3, m0, m1, m2);
    // The state before the block added in.
    lanes.e = _mm_sha1nexte_epu32(e0, eBefore);
    lanes.abcd = _mm_add_epi32(abcd, abcdBefore);
}

} // namespace

bool available() {
    static const bool has = [] {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
            return false;
        const bool ssse3 = (ecx & bit_SSSE3) != 0;
        const bool sse41 = (ecx & bit_SSE4_1) != 0;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
            return false;
        return ssse3 && sse41 && (ebx & bit_SHA) != 0;
    }();
    return has && allowed().load(std::memory_order_relaxed);
}

QM_SHA_TARGET void compress(std::array<std::uint32_t, 5>& state, const unsigned char* block) {
    Lanes lanes = lanesOf(state);
    compressLanes(lanes, block);
    store(lanes, state);
}

QM_SHA_TARGET void compressTwo(std::array<std::uint32_t, 5>& first, const unsigned char* firstBlock,
                               std::array<std::uint32_t, 5>& second,
                               const unsigned char* secondBlock) {
    compressRuns(first, firstBlock, second, secondBlock, 1);
}

QM_SHA_TARGET void compressRun(std::array<std::uint32_t, 5>& state, const unsigned char* blocks,
                               std::size_t count) {
    Lanes lanes = lanesOf(state);
    for (std::size_t i = 0; i < count; ++i)
        compressLanes(lanes, blocks + 64 * i);
    store(lanes, state);
}

QM_SHA_TARGET void compressRuns(std::array<std::uint32_t, 5>& first,
                                const unsigned char* firstBlocks,
                                std::array<std::uint32_t, 5>& second,
                                const unsigned char* secondBlocks, std::size_t count) {
    Lanes one = lanesOf(first);
    Lanes two = lanesOf(second);
    for (std::size_t i = 0; i < count; ++i) {
        compressLanes(one, firstBlocks + 64 * i);
        compressLanes(two, secondBlocks + 64 * i);
    }
    store(one, first);
    store(two, second);
}

#else

bool available() {
    return false;
}

// Never called where available() is false.
void compress(std::array<std::uint32_t, 5>&, const unsigned char*) {
    std::abort();
}

void compressTwo(std::array<std::uint32_t, 5>&, const unsigned char*, std::array<std::uint32_t, 5>&,
                 const unsigned char*) {
    std::abort();
}

void compressRun(std::array<std::uint32_t, 5>&, const unsigned char*, std::size_t) {
    std::abort();
}

void compressRuns(std::array<std::uint32_t, 5>&, const unsigned char*,
                  std::array<std::uint32_t, 5>&, const unsigned char*, std::size_t) {
    std::abort();
}

#endif

namespace {

constexpr std::size_t kBlock = 64;

void putWords(const std::array<std::uint32_t, 5>& state, unsigned char* out) {
    for (std::size_t w = 0; w < state.size(); ++w) {
        for (int b = 0; b < 4; ++b)
            out[4 * w + std::size_t(b)] = static_cast<unsigned char>(state[w] >> (24 - 8 * b));
    }
}

// The message's last blocks, after its whole blocks of data: the data's
// last bytes, the tail, the padding and the length in bits (the key's block
// counted).  One block or two.
int lastBlocks(const Hmac::Message& message, unsigned char (&out)[2 * kBlock]) {
    const std::size_t rest = message.size % kBlock;
    if (rest > 0)
        std::memcpy(out, message.data + (message.size - rest), rest);
    if (message.tailSize > 0)
        std::memcpy(out + rest, message.tail, message.tailSize);
    std::size_t at = rest + message.tailSize;
    out[at++] = 0x80;
    const std::size_t blocks = at + 8 <= kBlock ? 1 : 2;
    std::memset(out + at, 0, blocks * kBlock - 8 - at);
    const std::uint64_t bits = std::uint64_t(kBlock + message.size + message.tailSize) * 8;
    for (int i = 0; i < 8; ++i)
        out[blocks * kBlock - 1 - std::size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
    return int(blocks);
}

// The outer hash's one block: the inner digest and its padding.
void outerBlock(const std::array<std::uint32_t, 5>& inner, unsigned char (&out)[kBlock]) {
    std::memset(out, 0, kBlock);
    putWords(inner, out);
    out[Hmac::kCodeBytes] = 0x80;
    const std::uint32_t bits = (kBlock + Hmac::kCodeBytes) * 8;
    out[kBlock - 2] = static_cast<unsigned char>(bits >> 8);
    out[kBlock - 1] = static_cast<unsigned char>(bits);
}

} // namespace

Hmac::Hmac(const unsigned char* key, std::size_t keySize) {
    unsigned char inner[kBlock] = {};
    unsigned char outer[kBlock] = {};
    for (std::size_t i = 0; i < kBlock; ++i) {
        const unsigned char byte = i < keySize ? key[i] : 0;
        inner[i] = byte ^ 0x36;
        outer[i] = byte ^ 0x5c;
    }
    m_inner = kInitial;
    m_outer = kInitial;
    compressTwo(m_inner, inner, m_outer, outer);
}

void Hmac::sign(const Message& message) const {
    std::array<std::uint32_t, 5> state = m_inner;
    compressRun(state, message.data, message.size / kBlock);
    unsigned char last[2 * kBlock];
    const int lastCount = lastBlocks(message, last);
    for (int b = 0; b < lastCount; ++b)
        compress(state, last + std::size_t(b) * kBlock);
    unsigned char outer[kBlock];
    outerBlock(state, outer);
    state = m_outer;
    compress(state, outer);
    putWords(state, message.code);
}

void Hmac::signTwo(const Message& first, const Message& second) const {
    std::array<std::uint32_t, 5> one = m_inner;
    std::array<std::uint32_t, 5> two = m_inner;
    const std::size_t wholeOne = first.size / kBlock;
    const std::size_t wholeTwo = second.size / kBlock;
    const std::size_t both = wholeOne < wholeTwo ? wholeOne : wholeTwo;
    compressRuns(one, first.data, two, second.data, both);
    compressRun(one, first.data + both * kBlock, wholeOne - both);
    compressRun(two, second.data + both * kBlock, wholeTwo - both);
    unsigned char lastOne[2 * kBlock];
    unsigned char lastTwo[2 * kBlock];
    const int countOne = lastBlocks(first, lastOne);
    const int countTwo = lastBlocks(second, lastTwo);
    for (int b = 0; b < countOne || b < countTwo; ++b) {
        const std::size_t at = std::size_t(b) * kBlock;
        if (b < countOne && b < countTwo)
            compressTwo(one, lastOne + at, two, lastTwo + at);
        else if (b < countOne)
            compress(one, lastOne + at);
        else
            compress(two, lastTwo + at);
    }
    unsigned char outerOne[kBlock];
    unsigned char outerTwo[kBlock];
    outerBlock(one, outerOne);
    outerBlock(two, outerTwo);
    one = m_outer;
    two = m_outer;
    compressTwo(one, outerOne, two, outerTwo);
    putWords(one, first.code);
    putWords(two, second.code);
}

} // namespace qm::sha1block
