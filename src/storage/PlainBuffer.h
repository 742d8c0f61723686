#pragma once

#include <QtGlobal>
#include <vector>

namespace qm {

// A block of memory for plaintext: page-aligned, kept out of core dumps,
// returned to the system when destroyed.  Throws std::bad_alloc.
class PlainBuffer {
public:
    PlainBuffer() = default;
    explicit PlainBuffer(qsizetype size);
    ~PlainBuffer();
    PlainBuffer(PlainBuffer&& other) noexcept;
    PlainBuffer& operator=(PlainBuffer&& other) noexcept;

    unsigned char* data() const { return m_data; }
    qsizetype size() const { return m_size; }

    // Asks the system for large pages where it can: for a buffer that is
    // written whole, fewer faults as it is first written.
    void preferLargePages();

private:
    unsigned char* m_data = nullptr;
    qsizetype m_size = 0;
};

// Makes `buffer` hold `count` pieces of `pieceBytes` each, one for each of
// `pieces` (its `data`), and `tailBytes` after them; returns where those
// begin.
template <typename Piece>
unsigned char* CarvePieces(PlainBuffer& buffer, std::vector<Piece>& pieces, int count,
                           qsizetype pieceBytes, qsizetype tailBytes) {
    buffer = PlainBuffer(pieceBytes * count + tailBytes);
    pieces.resize(size_t(count));
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i].data = buffer.data() + qsizetype(i) * pieceBytes;
    return buffer.data() + pieceBytes * count;
}

} // namespace qm
