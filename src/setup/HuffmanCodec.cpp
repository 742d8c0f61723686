#include "setup/HuffmanCodec.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QM_BYTE_PERMUTE 1
#else
#define QM_BYTE_PERMUTE 0
#endif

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

// Codes of at most this many bits are written from one table word.
constexpr int kShortCode = 56;

// Packs bits from the least significant bit of each byte upward.  Bits are
// gathered in a word and stored eight bytes at a time, so the eight bytes from
// the position on must be writable.
class BitWriter {
public:
    explicit BitWriter(uchar* out) : m_out(out) {}

    // Where the next whole byte goes; only valid right after flush().
    uchar* position() const { return m_out; }
    void moveTo(uchar* out) { m_out = out; }

    // `value` holds `count` bits and nothing above them; at most 56 bits may be
    // added between two flushes.
    void add(quint64 value, int count) {
        m_acc |= value << m_count;
        m_count += count;
    }

    void flush() {
        qToLittleEndian(m_acc, m_out);
        const int whole = m_count & ~7;
        m_out += whole >> 3;
        m_acc = whole == 64 ? 0 : m_acc >> whole;
        m_count &= 7;
    }

    void put(const Code& code) {
        for (int done = 0; done < code.length; done += 32) {
            const int count = std::min(32, code.length - done);
            const quint64 word = code.words[done / 64] >> (done % 64);
            add(word & ((quint64(1) << count) - 1), count);
            flush();
        }
    }

    // Writes the partly filled last byte, unused high bits clear.
    uchar* finish() {
        flush();
        if (m_count > 0)
            *m_out++ = uchar(m_acc);
        m_count = 0;
        m_acc = 0;
        return m_out;
    }

private:
    uchar* m_out;
    quint64 m_acc = 0;
    int m_count = 0;
};

// Codes `K` bytes between flushes: K codes of the longest length fit in 56 bits.
template <int K>
void putShortCodes(const uchar* data, qsizetype from, qsizetype to,
                   const std::array<quint64, 256>& table, BitWriter& writer) {
    constexpr quint64 kBits = (quint64(1) << kShortCode) - 1;
    qsizetype i = from;
    for (; i + K <= to; i += K) {
        for (int k = 0; k < K; ++k) {
            const quint64 entry = table[data[i + k]];
            writer.add(entry & kBits, int(entry >> kShortCode));
        }
        writer.flush();
    }
    for (; i < to; ++i) {
        const quint64 entry = table[data[i]];
        writer.add(entry & kBits, int(entry >> kShortCode));
        writer.flush();
    }
}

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
    for (; i + 8 <= to; i += 8) {
        const quint64 word = qFromLittleEndian<quint64>(data + i);
        ++counts[0][word & 0xff];
        ++counts[1][(word >> 8) & 0xff];
        ++counts[2][(word >> 16) & 0xff];
        ++counts[3][(word >> 24) & 0xff];
        ++counts[0][(word >> 32) & 0xff];
        ++counts[1][(word >> 40) & 0xff];
        ++counts[2][(word >> 48) & 0xff];
        ++counts[3][word >> 56];
    }
    for (; i < to; ++i)
        ++counts[0][data[i]];
}

uchar foldXor(quint64 wide) {
    uchar result = 0;
    for (int shift = 0; shift < 64; shift += 8)
        result ^= uchar(wide >> shift);
    return result;
}

// Replaces each byte by its entry in `map`, eight at a time; returns the
// exclusive or of the bytes read.
uchar translatePlain(const uchar* in, uchar* out, qsizetype count,
                     const std::array<uchar, 256>& map) {
    quint64 wide = 0;
    qsizetype i = 0;
    for (; i + 8 <= count; i += 8) {
        const quint64 word = qFromLittleEndian<quint64>(in + i);
        wide ^= word;
        const quint64 result =
            quint64(map[word & 0xff]) | quint64(map[(word >> 8) & 0xff]) << 8 |
            quint64(map[(word >> 16) & 0xff]) << 16 | quint64(map[(word >> 24) & 0xff]) << 24 |
            quint64(map[(word >> 32) & 0xff]) << 32 | quint64(map[(word >> 40) & 0xff]) << 40 |
            quint64(map[(word >> 48) & 0xff]) << 48 | quint64(map[word >> 56]) << 56;
        qToLittleEndian(result, out + i);
    }
    uchar sum = foldXor(wide);
    for (; i < count; ++i) {
        sum ^= in[i];
        out[i] = map[in[i]];
    }
    return sum;
}

#if QM_BYTE_PERMUTE
// The same, 64 bytes at a time through byte permutes over the 256-entry map.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) uchar
translateWide(const uchar* in, uchar* out, qsizetype count, const std::array<uchar, 256>& map) {
    const __m512i low0 = _mm512_loadu_si512(map.data());
    const __m512i low1 = _mm512_loadu_si512(map.data() + 64);
    const __m512i high0 = _mm512_loadu_si512(map.data() + 128);
    const __m512i high1 = _mm512_loadu_si512(map.data() + 192);
    __m512i wide = _mm512_setzero_si512();
    qsizetype i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        wide = _mm512_xor_si512(wide, bytes);
        const __m512i low = _mm512_permutex2var_epi8(low0, bytes, low1);
        const __m512i high = _mm512_permutex2var_epi8(high0, bytes, high1);
        _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high));
    }
    alignas(64) quint64 lanes[8];
    _mm512_store_si512(lanes, wide);
    quint64 folded = 0;
    for (quint64 lane : lanes)
        folded ^= lane;
    return foldXor(folded) ^ translatePlain(in + i, out + i, count - i, map);
}
#endif

uchar translateBytes(const uchar* in, uchar* out, qsizetype count,
                     const std::array<uchar, 256>& map) {
#if QM_BYTE_PERMUTE
    static const bool wide = __builtin_cpu_supports("avx512vbmi");
    if (wide)
        return translateWide(in, out, count, map);
#endif
    return translatePlain(in, out, count, map);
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

// Where coded bytes go: straight into the result, or through a buffer that is
// handed on whenever it fills.
class CodedOutput {
public:
    virtual ~CodedOutput() = default;
    // Everything before `end` is complete.  Returns where writing goes on,
    // with room for `needed` bytes and eight more.
    virtual uchar* room(uchar* end, qsizetype needed) = 0;
    virtual void finish(uchar* end) = 0;
};

class ArrayOutput : public CodedOutput {
public:
    uchar* room(uchar* end, qsizetype) override { return end; }
    void finish(uchar*) override {}
};

// Pieces small enough to stay in the processor's cache between steps.
constexpr qsizetype kPieceBytes = qsizetype(1) << 18;
constexpr qsizetype kInputPiece = 250000;
// The most one step of 10,000 bytes can code to, at 255 bits a byte.
constexpr qsizetype kMostPerStep = 10000 * 255 / 8 + 16;

HuffmanError changedWhileRead();

class SinkOutput : public CodedOutput {
public:
    explicit SinkOutput(huffman::ByteSink& sink)
        : m_sink(sink), m_buffer(kPieceBytes + kMostPerStep) {}
    uchar* begin() { return m_buffer.data(); }
    uchar* room(uchar* end, qsizetype needed) override {
        if (m_buffer.data() + m_buffer.size() - end >= needed + 8)
            return end;
        hand(end);
        return m_buffer.data();
    }
    void finish(uchar* end) override { hand(end); }

private:
    void hand(uchar* end) {
        if (end > m_buffer.data())
            m_sink.write(reinterpret_cast<const char*>(m_buffer.data()), end - m_buffer.data());
    }

    huffman::ByteSink& m_sink;
    std::vector<uchar> m_buffer;
};

// One call of the encoder over data given in pieces, twice: counted first,
// then coded.  Progress steps fall where they would for the whole array at
// once, wherever the pieces end.
class Encoding {
public:
    Encoding(qint64 length, const huffman::ProgressFn& progress)
        : m_length(length), m_gate(progress) {}

    void count(const uchar* piece, qsizetype size) {
        for (qsizetype at = 0; at < size;) {
            const qsizetype end = std::min<qsizetype>(size, at + 1000 - (m_counted + at) % 1000);
            countBytes(piece, at, end, m_lanes.data());
            if ((m_counted + at) % 1000 == 0)
                m_gate.raise(quint64(m_counted + at) * 7, quint64(m_length));
            at = end;
        }
        m_counted += size;
    }

    // After the last piece has been counted.
    void plan() {
        for (int value = 0; value < 256; ++value) {
            m_counts[value] = qint64(m_lanes[0][value]) + m_lanes[1][value] + m_lanes[2][value] +
                              m_lanes[3][value];
            if (m_counts[value] & 1)
                m_checksum ^= uchar(value);
        }
        EncodeTree tree;
        for (int value = 0; value < 256; ++value) {
            if (m_counts[value] > 0)
                tree.add(qint16(value), m_counts[value]);
        }
        m_leaves = tree.count;
        buildTree(tree, m_leaves);
        assignCodes(tree, tree.count - 1, Code{}, m_codes);
        quint64 dataBits = 0;
        for (int value = 0; value < 256; ++value) {
            dataBits += quint64(m_counts[value]) * quint64(m_codes[value].length);
            m_codeBits += quint64(m_codes[value].length);
            m_maxLength = std::max(m_maxLength, m_codes[value].length);
            m_table[value] =
                m_codes[value].words[0] | (quint64(m_codes[value].length) << kShortCode);
            m_byteMap[value] = uchar(m_codes[value].words[0]);
        }
        m_dataBytes = (dataBits + 7) / 8;
    }

    // Data of one byte value, or whose code would be longer than itself.
    bool stored() const { return m_dataBytes == 0 || m_dataBytes > quint64(m_length); }

    qsizetype compressedSize() const { return prefixSize() + qsizetype(m_dataBytes); }

    // Writes the header, the table and the codes.
    void start(CodedOutput& output, uchar* at) {
        m_output = &output;
        // The checksum came from the counts: each byte value that occurs an
        // odd number of times.  Its progress steps are raised all the same.
        for (qint64 position = 0; position < m_length; position += 10000)
            m_gate.raise(quint64(position) * 5 + 7 * quint64(m_length), quint64(m_length));

        uchar* out = output.room(at, prefixSize());
        std::memcpy(out, kCompressedId, 4);
        out[4] = m_checksum;
        qToLittleEndian(qint32(m_length), out + 5);
        qToLittleEndian(qint16(m_leaves), out + 9);
        uchar* next = out + kHeaderSize;
        for (int value = 0; value < 256; ++value) {
            if (m_codes[value].length > 0) {
                *next++ = uchar(value);
                *next++ = uchar(m_codes[value].length);
            }
        }
        BitWriter codes(next);
        for (int value = 0; value < 256; ++value)
            codes.put(m_codes[value]);
        m_writer.moveTo(codes.finish());
    }

    // Codes the next piece of the same data.
    void code(const uchar* piece, qsizetype size) {
        for (qsizetype at = 0; at < size;) {
            const qsizetype end = std::min<qsizetype>(size, at + 10000 - (m_coded + at) % 10000);
            m_recheck ^= codeRange(piece, at, end);
            if ((m_coded + at) % 10000 == 0)
                m_gate.raise(quint64(m_coded + at) * 88 + 12 * quint64(m_length),
                             quint64(m_length));
            at = end;
        }
        m_coded += size;
    }

    void finish() {
        // Data that changed between the two readings would be coded wrongly.
        if (m_coded != m_length || m_recheck != m_checksum)
            throw changedWhileRead();
        m_output->finish(m_writer.finish());
        m_gate.finish();
    }

private:
    qsizetype prefixSize() const {
        return kHeaderSize + 2 * qsizetype(m_leaves) + qsizetype((m_codeBits + 7) / 8);
    }

    // Codes the bytes and returns their exclusive or.
    uchar codeRange(const uchar* data, qsizetype from, qsizetype to) {
        m_writer.moveTo(m_output->room(m_writer.position(), (to - from) * m_maxLength / 8 + 8));
        if (m_leaves == 256 && m_maxLength == 8) {
            // Every code eight bits long: each byte becomes one byte.
            uchar* out = m_writer.position();
            const uchar sum = translateBytes(data + from, out, to - from, m_byteMap);
            m_writer.moveTo(out + (to - from));
            return sum;
        }
        if (m_maxLength <= 14) {
            putShortCodes<4>(data, from, to, m_table, m_writer);
        } else if (m_maxLength <= 18) {
            putShortCodes<3>(data, from, to, m_table, m_writer);
        } else if (m_maxLength <= 28) {
            putShortCodes<2>(data, from, to, m_table, m_writer);
        } else if (m_maxLength <= kShortCode) {
            putShortCodes<1>(data, from, to, m_table, m_writer);
        } else {
            for (qsizetype i = from; i < to; ++i)
                m_writer.put(m_codes[data[i]]);
        }
        return xorBytes(data, from, to);
    }

    qint64 m_length;
    ProgressGate m_gate;
    std::array<std::array<quint32, 256>, 4> m_lanes{};
    qint64 m_counted = 0;
    std::array<qint64, 256> m_counts{};
    uchar m_checksum = 0;
    std::array<Code, 256> m_codes{};
    std::array<quint64, 256> m_table{};
    std::array<uchar, 256> m_byteMap{};
    int m_leaves = 0;
    int m_maxLength = 0;
    quint64 m_codeBits = 0;
    quint64 m_dataBytes = 0;
    CodedOutput* m_output = nullptr;
    BitWriter m_writer{nullptr};
    qint64 m_coded = 0;
    uchar m_recheck = 0;
};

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
    quint8 length = 0; // bits consumed
    quint8 kind = kNoCode;
    qint16 value = 0; // the symbol, or the node reached after kLookupBits bits
};

// Fills a table of 2^bits entries: each index's first code, or the node its
// bits lead to when the code is longer.
void fillLookup(const DecodeTree& tree, int node, int depth, quint32 path, int bits,
                LookupEntry* table) {
    if (tree.symbol[node] >= 0) {
        for (quint32 i = path; i < (quint32(1) << bits); i += quint32(1) << depth)
            table[i] = {quint8(depth), kLeaf, tree.symbol[node]};
        return;
    }
    if (depth == bits) {
        table[path] = {quint8(depth), kInner, qint16(node)};
        return;
    }
    for (int bit = 0; bit < 2; ++bit) {
        const int next = tree.child[bit][node];
        if (next >= 0)
            fillLookup(tree, next, depth + 1, path | (quint32(bit) << depth), bits, table);
    }
}

// Several short codes per lookup: up to three symbols (bits 0-23), the bits
// they take (bits 24-29) and how many (bits 30-31), so that one shift gives
// each of the two counts.  No symbols: a code longer than the lookup, or a
// path to no symbol.  Four bytes an entry keep the table in the processor's
// first-level cache.
constexpr int kMultiBits = 13;
constexpr int kMultiSymbols = 3;

void fillMultiLookup(const DecodeTree& tree, std::vector<quint32>& table) {
    std::vector<LookupEntry> first(size_t(1) << kMultiBits);
    fillLookup(tree, 0, 0, 0, kMultiBits, first.data());
    table.assign(first.size(), 0);
    for (quint32 index = 0; index < table.size(); ++index) {
        quint32 symbols = 0;
        int found = 0;
        int used = 0;
        // The bits above the index count as zeros: a code is taken only when
        // all of its bits are the index's own.
        while (found < kMultiSymbols) {
            const LookupEntry& entry = first[index >> used];
            if (entry.kind != kLeaf || used + entry.length > kMultiBits)
                break;
            symbols |= quint32(quint8(entry.value)) << (8 * found);
            ++found;
            used += entry.length;
        }
        table[index] = symbols | (quint32(used) << 24) | (quint32(found) << 30);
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

// One call of the decoder: reads and checks the header, table and codes on
// construction, then decodes the data a piece at a time.  The data is either
// all in memory or read from a source through a window that moves along it.
class Decoding {
public:
    Decoding(QByteArrayView input, const huffman::ProgressFn& progress)
        : m_in(reinterpret_cast<const uchar*>(input.data())), m_size(input.size()),
          m_inMemory(input.size()), m_gate(progress) {
        begin();
    }

    Decoding(huffman::ByteSource& source, const huffman::ProgressFn& progress, qsizetype window)
        : m_size(std::max<qint64>(0, source.size())), m_source(&source), m_gate(progress) {
        if (m_size > INT_MAX)
            throw HuffmanError::tooLarge(kDecodeSource);
        // The header, table and codes (at most 8,683 bytes) fit in the first window.
        window = std::max<qsizetype>(window, 16384);
        m_window.resize(size_t(std::min<qint64>(m_size, window)));
        m_in = m_window.data();
        m_inMemory = fill(0);
        if (m_inMemory < qint64(m_window.size()))
            m_size = m_inMemory;
        begin();
    }

    bool stored() const { return m_stored; }
    qint32 length() const { return m_length; }

    // The bytes after the stored form's identification.
    void copyStored(huffman::ByteSink& sink) {
        if (m_inMemory > 4)
            sink.write(reinterpret_cast<const char*>(m_in) + 4, m_inMemory - 4);
        if (!m_source)
            return;
        for (;;) {
            const qsizetype got = fill(0);
            if (got == 0)
                break;
            sink.write(reinterpret_cast<const char*>(m_window.data()), got);
        }
    }

private:
    void begin() {
        if (m_size < 4 || m_in[0] != 'H' || m_in[1] != 'E' || m_in[3] != '\r' ||
            (m_in[2] != '0' && m_in[2] != '3'))
            throw HuffmanError(HuffmanError::Kind::NotIdentified, HuffmanError::kNumber,
                               QStringLiteral("HuffmanDecode()"),
                               QStringLiteral("The data either was not compressed with HE3 or is "
                                              "corrupt (identification string not found)"));
        m_stored = m_in[2] == '0';
        if (!m_stored)
            readPrefix();
    }

public:
    // Decodes the next `count` bytes into `out`.
    void next(uchar* out, qint32 count) {
        qint32 done = 0;
        while (done < count) {
            if (m_windowBytes < m_dataBytes && m_windowBytes - qint64(m_pos >> 3) < kMargin)
                moveWindow();
            if (m_byteForByte)
                done += translate(out + done, count - done);
            else if (!decodeShortCodes(out, count, done))
                out[done++] = decodeOne();
            m_produced = m_doneBefore + done;
            raisePassedMarks();
        }
        m_doneBefore += count;
    }

    // Compares the checksum of all decoded bytes with the stored one.
    void check(uchar checksum) {
        for (qint32 at = 0; at < m_length; at += 10000)
            m_gate.raise(quint64(at) * 11 + 89 * quint64(m_length), quint64(m_length));
        if (checksum != m_checksum)
            throw HuffmanError(HuffmanError::Kind::ChecksumMismatch, HuffmanError::kNumber,
                               kDecodeSource,
                               QStringLiteral("The data might be corrupted (checksum did not "
                                              "match expected value)"));
        m_gate.finish();
    }

private:
    void readPrefix() {
        if (m_size < kHeaderSize)
            throw corrupt("the header is incomplete");
        m_checksum = m_in[4];
        m_length = qFromLittleEndian<qint32>(m_in + 5);
        const qint16 entries = qFromLittleEndian<qint16>(m_in + 9);
        if (m_length <= 0)
            throw corrupt("the uncompressed length is not valid");
        if (entries < 2 || entries > 256 || kHeaderSize + 2 * qsizetype(entries) > m_size)
            throw corrupt("the code table is not valid");

        std::array<int, 256> lengths{};
        quint64 codeBits = 0;
        int previous = -1;
        bool allEight = entries == 256;
        for (int entry = 0; entry < entries; ++entry) {
            const int symbol = m_in[kHeaderSize + 2 * entry];
            const int bits = m_in[kHeaderSize + 2 * entry + 1];
            if (symbol <= previous || bits == 0)
                throw corrupt("the code table is not valid");
            lengths[symbol] = bits;
            codeBits += quint64(bits);
            allEight = allEight && bits == 8;
            m_shortestCode = std::min(m_shortestCode, bits);
            previous = symbol;
        }
        const qsizetype codesStart = kHeaderSize + 2 * qsizetype(entries);
        m_dataStart = codesStart + qsizetype((codeBits + 7) / 8);
        if (m_dataStart > m_size)
            throw corrupt("the codes run past the end of the data");
        m_data = m_in + m_dataStart;
        m_dataBytes = m_size - m_dataStart;
        m_windowBytes = m_inMemory - m_dataStart;
        m_dataBits = quint64(m_dataBytes) * 8;
        // Every decoded byte takes at least one bit: refuse a length the data
        // cannot hold before reserving room for it.
        if (quint64(m_length) > m_dataBits)
            throw corrupt("the uncompressed length is not valid");

        m_tree.add();
        quint64 firstBit = 0;
        for (int symbol = 0; symbol < 256; ++symbol) {
            if (lengths[symbol] == 0)
                continue;
            buildDecodeTree(m_tree, symbol, m_in + codesStart, firstBit, lengths[symbol]);
            firstBit += quint64(lengths[symbol]);
        }
        fillLookup(m_tree, 0, 0, 0, kLookupBits, m_lookup.data());
        // Progress follows each data byte whose offset plus one is a multiple
        // of 10,000: `m_mark` is that offset plus one, `m_markBit` the bit that
        // ends it.
        m_mark = (quint64(m_dataStart) / 10000 + 1) * 10000;
        m_markBit = (m_mark - quint64(m_dataStart)) * 8;

        m_byteForByte = allEight;
        if (m_byteForByte) {
            for (int code = 0; code < 256; ++code)
                m_byteMap[code] = uchar(m_lookup[code].value);
        } else {
            fillMultiLookup(m_tree, m_multi);
        }
    }

    // Every code eight bits: one data byte is one output byte.  Stops at the
    // next progress mark so that progress moves while it works.
    qint32 translate(uchar* out, qint32 wanted) {
        const qint64 at = qint64(m_pos >> 3);
        const qint64 available = m_windowBytes - at;
        if (available <= 0)
            throw corrupt("the data ends before all bytes were decoded");
        const qint64 toMark = std::max<qint64>(1, qint64(m_markBit - m_pos) / 8);
        const qint64 run = std::min<qint64>({wanted, available, toMark});
        translateBytes(m_data + at, out, run, m_byteMap);
        m_pos += quint64(run) * 8;
        return qint32(run);
    }

    // Takes short codes, four lookups per data word, up to the next progress
    // mark; false when the next code needs the careful path.
    bool decodeShortCodes(uchar* out, qint32 count, qint32& done) {
        if (m_windowBytes < 8)
            return false;
        // Each word read must lie wholly in the window.
        const quint64 lastWordBit = quint64(m_windowBytes - 8) * 8 + 7;
        // Lanes run past progress marks; the marks passed are raised after.
        // Lanes are tried while they rarely fail: data whose codes fall into
        // step late would pay for every failed stretch twice.
        if (m_laneFailures * 8 <= m_laneSuccesses + 64 &&
            decodeInLanes(out, count, done, lastWordBit + 1))
            return true;
        const quint64 stopBit = std::min(m_markBit, lastWordBit + 1);
        constexpr quint64 kMask = (quint64(1) << kMultiBits) - 1;
        const quint32* table = m_multi.data();
        quint64 pos = m_pos;
        qint32 at = done;
        bool any = false;
        // Four lookups take at most 52 of the 57 data bits a word holds, and
        // store within the next 16 bytes.
        // An entry without symbols takes no bits, so the lookups after it find
        // it again and change nothing; what it stores is written over later.
        while (pos < stopBit && count - at >= 16) {
            quint64 bits = qFromLittleEndian<quint64>(m_data + (pos >> 3)) >> (pos & 7);
            const qint32 before = at;
            for (int lookup = 0; lookup < 4; ++lookup) {
                const quint32 entry = table[bits & kMask];
                qToLittleEndian(entry, out + at);
                at += qint32(entry >> 30);
                const quint32 width = (entry >> 24) & 63;
                bits >>= width;
                pos += width;
            }
            if (at == before)
                break;
            any = true;
        }
        m_pos = pos;
        done = at;
        return any;
    }

    // ---- Several lanes at once ----
    //
    // The data is one stream of codes, so each code's start depends on all
    // codes before it.  A stretch is cut into lanes at arbitrary bits; every
    // lane but the first starts where a code may not start, but a Huffman
    // code finds its way back to the true code starts within a few codes.
    // Each lane notes where its first codes start; the lane before it,
    // decoding on past its end one code at a time, meets one of those starts,
    // and from there the two agree.  The lanes' lookups do not wait on each
    // other, so the processor runs them side by side.  A lane that has not met
    // the next one's starts within those codes (codes of near equal lengths
    // meet late) leaves the stretch to the one-lane decoder.

    static constexpr int kLanes = 4;
    static constexpr int kNotedStarts = 32;
    static constexpr quint64 kMostStretchBits = quint64(1) << 20;
    static constexpr quint64 kLeastLaneBits = 4096;
    static constexpr quint64 kMultiMask = (quint64(1) << kMultiBits) - 1;

    struct Lane {
        quint64 pos = 0;
        quint64 end = 0;
        uchar* out = nullptr;
        uchar* start = nullptr; // where its output begins
        uchar* limit = nullptr; // its output may not pass this
        int noted = 0;          // starts noted; starts[i] after i codes
        std::array<quint64, kNotedStarts + 1> starts{};
    };

    // The code at `pos` without trusting that a code starts there: its length
    // and symbol, or 0 when the bits lead to no code inside the window.
    int codeAt(quint64 pos, uchar& symbol) const {
        const quint64 windowBits = quint64(m_windowBytes) * 8;
        const LookupEntry entry =
            m_lookup[peekBits(m_data, m_windowBytes, pos) & ((1u << kLookupBits) - 1)];
        if (entry.kind == kLeaf) {
            if (pos + entry.length > windowBits)
                return 0;
            symbol = uchar(entry.value);
            return entry.length;
        }
        if (entry.kind != kInner)
            return 0;
        int node = entry.value;
        quint64 at = pos + kLookupBits;
        while (m_tree.symbol[node] < 0) {
            if (at >= windowBits)
                return 0;
            node = m_tree.child[(m_data[at >> 3] >> (at & 7)) & 1][node];
            ++at;
            if (node < 0)
                return 0;
        }
        symbol = uchar(m_tree.symbol[node]);
        return int(at - pos);
    }

    // Four lookups from one data word; false when the lane took no code (a
    // long code or bits that lead to none).
    static bool fourLookups(Lane& lane, const uchar* data, const quint32* table) {
        quint64 bits = qFromLittleEndian<quint64>(data + (lane.pos >> 3)) >> (lane.pos & 7);
        uchar* out = lane.out;
        for (int lookup = 0; lookup < 4; ++lookup) {
            const quint32 entry = table[bits & kMultiMask];
            qToLittleEndian(entry, out);
            out += entry >> 30;
            const quint32 width = (entry >> 24) & 63;
            bits >>= width;
            lane.pos += width;
        }
        const bool moved = out != lane.out;
        lane.out = out;
        return moved;
    }

    // The lanes' lookups interleaved, in registers of their own (the stores
    // of symbols could otherwise alias the lanes' positions), until a lane
    // passes its end or takes no code.  Each round takes four lookups from
    // one data word per lane, the lanes' lookups in turn, so that the
    // processor overlaps the four chains of lookups.
    template <bool Bmi2>
    static void sideBySideOn(std::array<Lane, kLanes>& lanes, const uchar* data,
                             const quint32* table) {
        static_assert(kLanes == 4);
        quint64 pos0 = lanes[0].pos, pos1 = lanes[1].pos, pos2 = lanes[2].pos, pos3 = lanes[3].pos;
        uchar *out0 = lanes[0].out, *out1 = lanes[1].out, *out2 = lanes[2].out,
              *out3 = lanes[3].out;
        const quint64 end0 = lanes[0].end, end1 = lanes[1].end, end2 = lanes[2].end,
                      end3 = lanes[3].end;
        // The top bit of each word marks where it started: four lookups take
        // at most 52 bits and look at none above bit 51, and the marker's
        // leading zeros afterwards are the bits taken, so the positions are
        // not kept up lookup by lookup.
        constexpr quint64 kMarker = quint64(1) << 63;
        const auto refill = [data](quint64 pos) {
            return (qFromLittleEndian<quint64>(data + (pos >> 3)) >> (pos & 7)) | kMarker;
        };
        const auto lookup = [table](quint64& bits, uchar*& out) {
            const quint32 entry = table[bits & kMultiMask];
            qToLittleEndian(entry, out);
            out += entry >> 30;
            bits >>= (entry >> 24) & 63;
        };
        for (;;) {
            uchar* const before0 = out0;
            uchar* const before1 = out1;
            uchar* const before2 = out2;
            uchar* const before3 = out3;
            quint64 bits0 = refill(pos0), bits1 = refill(pos1), bits2 = refill(pos2),
                    bits3 = refill(pos3);
            for (int round = 0; round < 4; ++round) {
                lookup(bits0, out0);
                lookup(bits1, out1);
                lookup(bits2, out2);
                lookup(bits3, out3);
            }
            pos0 += quint64(__builtin_clzll(bits0));
            pos1 += quint64(__builtin_clzll(bits1));
            pos2 += quint64(__builtin_clzll(bits2));
            pos3 += quint64(__builtin_clzll(bits3));
            if (!((out0 != before0) & (out1 != before1) & (out2 != before2) & (out3 != before3) &
                  (pos0 < end0) & (pos1 < end1) & (pos2 < end2) & (pos3 < end3)))
                break;
        }
        lanes[0].pos = pos0, lanes[1].pos = pos1, lanes[2].pos = pos2, lanes[3].pos = pos3;
        lanes[0].out = out0, lanes[1].out = out1, lanes[2].out = out2, lanes[3].out = out3;
    }

#if QM_BYTE_PERMUTE
    // The same with the shifts of BMI2, which take their count from any register.
    __attribute__((target("bmi2"))) static void
    sideBySideBmi2(std::array<Lane, kLanes>& lanes, const uchar* data, const quint32* table) {
        sideBySideOn<true>(lanes, data, table);
    }
#endif

    static void sideBySide(std::array<Lane, kLanes>& lanes, const uchar* data,
                           const quint32* table) {
#if QM_BYTE_PERMUTE
        static const bool bmi2 = __builtin_cpu_supports("bmi2");
        if (bmi2) {
            sideBySideBmi2(lanes, data, table);
            return;
        }
#endif
        sideBySideOn<false>(lanes, data, table);
    }

    // One code the careful way; false when there is none.
    bool stepOne(Lane& lane) {
        uchar symbol = 0;
        const int length = codeAt(lane.pos, symbol);
        if (length == 0 || lane.out >= lane.limit)
            return false;
        *lane.out++ = symbol;
        lane.pos += quint64(length);
        return true;
    }

    // Decodes [m_pos, stopBit) in lanes, when the stretch is long enough and
    // the output has room; false leaves everything as it was.
    bool decodeInLanes(uchar* out, qint32 count, qint32& done, quint64 stopBit) {
        if (stopBit <= m_pos)
            return false;
        // Every code takes at least the shortest code's bits, and the lanes
        // end at most one data word past their ends: the stretch's codes fit
        // the room left.
        const qint64 room = qint64(count) - done - 96;
        const quint64 bits = std::min<quint64>(
            {stopBit - m_pos, room > 0 ? quint64(room) * quint64(m_shortestCode) : 0,
             kMostStretchBits});
        if (bits < kLanes * kLeastLaneBits)
            return false;
        const quint64 laneBits = bits / kLanes;
        const size_t scratch = size_t(laneBits) + kNotedStarts * 256 + 256;
        if (m_laneOut.size() < size_t(kLanes - 1) * scratch)
            m_laneOut.resize(size_t(kLanes - 1) * scratch);
        const quint32* table = m_multi.data();
        std::array<Lane, kLanes> lanes;
        for (int i = 0; i < kLanes; ++i) {
            Lane& lane = lanes[size_t(i)];
            lane.pos = m_pos + quint64(i) * laneBits;
            lane.end = i + 1 < kLanes ? lane.pos + laneBits : m_pos + bits;
            lane.start = i == 0 ? out + done : m_laneOut.data() + size_t(i - 1) * scratch;
            lane.limit = i == 0 ? out + count - 16 : lane.start + scratch - 16;
            lane.out = lane.start;
            if (i == 0)
                continue;
            // The first codes one at a time, noting where each starts.
            lane.starts[0] = lane.pos;
            while (lane.noted < kNotedStarts && lane.pos < lane.end) {
                if (!stepOne(lane))
                    return laneFailure();
                lane.starts[size_t(++lane.noted)] = lane.pos;
            }
        }
        // All lanes side by side while each has bits left; a lane that took no
        // code goes one careful code on.
        for (;;) {
            bool open = true;
            for (const Lane& lane : lanes)
                open = open && lane.pos < lane.end;
            if (!open)
                break;
            sideBySide(lanes, m_data, table);
            for (Lane& lane : lanes) {
                if (lane.pos < lane.end && lane.out < lane.limit &&
                    !fourLookups(lane, m_data, table) && !stepOne(lane))
                    return laneFailure();
            }
        }
        // Each lane on to its end alone.
        for (Lane& lane : lanes) {
            while (lane.pos < lane.end) {
                if (lane.out >= lane.limit)
                    return laneFailure();
                if (!fourLookups(lane, m_data, table) && !stepOne(lane))
                    return laneFailure();
            }
        }
        // Each lane on, one code at a time, until it meets a start the next
        // lane noted; the next lane's codes from that start on are the true ones.
        std::array<int, kLanes> from{};
        for (int i = 0; i + 1 < kLanes; ++i) {
            Lane& lane = lanes[size_t(i)];
            const Lane& next = lanes[size_t(i + 1)];
            int at = 0;
            for (;;) {
                while (at <= next.noted && next.starts[size_t(at)] < lane.pos)
                    ++at;
                if (at > next.noted)
                    return laneFailure();
                if (next.starts[size_t(at)] == lane.pos)
                    break;
                if (!stepOne(lane))
                    return laneFailure();
            }
            from[size_t(i + 1)] = at;
        }
        uchar* end = lanes[0].out;
        for (int i = 1; i < kLanes; ++i) {
            const Lane& lane = lanes[size_t(i)];
            const qsizetype size = (lane.out - lane.start) - from[size_t(i)];
            if (size < 0 || end + size > out + count - 16)
                return laneFailure();
            std::memcpy(end, lane.start + from[size_t(i)], size_t(size));
            end += size;
        }
        m_pos = lanes[kLanes - 1].pos;
        done = qint32(end - out);
        ++m_laneSuccesses;
        return true;
    }

    bool laneFailure() {
        ++m_laneFailures;
        return false;
    }

    // A long code, a damaged one, or the last few bytes: bit by bit.
    uchar decodeOne() {
        const LookupEntry entry =
            m_lookup[peekBits(m_data, m_windowBytes, m_pos) & ((1u << kLookupBits) - 1)];
        if (entry.kind == kLeaf && m_pos + entry.length <= m_dataBits) {
            m_pos += entry.length;
            return uchar(entry.value);
        }
        int node = 0;
        if (entry.kind == kInner && m_pos + kLookupBits <= m_dataBits) {
            node = entry.value;
            m_pos += kLookupBits;
        }
        while (m_tree.symbol[node] < 0) {
            if (m_pos >= m_dataBits)
                throw corrupt("the data ends before all bytes were decoded");
            const int bit = (m_data[m_pos >> 3] >> (m_pos & 7)) & 1;
            ++m_pos;
            node = m_tree.child[bit][node];
            if (node < 0)
                throw corrupt("a code leads to no symbol");
        }
        return uchar(m_tree.symbol[node]);
    }

    // Reads into the window from `offset` on until it is full or the source
    // ends; returns the bytes read.
    qsizetype fill(qsizetype offset) {
        qsizetype filled = offset;
        while (filled < qsizetype(m_window.size())) {
            const qsizetype got = m_source->read(reinterpret_cast<char*>(m_window.data()) + filled,
                                                 qsizetype(m_window.size()) - filled);
            if (got == 0)
                break;
            filled += got;
        }
        return filled - offset;
    }

    // Drops the bytes already decoded and reads on; positions are relative to
    // the window's first byte.  A source that ends early shortens the data.
    void moveWindow() {
        const qint64 keepFrom = qint64(m_pos >> 3);
        const qint64 kept = m_windowBytes - keepFrom;
        std::memmove(m_window.data(), m_data + keepFrom, size_t(kept));
        m_data = m_window.data();
        const qint64 read = fill(kept);
        m_windowBytes = kept + read;
        const quint64 shift = quint64(keepFrom) * 8;
        m_pos -= shift;
        m_markBit -= shift;
        m_dataBytes -= keepFrom;
        if (m_windowBytes < m_dataBytes && read == 0)
            m_dataBytes = m_windowBytes;
        m_dataBits = quint64(m_dataBytes) * 8;
    }

    void raisePassedMarks() {
        if (m_pos < m_markBit)
            return;
        // The byte in which the last code ends raises nothing: decoding stops there.
        while (m_markBit < m_pos || (m_markBit == m_pos && m_produced < m_length)) {
            m_gate.raise(m_mark * 89, quint64(m_size));
            m_mark += 10000;
            m_markBit += 80000;
        }
    }

    // Bytes kept ahead of the position: a long code and one data word.
    static constexpr qint64 kMargin = 64;

    const uchar* m_in = nullptr;
    qint64 m_size;
    qint64 m_inMemory = 0; // bytes from m_in on that are at hand
    huffman::ByteSource* m_source = nullptr;
    std::vector<uchar> m_window;
    ProgressGate m_gate;
    bool m_stored = false;
    uchar m_checksum = 0;
    qint32 m_length = 0;
    qsizetype m_dataStart = 0;
    const uchar* m_data = nullptr;
    qint64 m_dataBytes = 0;   // from the window's start to the end of the data
    qint64 m_windowBytes = 0; // from the window's start to its end
    quint64 m_dataBits = 0;
    DecodeTree m_tree;
    std::array<LookupEntry, 1 << kLookupBits> m_lookup{};
    std::vector<quint32> m_multi;
    std::vector<uchar> m_laneOut; // the output of every lane but the first
    int m_shortestCode = 255;     // in bits
    int m_laneFailures = 0;
    int m_laneSuccesses = 0;
    bool m_byteForByte = false;
    std::array<uchar, 256> m_byteMap{};
    quint64 m_pos = 0; // bit position in the data
    quint64 m_mark = 0;
    quint64 m_markBit = 0;
    qint32 m_produced = 0;
    qint32 m_doneBefore = 0;
};

void refuseTooLarge(qint64 size) {
    if (size > INT_MAX)
        throw HuffmanError::tooLarge(QStringLiteral("clsHuffman.EncodeByte()"));
}

HuffmanError changedWhileRead() {
    return HuffmanError(HuffmanError::Kind::File, HuffmanError::FileAccessError,
                        QStringLiteral("clsHuffman.EncodeFile()"),
                        QStringLiteral("The file changed while it was being read"));
}

} // namespace

namespace huffman {

// Codes data that is all in memory straight from where it lies.
void encodeWhole(QByteArrayView input, ByteSink& out, const ProgressFn& progress) {
    const auto* data = reinterpret_cast<const uchar*>(input.data());
    Encoding encoding(input.size(), progress);
    if (!input.isEmpty()) {
        encoding.count(data, input.size());
        encoding.plan();
    }
    if (input.isEmpty() || encoding.stored()) {
        out.write(kStoredId, 4);
        if (!input.isEmpty())
            out.write(input.data(), input.size());
        return;
    }
    SinkOutput output(out);
    encoding.start(output, output.begin());
    encoding.code(data, input.size());
    encoding.finish();
}

QByteArray encode(QByteArrayView input, const ProgressFn& progress) {
    refuseTooLarge(input.size());
    if (input.isEmpty())
        return storedForm(input);
    const auto* data = reinterpret_cast<const uchar*>(input.data());
    Encoding encoding(input.size(), progress);
    encoding.count(data, input.size());
    encoding.plan();
    if (encoding.stored())
        return storedForm(input);
    // The writer stores eight bytes at a time: room for them past the end.
    QByteArray result(encoding.compressedSize() + 8, Qt::Uninitialized);
    ArrayOutput output;
    encoding.start(output, reinterpret_cast<uchar*>(result.data()));
    encoding.code(data, input.size());
    encoding.finish();
    result.truncate(encoding.compressedSize());
    return result;
}

void encode(ByteSource& input, ByteSink& out, const ProgressFn& progress) {
    const qint64 length = input.size();
    refuseTooLarge(length);
    if (const char* bytes = input.data()) {
        encodeWhole(QByteArrayView(bytes, length), out, progress);
        return;
    }
    std::vector<uchar> piece(size_t(std::min<qint64>(length, kInputPiece)));
    const auto readAll = [&](const std::function<void(const uchar*, qsizetype)>& take) {
        input.rewind();
        for (;;) {
            // Whole pieces: the coder's steps are per piece.
            qsizetype filled = 0;
            while (filled < qsizetype(piece.size())) {
                const qsizetype got = input.read(reinterpret_cast<char*>(piece.data()) + filled,
                                                 qsizetype(piece.size()) - filled);
                if (got == 0)
                    break;
                filled += got;
            }
            if (filled == 0)
                break;
            take(piece.data(), filled);
        }
    };
    Encoding encoding(length, progress);
    if (length > 0) {
        readAll([&](const uchar* data, qsizetype size) { encoding.count(data, size); });
        encoding.plan();
    }
    if (length == 0 || encoding.stored()) {
        out.write(kStoredId, 4);
        qint64 copied = 0;
        readAll([&](const uchar* data, qsizetype size) {
            out.write(reinterpret_cast<const char*>(data), size);
            copied += size;
        });
        if (copied != length)
            throw changedWhileRead();
        return;
    }
    SinkOutput output(out);
    encoding.start(output, output.begin());
    readAll([&](const uchar* data, qsizetype size) { encoding.code(data, size); });
    encoding.finish();
}

QByteArray decode(QByteArrayView input, const ProgressFn& progress) {
    Decoding decoding(input, progress);
    if (decoding.stored())
        return input.sliced(4).toByteArray();
    QByteArray output(decoding.length(), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(output.data());
    decoding.next(out, decoding.length());
    decoding.check(xorBytes(out, 0, decoding.length()));
    return output;
}

void decode(ByteSource& input, ByteSink& sink, const ProgressFn& progress, qsizetype pieceBytes) {
    input.rewind();
    const char* bytes = input.data();
    Decoding decoding = bytes
                            ? Decoding(QByteArrayView(bytes, input.size()), progress)
                            : Decoding(input, progress, pieceBytes > 0 ? pieceBytes : kPieceBytes);
    if (decoding.stored()) {
        decoding.copyStored(sink);
        return;
    }
    std::vector<uchar> piece(size_t(std::min<qint64>(decoding.length(), kPieceBytes)));
    uchar checksum = 0;
    for (qint32 done = 0; done < decoding.length();) {
        const qint32 count = qint32(std::min<qint64>(decoding.length() - done, kPieceBytes));
        decoding.next(piece.data(), count);
        checksum ^= xorBytes(piece.data(), 0, count);
        sink.write(reinterpret_cast<const char*>(piece.data()), count);
        done += count;
    }
    decoding.check(checksum);
}

} // namespace huffman

} // namespace qm
