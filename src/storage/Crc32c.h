#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

// CRC-32C (the Castagnoli polynomial, reflected), on the processor's own
// instruction where it has one (SSE4.2) or a byte at a time from a table:
// the same values either way.  A state is the CRC before its final
// inversion: kStart before any byte, the CRC its inverse.
namespace crc32c {

inline constexpr std::uint32_t kStart = ~0u;
using Quarters = std::array<std::uint32_t, 4>;

// True when the processor has the instruction.
bool byInstruction();

// The state after `size` bytes at `data`, from the state before them.
std::uint32_t extend(std::uint32_t state, const unsigned char* data, std::size_t size);

// The CRC of each quarter of `size` bytes (a multiple of 32), the four side
// by side: each waits on its own last step only.
Quarters quarters(const unsigned char* data, int size);
// The same a byte at a time, as a processor without the instruction makes it.
Quarters quartersBytewise(const unsigned char* data, int size);
// The same for two runs of `size` bytes at once: eight side by side, which
// the instruction takes in little more than half the time of two times four.
void quartersOfTwo(const unsigned char* first, const unsigned char* second, int size,
                   Quarters& firstQuarters, Quarters& secondQuarters);
// The CRC of each quarter of `size` bytes at `data` whose first `done`
// bytes are taken already into the quarters' states `states` (each state
// over the bytes of its quarter below `done`).
Quarters finishQuarters(const Quarters& states, const unsigned char* data, int done, int size);

} // namespace crc32c

} // namespace qm
