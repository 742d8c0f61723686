// Decodes arbitrary bytes, which must end in a result or a HuffmanError, whole
// and through a source read in small pieces, which must agree; and round-trips
// them through encode and decode, which must give them back.
#include "setup/HuffmanCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Progress values only ever rise, within 1 to 100.
struct ProgressCheck {
    qint16 last = 0;
    std::vector<qint16> seen;
    void operator()(qint16 value) {
        if (value <= last || value > 100)
            std::abort();
        last = value;
        seen.push_back(value);
    }
};

// Gives the bytes a few at a time.
class Trickle : public qm::huffman::ByteSource {
public:
    Trickle(QByteArrayView bytes, qsizetype step) : m_bytes(bytes), m_step(step) {}
    qint64 size() const override { return m_bytes.size(); }
    void rewind() override { m_at = 0; }
    qsizetype read(char* buffer, qsizetype capacity) override {
        const qsizetype count = std::min({capacity, m_step, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_step;
    qsizetype m_at = 0;
};

struct Collected : qm::huffman::ByteSink {
    QByteArray bytes;
    void write(const char* data, qsizetype size) override { bytes.append(data, size); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(data, qsizetype(size));
    ProgressCheck decoding;
    std::optional<QByteArray> whole;
    try {
        whole = qm::huffman::decode(input, std::ref(decoding));
        if (input.size() > 4 && input[2] == '3' && decoding.last != 100)
            std::abort();
    } catch (const qm::HuffmanError&) {
    }

    // The same through the smallest window, read a few bytes at a time.
    ProgressCheck pieces;
    Trickle source(input, 1 + (size > 0 ? data[size - 1] % 97 : 0));
    Collected out;
    try {
        qm::huffman::decode(source, out, std::ref(pieces), 16384);
        if (!whole || out.bytes != *whole || pieces.seen != decoding.seen)
            std::abort();
    } catch (const qm::HuffmanError&) {
        if (whole)
            std::abort();
    }

    ProgressCheck encoding;
    ProgressCheck roundTrip;
    const QByteArray packed = qm::huffman::encode(input, std::ref(encoding));
    if (qm::huffman::decode(packed, std::ref(roundTrip)) != input)
        std::abort();
    Trickle again(input, 4093);
    Collected packedInPieces;
    qm::huffman::encode(again, packedInPieces);
    if (packedInPieces.bytes != packed)
        std::abort();
    return 0;
}
