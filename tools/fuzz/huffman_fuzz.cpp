// Decodes arbitrary bytes, which must end in a result or a HuffmanError, and
// round-trips them through encode and decode, which must give them back.
#include "setup/HuffmanCodec.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Progress values only ever rise, within 1 to 100.
struct ProgressCheck {
    qint16 last = 0;
    void operator()(qint16 value) {
        if (value <= last || value > 100)
            std::abort();
        last = value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(data, qsizetype(size));
    ProgressCheck decoding;
    try {
        const QByteArray decoded = qm::huffman::decode(input, std::ref(decoding));
        if (input.size() > 4 && input[2] == '3' && decoding.last != 100)
            std::abort();
    } catch (const qm::HuffmanError&) {
    }

    ProgressCheck encoding;
    ProgressCheck roundTrip;
    const QByteArray packed = qm::huffman::encode(input, std::ref(encoding));
    if (qm::huffman::decode(packed, std::ref(roundTrip)) != input)
        std::abort();
    return 0;
}
