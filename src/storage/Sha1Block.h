#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

// SHA-1's compression of 64-byte blocks into a state, on the processor's SHA
// instructions (x86 only; elsewhere available() is false).  A key's
// derivation hashes two single blocks of known padding in each of its 64,000
// rounds, where the crypto library's digest calls cost more than the hashing
// itself; and each round, like each block of a page's HMAC, waits on the one
// before, so two keys' blocks or two pages side by side keep the
// instructions busy where the library's one chain leaves them idle.
// Measured on this project's build machine (one core, an AMD EPYC with SHA
// instructions): the files' key (32 bytes, both blocks side by side on one
// thread) 8.7 to 10 ms of processor time against 27 to 29 ms on the
// library's calls; an 8 KB page's HMAC, two pages at a time, 3.1 us against
// 5.1 to 5.6 us (one page alone, about the library's 5.4 us).
namespace sha1block {

// SHA-1's state before its first block.
inline constexpr std::array<std::uint32_t, 5> kInitial = {0x67452301u, 0xefcdab89u, 0x98badcfeu,
                                                          0x10325476u, 0xc3d2e1f0u};

// True when the processor has the instructions and they are allowed;
// otherwise compress() may not be called.
bool available();
// Allows the instructions or not, where the processor has them (a test holds
// the library's way to the same results); returns what was allowed before.
bool allow(bool allowed);

// The state after `block` (64 bytes), from the state before it.
void compress(std::array<std::uint32_t, 5>& state, const unsigned char* block);
// Two compressions side by side, each of its own state and block: each round
// waits on the one before it, so one alone leaves the instructions idle much
// of the time, and two take little more than half again the time of one.
void compressTwo(std::array<std::uint32_t, 5>& first, const unsigned char* firstBlock,
                 std::array<std::uint32_t, 5>& second, const unsigned char* secondBlock);
// `count` blocks one after another from `blocks`, the state kept in
// registers between them.
void compressRun(std::array<std::uint32_t, 5>& state, const unsigned char* blocks,
                 std::size_t count);
// Two runs of `count` blocks each side by side, as compressTwo.
void compressRuns(std::array<std::uint32_t, 5>& first, const unsigned char* firstBlocks,
                  std::array<std::uint32_t, 5>& second, const unsigned char* secondBlocks,
                  std::size_t count);

// HMAC-SHA1 under one key of at most a block, on the instructions: the key's
// two padded blocks hashed once, each message then only its own blocks.
// available() must be true when it is made and used.
class Hmac {
public:
    static constexpr int kCodeBytes = 20;
    // The longest `tail` a message may have.
    static constexpr std::size_t kMostTail = 32;

    Hmac(const unsigned char* key, std::size_t keySize);

    // `size` bytes at `data`, then `tailSize` bytes at `tail`; the code
    // (kCodeBytes) into `code`, which may lie past the message's bytes.
    struct Message {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        const unsigned char* tail = nullptr;
        std::size_t tailSize = 0;
        unsigned char* code = nullptr;
    };
    void sign(const Message& message) const;
    // Two messages side by side (compressTwo).
    void signTwo(const Message& first, const Message& second) const;

private:
    std::array<std::uint32_t, 5> m_inner{};
    std::array<std::uint32_t, 5> m_outer{};
};

} // namespace sha1block

} // namespace qm
