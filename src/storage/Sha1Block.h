#pragma once

#include <array>
#include <cstdint>

namespace qm {

// SHA-1's compression of one 64-byte block into a state, on the processor's
// SHA instructions: a key's derivation hashes two single blocks of known
// padding in each of its tens of thousands of rounds, where the crypto
// library's digest calls would cost more than the hashing itself.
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

} // namespace sha1block

} // namespace qm
