#include "setup/HuffmanCodec.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace qm {

namespace {

const char kStoredId[4] = {'H', 'E', '0', '\r'};
const char kCompressedId[4] = {'H', 'E', '3', '\r'};
constexpr qsizetype kHeaderSize = 11;
constexpr int kMaxNodes = 512;

const QString kDecodeSource = QStringLiteral("clsHuffman.Decode()");

HuffmanError corrupt(const char* what) {
    return HuffmanError(HuffmanError::Kind::Corrupt, HuffmanError::kNumber, kDecodeSource,
                        QStringLiteral("The data is corrupt (%1)").arg(QLatin1String(what)));
}

// Raises each new rounded percentage once; 0 is where every call starts.
class ProgressGate {
public:
    explicit ProgressGate(const huffman::ProgressFn& sink) : m_sink(sink) {}

    // Raises numerator / denominator, rounded half to even.
    void raise(quint64 numerator, quint64 denominator) {
        quint64 value = numerator / denominator;
        const quint64 rest = numerator % denominator;
        if (2 * rest > denominator || (2 * rest == denominator && (value & 1)))
            ++value;
        set(qint16(value));
    }

    void finish() { set(100); }

private:
    void set(qint16 value) {
        if (value == m_last)
            return;
        m_last = value;
        if (m_sink)
            m_sink(value);
    }

    const huffman::ProgressFn& m_sink;
    qint16 m_last = 0;
};

// A code of up to 255 bits, its first bit in bit 0 of words[0].
struct Code {
    std::array<quint64, 4> words{};
    int length = 0;
};

// Packs bits from the least significant bit of each byte upward.
class BitWriter {
public:
    explicit BitWriter(uchar* out) : m_out(out) {}

    // value holds `count` (at most 32) bits and nothing above them.
    void put(quint64 value, int count) {
        m_acc |= value << m_count;
        m_count += count;
        if (m_count >= 32) {
            qToLittleEndian(quint32(m_acc), m_out);
            m_out += 4;
            m_acc >>= 32;
            m_count -= 32;
        }
    }

    void put(const Code& code) {
        for (int done = 0; done < code.length; done += 32) {
            const int count = std::min(32, code.length - done);
            const quint64 word = code.words[done / 64] >> (done % 64);
            put(word & ((quint64(1) << count) - 1), count);
        }
    }

    // Writes the partly filled last byte, unused high bits clear.
    uchar* finish() {
        while (m_count > 0) {
            *m_out++ = uchar(m_acc);
            m_acc >>= 8;
            m_count -= 8;
        }
        m_count = 0;
        m_acc = 0;
        return m_out;
    }

private:
    uchar* m_out;
    quint64 m_acc = 0;
    int m_count = 0;
};

struct EncodeTree {
    std::array<qint16, kMaxNodes> parent;
    std::array<qint16, kMaxNodes> child1;
    std::array<qint16, kMaxNodes> child0;
    std::array<qint16, kMaxNodes> symbol;
    std::array<qint64, kMaxNodes> weight;
    int count = 0;

    int add(qint16 symbolValue, qint64 weightValue) {
        parent[count] = child1[count] = child0[count] = -1;
        symbol[count] = symbolValue;
        weight[count] = weightValue;
        return count++;
    }
};

// Joins the two lightest parentless nodes until one is left.  The pick order
// decides which child takes bit 0, and so the bytes written.
void buildTree(EncodeTree& tree, int leaves) {
    for (int join = 1; join < leaves; ++join) {
        int first = -1;
        int second = -1;
        for (int node = 0; node < tree.count; ++node) {
            if (tree.parent[node] != -1)
                continue;
            const qint64 w = tree.weight[node];
            if (first < 0) {
                first = node;
            } else if (second < 0) {
                second = node;
            } else if (w < tree.weight[first]) {
                if (w < tree.weight[second]) {
                    if (tree.weight[first] >= tree.weight[second])
                        first = node;
                    else
                        second = node;
                } else {
                    first = node;
                }
            } else if (w < tree.weight[second]) {
                second = node;
            }
        }
        const int joined = tree.add(-1, tree.weight[first] + tree.weight[second]);
        tree.child0[joined] = qint16(first);
        tree.child1[joined] = qint16(second);
        tree.parent[first] = tree.parent[second] = qint16(joined);
    }
}

void assignCodes(const EncodeTree& tree, int node, Code path, std::array<Code, 256>& codes) {
    if (tree.symbol[node] >= 0) {
        codes[tree.symbol[node]] = path;
        return;
    }
    Code next = path;
    ++next.length;
    assignCodes(tree, tree.child0[node], next, codes);
    next.words[path.length / 64] |= quint64(1) << (path.length % 64);
    assignCodes(tree, tree.child1[node], next, codes);
}

void countBytes(const uchar* data, qsizetype from, qsizetype to, std::array<quint32, 256>* counts) {
    qsizetype i = from;
    for (; i + 4 <= to; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < to; ++i)
        ++counts[0][data[i]];
}

uchar xorBytes(const uchar* data, qsizetype from, qsizetype to) {
    quint64 wide = 0;
    qsizetype i = from;
    for (; i + 8 <= to; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        wide ^= word;
    }
    uchar result = 0;
    for (int shift = 0; shift < 64; shift += 8)
        result ^= uchar(wide >> shift);
    for (; i < to; ++i)
        result ^= data[i];
    return result;
}

QByteArray storedForm(QByteArrayView data) {
    QByteArray result(4 + data.size(), Qt::Uninitialized);
    std::memcpy(result.data(), kStoredId, 4);
    if (!data.isEmpty())
        std::memcpy(result.data() + 4, data.data(), size_t(data.size()));
    return result;
}

// The decoder's code tree, node 0 the root.
struct DecodeTree {
    std::array<std::array<qint16, kMaxNodes>, 2> child;
    std::array<qint16, kMaxNodes> symbol;
    int count = 0;

    int add() {
        if (count == kMaxNodes)
            throw corrupt("the codes do not form a code tree");
        child[0][count] = child[1][count] = symbol[count] = -1;
        return count++;
    }
};

// Adds one symbol's code; a code that ends on or passes through another
// code's node makes the table ambiguous and is refused.
void buildDecodeTree(DecodeTree& tree, int symbolValue, const uchar* bits, quint64 firstBit,
                     int length) {
    int node = 0;
    for (int j = 0; j < length; ++j) {
        const quint64 at = firstBit + quint64(j);
        const int bit = (bits[at >> 3] >> (at & 7)) & 1;
        int next = tree.child[bit][node];
        if (next < 0) {
            next = tree.add();
            tree.child[bit][node] = qint16(next);
        } else if (tree.symbol[next] >= 0) {
            throw corrupt("the codes do not form a code tree");
        }
        node = next;
    }
    if (tree.symbol[node] >= 0 || tree.child[0][node] >= 0 || tree.child[1][node] >= 0)
        throw corrupt("the codes do not form a code tree");
    tree.symbol[node] = qint16(symbolValue);
}

// One lookup decodes a code of up to kLookupBits bits.
constexpr int kLookupBits = 12;

constexpr quint8 kNoCode = 0; // a missing child, or bits past the data's end
constexpr quint8 kLeaf = 1;
constexpr quint8 kInner = 2;

struct LookupEntry {
    quint8 length = 0; // bits consumed (first: the hot loop's shift needs it soonest)
    quint8 kind = kNoCode;
    qint16 value = 0; // the symbol, or the node reached after kLookupBits bits
};

void fillLookup(const DecodeTree& tree, int node, int depth, quint32 path,
                std::array<LookupEntry, 1 << kLookupBits>& table) {
    if (tree.symbol[node] >= 0) {
        for (quint32 i = path; i < table.size(); i += quint32(1) << depth)
            table[i] = {quint8(depth), kLeaf, tree.symbol[node]};
        return;
    }
    if (depth == kLookupBits) {
        table[path] = {quint8(depth), kInner, qint16(node)};
        return;
    }
    for (int bit = 0; bit < 2; ++bit) {
        const int next = tree.child[bit][node];
        if (next >= 0)
            fillLookup(tree, next, depth + 1, path | (quint32(bit) << depth), table);
    }
}

// The next 57 or more bits from bit `pos` on, zero past the end.
inline quint64 peekBits(const uchar* data, qint64 bytes, quint64 pos) {
    const qint64 at = qint64(pos >> 3);
    quint64 word = 0;
    if (at + 8 <= bytes) {
        word = qFromLittleEndian<quint64>(data + at);
    } else {
        for (qint64 i = 0; at + i < bytes; ++i)
            word |= quint64(data[at + i]) << (8 * i);
    }
    return word >> (pos & 7);
}

} // namespace

namespace huffman {

QByteArray encode(QByteArrayView input, const ProgressFn& progress) {
    if (input.size() > INT_MAX)
        throw HuffmanError::tooLarge(QStringLiteral("clsHuffman.EncodeByte()"));
    const quint64 length = quint64(input.size());
    if (length == 0)
        return storedForm(input);
    const auto* data = reinterpret_cast<const uchar*>(input.data());
    ProgressGate gate(progress);

    std::array<std::array<quint32, 256>, 4> lanes{};
    for (qsizetype start = 0; start < input.size(); start += 1000) {
        countBytes(data, start, std::min<qsizetype>(start + 1000, input.size()), lanes.data());
        gate.raise(quint64(start) * 7, length);
    }
    std::array<qint64, 256> counts{};
    for (int value = 0; value < 256; ++value)
        counts[value] =
            qint64(lanes[0][value]) + lanes[1][value] + lanes[2][value] + lanes[3][value];

    EncodeTree tree;
    for (int value = 0; value < 256; ++value) {
        if (counts[value] > 0)
            tree.add(qint16(value), counts[value]);
    }
    const int leaves = tree.count;
    buildTree(tree, leaves);
    std::array<Code, 256> codes{};
    assignCodes(tree, tree.count - 1, Code{}, codes);

    quint64 dataBits = 0;
    quint64 codeBits = 0;
    int maxLength = 0;
    for (int value = 0; value < 256; ++value) {
        dataBits += quint64(counts[value]) * quint64(codes[value].length);
        codeBits += quint64(codes[value].length);
        maxLength = std::max(maxLength, codes[value].length);
    }
    const quint64 dataBytes = (dataBits + 7) / 8;
    if (dataBytes == 0 || dataBytes > length)
        return storedForm(input);

    uchar checksum = 0;
    for (qsizetype start = 0; start < input.size(); start += 10000) {
        checksum ^= xorBytes(data, start, std::min<qsizetype>(start + 10000, input.size()));
        gate.raise(quint64(start) * 5 + 7 * length, length);
    }

    const qsizetype total = kHeaderSize + 2 * leaves + qsizetype((codeBits + 7) / 8 + dataBytes);
    QByteArray result(total, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(result.data());
    std::memcpy(out, kCompressedId, 4);
    out[4] = checksum;
    qToLittleEndian(qint32(length), out + 5);
    qToLittleEndian(qint16(leaves), out + 9);
    uchar* at = out + kHeaderSize;
    for (int value = 0; value < 256; ++value) {
        if (codes[value].length > 0) {
            *at++ = uchar(value);
            *at++ = uchar(codes[value].length);
        }
    }
    BitWriter codeWriter(at);
    for (int value = 0; value < 256; ++value)
        codeWriter.put(codes[value]);
    BitWriter writer(codeWriter.finish());

    std::array<quint32, 256> shortBits{};
    std::array<quint8, 256> shortLength{};
    for (int value = 0; value < 256; ++value) {
        shortBits[value] = quint32(codes[value].words[0]);
        shortLength[value] = quint8(codes[value].length);
    }
    for (qsizetype start = 0; start < input.size(); start += 10000) {
        const qsizetype end = std::min<qsizetype>(start + 10000, input.size());
        if (maxLength <= 32) {
            for (qsizetype i = start; i < end; ++i)
                writer.put(shortBits[data[i]], shortLength[data[i]]);
        } else {
            for (qsizetype i = start; i < end; ++i)
                writer.put(codes[data[i]]);
        }
        gate.raise(quint64(start) * 88 + 12 * length, length);
    }
    const uchar* end = writer.finish();
    Q_ASSERT(end == out + total);
    Q_UNUSED(end);
    gate.finish();
    return result;
}

QByteArray decode(QByteArrayView input, const ProgressFn& progress) {
    const qsizetype size = input.size();
    const auto* in = reinterpret_cast<const uchar*>(input.data());
    if (size < 4 || in[0] != 'H' || in[1] != 'E' || in[3] != '\r' || (in[2] != '0' && in[2] != '3'))
        throw HuffmanError(HuffmanError::Kind::NotIdentified, HuffmanError::kNumber,
                           QStringLiteral("HuffmanDecode()"),
                           QStringLiteral("The data either was not compressed with HE3 or is "
                                          "corrupt (identification string not found)"));
    if (in[2] == '0')
        return QByteArray(input.data() + 4, size - 4);

    if (size < kHeaderSize)
        throw corrupt("the header is incomplete");
    const uchar expectedChecksum = in[4];
    const qint32 length = qFromLittleEndian<qint32>(in + 5);
    const qint16 entries = qFromLittleEndian<qint16>(in + 9);
    if (length <= 0)
        throw corrupt("the uncompressed length is not valid");
    if (entries < 2 || entries > 256 || kHeaderSize + 2 * qsizetype(entries) > size)
        throw corrupt("the code table is not valid");

    std::array<int, 256> lengths{};
    quint64 codeBits = 0;
    int previous = -1;
    for (int entry = 0; entry < entries; ++entry) {
        const int symbol = in[kHeaderSize + 2 * entry];
        const int bits = in[kHeaderSize + 2 * entry + 1];
        if (symbol <= previous || bits == 0)
            throw corrupt("the code table is not valid");
        lengths[symbol] = bits;
        codeBits += quint64(bits);
        previous = symbol;
    }
    const qsizetype codesStart = kHeaderSize + 2 * qsizetype(entries);
    const qsizetype dataStart = codesStart + qsizetype((codeBits + 7) / 8);
    if (dataStart > size)
        throw corrupt("the codes run past the end of the data");
    const qint64 dataBytes = size - dataStart;
    const quint64 dataBits = quint64(dataBytes) * 8;
    // Every decoded byte takes at least one bit: refuse a length the data cannot
    // hold before reserving room for it.
    if (quint64(length) > dataBits)
        throw corrupt("the uncompressed length is not valid");

    DecodeTree tree;
    tree.add();
    quint64 firstBit = 0;
    for (int symbol = 0; symbol < 256; ++symbol) {
        if (lengths[symbol] == 0)
            continue;
        buildDecodeTree(tree, symbol, in + codesStart, firstBit, lengths[symbol]);
        firstBit += quint64(lengths[symbol]);
    }
    std::array<LookupEntry, 1 << kLookupBits> lookup{};
    fillLookup(tree, 0, 0, 0, lookup);

    ProgressGate gate(progress);
    QByteArray output(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(output.data());
    const uchar* bitsIn = in + dataStart;
    const auto dataEnds = [] { return corrupt("the data ends before all bytes were decoded"); };

    // Progress follows each data byte whose offset plus one is a multiple of
    // 10,000: `mark` is that offset plus one, `markBit` the bit that ends it.
    quint64 mark = (quint64(dataStart) / 10000 + 1) * 10000;
    quint64 markBit = (mark - quint64(dataStart)) * 8;
    quint64 pos = 0;
    qint32 produced = 0;
    constexpr quint64 kMask = (quint64(1) << kLookupBits) - 1;
    while (produced < length) {
        const qint64 at = qint64(pos >> 3);
        int used = 0;
        if (at + 8 <= dataBytes) {
            // At least 57 bits of this word are data: take the short codes in it.
            quint64 bits = qFromLittleEndian<quint64>(bitsIn + at) >> (pos & 7);
            const int limit = 57 - kLookupBits;
            while (used <= limit && produced < length) {
                const LookupEntry entry = lookup[bits & kMask];
                if (entry.kind != kLeaf)
                    break;
                bits >>= entry.length;
                used += entry.length;
                out[produced++] = uchar(entry.value);
            }
            pos += quint64(used);
        }
        if (used == 0) {
            // A long code, a damaged one, or the last few bytes: bit by bit.
            const LookupEntry entry = lookup[peekBits(bitsIn, dataBytes, pos) & kMask];
            int node = 0;
            if (entry.kind == kInner && pos + kLookupBits <= dataBits) {
                node = entry.value;
                pos += kLookupBits;
            }
            while (tree.symbol[node] < 0) {
                if (pos >= dataBits)
                    throw dataEnds();
                const int bit = (bitsIn[pos >> 3] >> (pos & 7)) & 1;
                ++pos;
                node = tree.child[bit][node];
                if (node < 0)
                    throw corrupt("a code leads to no symbol");
            }
            out[produced++] = uchar(tree.symbol[node]);
        }
        if (pos >= markBit) {
            // The byte in which the last code ends raises nothing: decoding stops there.
            while (markBit < pos || (markBit == pos && produced < length)) {
                gate.raise(mark * 89, quint64(size));
                mark += 10000;
                markBit += 80000;
            }
        }
    }

    uchar checksum = 0;
    for (qint32 start = 0; start < length; start += 10000) {
        checksum ^= xorBytes(out, start, std::min<qint32>(start + 10000, length));
        gate.raise(quint64(start) * 11 + 89 * quint64(length), quint64(length));
    }
    if (checksum != expectedChecksum)
        throw HuffmanError(
            HuffmanError::Kind::ChecksumMismatch, HuffmanError::kNumber, kDecodeSource,
            QStringLiteral("The data might be corrupted (checksum did not match expected value)"));
    gate.finish();
    return output;
}

} // namespace huffman

} // namespace qm
