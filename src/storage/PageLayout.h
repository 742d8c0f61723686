#pragma once

#include <QString>
#include <cstdint>

namespace qm {

struct BTreePage;

// The layout of one B-tree page, judged on its bytes alone, as the engine's
// own check judges it: its cells lie past the cell pointers, in the cell area
// the header names and within the usable bytes, no byte used by two cells or
// by a cell and a free block; its free blocks are a chain in ascending order
// inside the cell area, each at least four bytes, none touching the next; the
// header's count of fragmented bytes is exactly the bytes no cell and no free
// block uses; a table's rows stand in ascending order of their keys (on a
// leaf, no key twice).  `data`: the page's plaintext as PageSource gives it
// (page 1 with its 100-byte header); `usableSize`: the page's bytes without
// the reserve.  Empty when the page is laid out so, else what is wrong, as
// the end of a sentence that begins "The database ... is damaged: ".
QString PageLayoutProblem(const unsigned char* data, std::uint32_t page, int usableSize);
// The same for a page its caller has read already (ReadBTreePage true on
// these bytes), not read a second time.
QString PageLayoutProblem(const BTreePage& read, const unsigned char* data, std::uint32_t page,
                          int usableSize);

} // namespace qm
