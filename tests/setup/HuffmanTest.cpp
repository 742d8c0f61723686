/*
 * Checks the compressor from several sides: exact output bytes and Progress events for small
 * inputs, round trips of uniform, skewed and text data, and piecewise encode and decode through
 * ByteSource and ByteSink, which must match the whole-array calls byte for byte and event for
 * event. It also checks refusals of damaged or shrinking input with their error kind, number,
 * source and text, and the file backup and restore of the program folder's database. Recorder
 * wraps one clsHuffman and collects its Progress values. compressedForm builds compressed data by
 * hand, showing the layout the decoder reads: "HE3\r", a checksum byte, a four-byte length with
 * the low byte first, a two-byte entry count, symbol and bit-length pairs, the packed code bits,
 * then the data. ChoppySource and Collected stand in for files.
 */
#include "setup/Huffman.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "db/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

using Events = std::vector<qint16>;

// QByteArray::fromHex skips characters that are not hex digits, so the tables below can be written
// with spaces between bytes.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// Repeats the unit until the length is reached, then cuts the last copy; for example "ab" with
// length 5 gives "ababa".
QByteArray repeated(const QByteArray& unit, qsizetype length) {
    QByteArray result;
    while (result.size() < length)
        result += unit;
    result.truncate(length);
    return result;
}

// Each byte is drawn uniformly from 0 to 255.
QByteArray uniformBytes(QRandomGenerator& random, qsizetype n) {
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out)
        c = char(random.bounded(256));
    return out;
}

// Mostly zeros with a few of every value, like a database's free pages.
QByteArray skewedBytes(QRandomGenerator& random, qsizetype n) {
    QByteArray out(n, '\0');
    for (char& c : out) {
        // About one byte in eight gets a random value, which may itself be zero; the rest stay
        // zero.
        if (random.bounded(8) == 0)
            c = char(random.bounded(256));
    }
    return out;
}

// Runs one call of the compressor, recording its Progress events.
struct Recorder {
    clsHuffman huffman;
    Events events;
    Recorder() {
        // The connection captures this, so the recorder must stay where it was built for its
        // events to be collected.
        QObject::connect(&huffman, &clsHuffman::Progress,
                         [this](qint16 value) { events.push_back(value); });
    }
    // Takes the bytes by value because EncodeByte rewrites the array in place with its compressed
    // form; the rewritten copy is returned.
    QByteArray encode(QByteArray bytes) {
        huffman.EncodeByte(bytes, qint32(bytes.size()));
        return bytes;
    }
    // Same as encode: DecodeByte replaces the copy with the decoded bytes.
    QByteArray decode(QByteArray bytes) {
        huffman.DecodeByte(bytes, qint32(bytes.size()));
        return bytes;
    }
};

// A compressed form put together by hand: the header, the table, the codes
// written as strings of '0' and '1' (first bit first) and the data bytes.
QByteArray compressedForm(quint8 checksum, qint32 length, std::vector<std::pair<int, int>> table,
                          const char* codeBits, const QByteArray& data, int entries = -1) {
    QByteArray out("HE3\r");
    out += char(checksum);
    // Writes the length low byte first; a length of 3 gives 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        out += char(quint32(length) >> (8 * i));
    // A non-negative entries value lets a case declare a count that differs from the pairs
    // actually written; -1 means the real count.
    const int n = entries >= 0 ? entries : int(table.size());
    out += char(n & 0xFF);
    out += char((n >> 8) & 0xFF);
    for (const auto& [symbol, bits] : table) {
        out += char(symbol);
        out += char(bits);
    }
    int filled = 0;
    char byte = 0;
    for (const char* bit = codeBits; *bit; ++bit) {
        // The first bit lands in the lowest position of its byte, so "011" packs to 0x06.
        if (*bit == '1')
            byte = char(byte | (1 << filled));
        if (++filled == 8) {
            out += byte;
            byte = 0;
            filled = 0;
        }
    }
    // A partly filled last byte is written with its unused high bits zero.
    if (filled > 0)
        out += byte;
    return out + data;
}

// A form digit of 3 marks coded output with the table and bits; a digit of 0 marks input stored
// after the header unchanged, which comes with no events when the input is short.
TEST(HuffmanTest, EncodesExamplesToExactBytesAndEvents) {
    const struct {
        QByteArray input;
        QByteArray expected;
        Events events;
    } cases[] = {
        {"abc", hex("48 45 33 0D 60 03 00 00 00 03 00 61 02 62 02 63 01 0D 0D"), {7, 12, 100}},
        {"aab", hex("48 45 33 0D 62 03 00 00 00 02 00 61 01 62 01 02 04"), {7, 12, 100}},
        // The lone 'c' replaces the first pick 'a', as the two picks weigh alike.
        {"aaabbbc",
         hex("48 45 33 0D 60 07 00 00 00 03 00 61 01 62 02 63 02 0E F8 03"),
         {7, 12, 100}},
        {"aaaa", hex("48 45 30 0D 61 61 61 61"), {}},
        {"", hex("48 45 30 0D"), {}},
        // A stored form still raises the counting phase.
        {QByteArray(5000, 'a'), "HE0\r" + QByteArray(5000, 'a'), {1, 3, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.left(10).toStdString());
        Recorder r;
        // Compared as spaced hex, so a failure prints readable bytes.
        EXPECT_EQ(r.encode(c.input).toHex(' '), c.expected.toHex(' '));
        EXPECT_EQ(r.events, c.events);
    }
}

// With 256 values of equal count, every code is 8 bits long and the table holds all 256 pairs in
// value order.
TEST(HuffmanTest, AllByteValuesOnceGiveEightBitCodes) {
    QByteArray input;
    for (int value = 0; value < 256; ++value)
        input += char(value);
    Recorder r;
    const QByteArray out = r.encode(input);
    ASSERT_EQ(out.size(), 1035);
    // The entry count sits at offsets 9 and 10, low byte first, so 256 reads as 00 01.
    EXPECT_EQ(out.mid(9, 2), hex("0001"));
    for (int value = 0; value < 256; ++value) {
        // Pair i starts at offset 11 + 2i: the symbol first, then its code length.
        EXPECT_EQ(quint8(out[11 + 2 * value]), value);
        EXPECT_EQ(quint8(out[12 + 2 * value]), 8);
    }
    EXPECT_EQ(out[4], char(0)); // the exclusive or of 0 to 255
}

TEST(HuffmanTest, EncodeProgressRoundsHalfToEven) {
    // Two-symbol data of these lengths codes to one bit a byte.
    const struct {
        qsizetype length;
        Events events;
    } cases[] = {
        {2800, {2, 5, 7, 12, 100}},                      // 1000 / 2800 * 7 = 2.5 gives 2
        {14080, {1, 2, 3, 4, 5, 6, 7, 11, 12, 74, 100}}, // coding at 74.5 gives 74
        {20000, {1, 2, 3, 4, 5, 6, 7, 10, 12, 56, 100}}, // checksum at 9.5 gives 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Recorder r;
        // Both symbols appear equally often, so each gets a one-bit code and the coded data is one
        // bit per input byte.
        r.encode(repeated("ab", c.length));
        EXPECT_EQ(r.events, c.events);
    }
}

TEST(HuffmanTest, DecodeProgress) {
    const struct {
        qsizetype length;
        Events events;
    } cases[] = {
        {3, {89, 100}},
        {80000, {89, 90, 92, 93, 94, 96, 97, 99, 100}}, // checksum at 94.5 gives 94
        {113792, {62, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100}}, // decoding at 62.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The short case uses "abc" so that the table has three entries.
        const QByteArray input = c.length == 3 ? QByteArray("abc") : repeated("ab", c.length);
        Recorder r;
        // The input is encoded with the free function, so the recorder sees only the decode
        // events.
        EXPECT_EQ(r.decode(huffman::encode(input)), input);
        EXPECT_EQ(r.events, c.events);
    }
}

TEST(HuffmanTest, StoredFormDecodesWithoutEvents) {
    const struct {
        QByteArray input;
        QByteArray expected;
    } cases[] = {{hex("48 45 30 0D") + "xyz", "xyz"}, {hex("48 45 30 0D"), ""}};
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_EQ(r.decode(c.input), c.expected);
        EXPECT_TRUE(r.events.empty());
    }
}

TEST(HuffmanTest, WorksOnTheFirstByteLenBytesOnly) {
    clsHuffman huffman;
    QByteArray bytes("abcXYZ");
    // Only the first 3 bytes are encoded, so the result equals the "abc" case above byte for byte.
    huffman.EncodeByte(bytes, 3);
    EXPECT_EQ(bytes, hex("48 45 33 0D 60 03 00 00 00 03 00 61 02 62 02 63 01 0D 0D"));
    bytes += "trailing";
    // 19 is the size of the compressed "abc"; the bytes appended after it must be ignored.
    huffman.DecodeByte(bytes, 19);
    EXPECT_EQ(bytes, "abc");
}

TEST(HuffmanTest, TextOperationsRoundTrip) {
    clsHuffman huffman;
    // Mixes characters above ASCII with a control character to check that the string forms keep
    // them through the round trip.
    const QString text = QStringLiteral("Caf\u00e9 caf\u00e9 \u00ff\u0001");
    const QString packed = huffman.EncodeString(text);
    EXPECT_TRUE(packed.startsWith(QStringLiteral("HE3\r")));
    EXPECT_EQ(huffman.DecodeString(packed), text);
}

TEST(HuffmanTest, RoundTripsAnyData) {
    // A fixed seed makes a failing input the same on every run.
    QRandomGenerator random(20240611);
    const auto uniform = [&](qsizetype n) { return uniformBytes(random, n); };
    const auto skewed = [&](qsizetype n) { return skewedBytes(random, n); };
    QByteArray allValues;
    for (int value = 0; value < 256; ++value)
        allValues += char(value);
    // Covers empty data, a single byte, one repeated value, every value once, uniform and skewed
    // data of several sizes, and an odd-length text of two symbols.
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray(1, 'x'),
        QByteArray(1000, '\x41'),
        allValues,
        uniform(100),
        uniform(70000),
        skewed(10),
        skewed(9999),
        skewed(250001),
        repeated("ab", 100001),
    };
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.size());
        EXPECT_EQ(huffman::decode(huffman::encode(input)), input);
    }
}

// Gives its bytes at most `chunk` at a time; after `changeAfter` rewinds the
// first byte reads differently, as a file written to between two readings.
class ChoppySource : public huffman::ByteSource {
public:
    ChoppySource(QByteArray bytes, qsizetype chunk, int changeAfter = -1, qint64 claimed = -1)
        : m_bytes(std::move(bytes)), m_chunk(chunk), m_changeAfter(changeAfter),
          m_claimed(claimed < 0 ? m_bytes.size() : claimed) {}
    // Reports the claimed size, which may be larger than the bytes held, to stand for a source
    // that ends before its stated size.
    qint64 size() const override { return m_claimed; }
    void rewind() override {
        m_at = 0;
        // The change happens on the rewind whose zero-based number equals changeAfter; with 1, the
        // first rewind leaves the data alone and the second flips bits in byte 0. The default -1
        // never matches.
        if (m_rewinds++ == m_changeAfter && !m_bytes.isEmpty())
            m_bytes[0] = char(m_bytes[0] ^ 0x5A);
    }
    qsizetype read(char* buffer, qsizetype capacity) override {
        // Gives the smallest of the caller's capacity, the chunk and what is left, so at the end
        // it returns 0.
        const qsizetype count = std::min({capacity, m_chunk, m_bytes.size() - m_at});
        std::copy_n(m_bytes.constData() + m_at, count, buffer);
        m_at += count;
        return count;
    }

private:
    QByteArray m_bytes;
    qsizetype m_chunk;
    int m_changeAfter;
    qint64 m_claimed;
    qsizetype m_at = 0;
    int m_rewinds = 0;
};

struct Collected : huffman::ByteSink {
    QByteArray bytes;
    void write(const char* data, qsizetype size) override { bytes.append(data, size); }
};

TEST(HuffmanTest, PiecewiseCallsGiveTheSameBytesAndEvents) {
    QRandomGenerator random(20261214);
    const auto uniform = [&](qsizetype n) { return uniformBytes(random, n); };
    const auto skewed = [&](qsizetype n) { return skewedBytes(random, n); };
    QByteArray lopsided; // codes up to 26 bits
    // Value v gets a count equal to the v-th Fibonacci number (1, 1, 2, 3, 5, ...), because b = a
    // + b followed by a = b - a moves the pair one step on.
    for (qint64 value = 0, a = 1, b = 1; value < 27; ++value, b = a + b, a = b - a)
        lopsided += QByteArray(a, char(value));
    struct Case {
        const char* name;
        QByteArray input;
        qsizetype chunk; // the most a read gives
    };
    // The sizes and chunks make inputs span several reads, and the text case has pieces that end
    // in the middle of a word.
    const Case cases[] = {
        {"empty", QByteArray(), 1 << 20},
        {"abc", "abc", 1},
        {"one value", QByteArray(5000, 'a'), 7},
        {"all values, eight-bit codes, several pieces", uniform(2100007), 1 << 20},
        {"skewed, several pieces", skewed(2500001), 333333},
        {"text, piece ends mid-word", repeated("vno,name,class\r\n", 1048583), 4096},
        {"long codes", lopsided, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events wholeEvents, pieceEvents;
        // The whole-array call is the reference; the choppy source and ArraySource must write the
        // same bytes, and the choppy run must raise the same events.
        const QByteArray whole =
            huffman::encode(c.input, [&](qint16 v) { wholeEvents.push_back(v); });
        ChoppySource source(c.input, c.chunk);
        Collected pieces;
        huffman::encode(source, pieces, [&](qint16 v) { pieceEvents.push_back(v); });
        EXPECT_EQ(pieces.bytes, whole);
        EXPECT_EQ(pieceEvents, wholeEvents);
        huffman::ArraySource inMemory(c.input);
        Collected fromMemory;
        huffman::encode(inMemory, fromMemory);
        EXPECT_EQ(fromMemory.bytes, whole);

        wholeEvents.clear();
        pieceEvents.clear();
        const QByteArray decoded =
            huffman::decode(whole, [&](qint16 v) { wholeEvents.push_back(v); });
        // The decode side is checked the same way, against the whole-array decode's output and
        // events.
        ChoppySource backup(whole, c.chunk);
        Collected restored;
        huffman::decode(backup, restored, [&](qint16 v) { pieceEvents.push_back(v); });
        EXPECT_EQ(decoded, c.input);
        EXPECT_EQ(restored.bytes, c.input);
        EXPECT_EQ(pieceEvents, wholeEvents);
        // The smallest window: it moves along the data many times.
        Events smallWindowEvents;
        ChoppySource again(whole, c.chunk);
        Collected smallWindow;
        // The last argument is the window passed to decode; 1 is the smallest value.
        huffman::decode(
            again, smallWindow, [&](qint16 v) { smallWindowEvents.push_back(v); }, 1);
        EXPECT_EQ(smallWindow.bytes, c.input);
        EXPECT_EQ(smallWindowEvents, wholeEvents);
        huffman::ArraySource backupInMemory(whole);
        Collected restoredFromMemory;
        huffman::decode(backupInMemory, restoredFromMemory);
        EXPECT_EQ(restoredFromMemory.bytes, c.input);
    }
}

TEST(HuffmanTest, PiecewiseCallsRefuseSourcesThatChangeOrEndEarly) {
    const QByteArray text = repeated("Fee received from 12\r\n", 300000);
    const QByteArray packed = huffman::encode(text);
    struct Case {
        const char* name;
        bool encoding;
        QByteArray bytes;
        int changeAfter;
        qint64 claimed;
        HuffmanError::Kind kind;
    };
    // Encoding reports a File error when the source changes between passes or ends before its
    // claimed size; decoding a backup that is cut short reports Corrupt.
    const Case cases[] = {
        {"changed between counting and coding", true, text, 1, -1, HuffmanError::Kind::File},
        {"shorter than its size, stored form", true, QByteArray(100, 'a'), -1, 120,
         HuffmanError::Kind::File},
        {"shorter than its size", true, text, -1, text.size() + 1, HuffmanError::Kind::File},
        {"backup shorter than its size", false, packed.left(packed.size() / 2), -1, packed.size(),
         HuffmanError::Kind::Corrupt},
        {"backup ends inside its codes", false, packed.left(40), -1, packed.size(),
         HuffmanError::Kind::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChoppySource source(c.bytes, 65536, c.changeAfter, c.claimed);
        Collected out;
        try {
            if (c.encoding)
                huffman::encode(source, out);
            else
                huffman::decode(source, out);
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const HuffmanError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

TEST(HuffmanTest, RoundTripsCodesLongerThanThirtyTwoBits) {
    // Fibonacci counts make a fully lopsided tree: 34 values, codes up to 33 bits.
    QByteArray input;
    qint64 a = 1;
    qint64 b = 1;
    for (int value = 0; value < 34; ++value) {
        // With 34 values the counts reach the 34th Fibonacci number, making the longest code 33
        // bits.
        input += QByteArray(a, char(value));
        const qint64 next = a + b;
        a = b;
        b = next;
    }
    const QByteArray packed = huffman::encode(input);
    int longest = 0;
    // Reads the entry count at offsets 9 and 10, then each code length at offset 12 + 2i.
    const int entries = quint8(packed[9]) | (quint8(packed[10]) << 8);
    for (int entry = 0; entry < entries; ++entry)
        longest = std::max(longest, int(quint8(packed[12 + 2 * entry])));
    EXPECT_EQ(longest, 33);
    EXPECT_EQ(huffman::decode(packed), input);
}

TEST(HuffmanTest, DecodesLongCodesBuiltByHand) {
    // 'a' is 0 and 'b' forty 1 bits: data "aba" is 0, forty 1s, 0.
    QByteArray data(6, '\xFF');
    data[0] = char(0xFE);
    data[5] = char(0x01);
    data += '\0';
    // The checksum is the exclusive or of the decoded bytes 'a', 'b' and 'a'.
    const QByteArray form = compressedForm('a' ^ 'b' ^ 'a', 3, {{'a', 1}, {'b', 40}},
                                           "01111111111111111111111111111111111111111", data);
    EXPECT_EQ(huffman::decode(form), "aba");
}

struct Damaged {
    const char* name;
    QByteArray bytes;
    HuffmanError::Kind kind;
    const char* source;
    const char* description;
};

std::vector<Damaged> damagedCases() {
    using K = HuffmanError::Kind;
    const QByteArray abc = hex("48 45 33 0D 60 03 00 00 00 03 00 61 02 62 02 63 01 0D 0D");
    // Copies the "abc" form and overwrites bytes at an offset: 0 to 3 for the identification, 4
    // for the checksum, 5 to 8 for the length, 9 and 10 for the entry count, and pairs from 11 on.
    const auto with = [&](int at, const char* bytes) {
        QByteArray out = abc;
        const QByteArray patch = hex(bytes);
        out.replace(at, patch.size(), patch);
        return out;
    };
    const char* unknown = "The data either was not compressed with HE3 or is corrupt "
                          "(identification string not found)";
    const char* tree = "The data is corrupt (the codes do not form a code tree)";
    const char* table = "The data is corrupt (the code table is not valid)";
    const char* length = "The data is corrupt (the uncompressed length is not valid)";
    // "codes past the end" sets the code length of 'c' at offset 16 to 255; in "data ends early"
    // the length 8 passes the header check, but the data runs out before 8 bytes are decoded.
    return {
        {"other form digit", with(2, "35"), K::NotIdentified, "HuffmanDecode()", unknown},
        {"not H", with(0, "58"), K::NotIdentified, "HuffmanDecode()", unknown},
        {"not E", with(1, "58"), K::NotIdentified, "HuffmanDecode()", unknown},
        {"no carriage return", with(3, "0A"), K::NotIdentified, "HuffmanDecode()", unknown},
        {"three bytes", "HE0", K::NotIdentified, "HuffmanDecode()", unknown},
        {"empty", "", K::NotIdentified, "HuffmanDecode()", unknown},
        {"checksum", with(4, "61"), K::ChecksumMismatch, "clsHuffman.Decode()",
         "The data might be corrupted (checksum did not match expected value)"},
        {"short header", abc.left(10), K::Corrupt, "clsHuffman.Decode()",
         "The data is corrupt (the header is incomplete)"},
        {"length 0", with(5, "00000000"), K::Corrupt, "clsHuffman.Decode()", length},
        {"negative length", with(5, "FFFFFFFF"), K::Corrupt, "clsHuffman.Decode()", length},
        {"length past what the data can hold", with(5, "09000000"), K::Corrupt,
         "clsHuffman.Decode()", length},
        {"huge length", with(5, "FFFFFF7F"), K::Corrupt, "clsHuffman.Decode()", length},
        {"one entry", with(9, "0100"), K::Corrupt, "clsHuffman.Decode()", table},
        {"257 entries", with(9, "0101"), K::Corrupt, "clsHuffman.Decode()", table},
        {"negative entries", with(9, "FFFF"), K::Corrupt, "clsHuffman.Decode()", table},
        {"table past the end", with(9, "0800"), K::Corrupt, "clsHuffman.Decode()", table},
        {"code length 0", with(12, "00"), K::Corrupt, "clsHuffman.Decode()", table},
        {"symbols out of order", with(11, "6202610263"), K::Corrupt, "clsHuffman.Decode()", table},
        {"symbol twice", with(11, "6102610263"), K::Corrupt, "clsHuffman.Decode()", table},
        {"codes past the end", with(16, "FF"), K::Corrupt, "clsHuffman.Decode()",
         "The data is corrupt (the codes run past the end of the data)"},
        {"data ends early", with(5, "08"), K::Corrupt, "clsHuffman.Decode()",
         "The data is corrupt (the data ends before all bytes were decoded)"},
        {"missing child", compressedForm(0, 1, {{'a', 2}, {'b', 2}}, "1011", hex("00")), K::Corrupt,
         "clsHuffman.Decode()", "The data is corrupt (a code leads to no symbol)"},
        {"code through another code", compressedForm(0, 1, {{'a', 1}, {'b', 2}}, "001", hex("00")),
         K::Corrupt, "clsHuffman.Decode()", tree},
        {"same code twice", compressedForm(0, 1, {{'a', 1}, {'b', 1}}, "00", hex("00")), K::Corrupt,
         "clsHuffman.Decode()", tree},
        {"code ending inside another", compressedForm(0, 1, {{'a', 2}, {'b', 1}}, "000", hex("00")),
         K::Corrupt, "clsHuffman.Decode()", tree},
        {"more than 512 nodes",
         compressedForm(
             0, 1, {{'a', 255}, {'b', 255}, {'c', 255}},
             (std::string(255, '0') + '1' + std::string(254, '0') + '1' + std::string(254, '1'))
                 .c_str(),
             hex("00")),
         K::Corrupt, "clsHuffman.Decode()", tree},
    };
}

// Every error kind carries the same number, and a failed DecodeByte leaves the caller's array
// exactly as it was.
TEST(HuffmanTest, RefusesDamagedDataAndKeepsTheArray) {
    for (const Damaged& c : damagedCases()) {
        SCOPED_TRACE(c.name);
        Recorder r;
        QByteArray bytes = c.bytes;
        try {
            r.huffman.DecodeByte(bytes, qint32(bytes.size()));
            ADD_FAILURE() << "decoded";
        } catch (const HuffmanError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.number(), -2147221504);
            EXPECT_EQ(error.source(), QLatin1String(c.source));
            EXPECT_EQ(error.description(), QLatin1String(c.description));
        }
        EXPECT_EQ(bytes, c.bytes);
    }
}

// A restore from any damaged backup must leave the database file as it was and leave no
// destination file behind.
TEST(HuffmanTest, DamagedBackupLeavesTheDatabaseAlone) {
    test::TempProgramFolder folder(false);
    const QByteArray database = readFile(ProgramFolder::database());
    ASSERT_FALSE(database.isEmpty());
    const QString backup = folder.file(QStringLiteral("damaged.qbk"));
    const QString dest = folder.file(QStringLiteral("Main_bk.mdb"));
    for (const Damaged& c : damagedCases()) {
        SCOPED_TRACE(c.name);
        writeFile(backup, c.bytes);
        clsHuffman huffman;
        EXPECT_THROW(huffman.DecodeFile(backup, dest), HuffmanError);
        EXPECT_EQ(readFile(ProgramFolder::database()), database);
        EXPECT_FALSE(QFile::exists(dest));
    }
    // Two files remain at the end, so no failed restore leaves a partial or temporary file in the
    // folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(HuffmanTest, BacksUpAndRestoresTheDatabase) {
    test::TempProgramFolder folder(false);
    const QString database = ProgramFolder::database();
    const QByteArray original = readFile(database);
    const QString backup = folder.file(QStringLiteral("Backup1-6-2024.qbk"));
    test::messages().clear();

    clsHuffman huffman;
    Events events;
    QObject::connect(&huffman, &clsHuffman::Progress,
                     [&](qint16 value) { events.push_back(value); });
    // EncodeFile reports success with one information message, and the backup equals the in-memory
    // encoding of the database.
    huffman.EncodeFile(database, backup);
    ASSERT_EQ(test::messages().shown().size(), 1);
    const MessageRequest& shown = test::messages().shown().front();
    EXPECT_EQ(shown.text, QStringLiteral("Your database is now Backed up and saved.\r\n"
                                         "Remember to Back your database everyday"));
    EXPECT_EQ(shown.icon, MessageIcon::Information);
    EXPECT_EQ(shown.title, QLatin1String(Messages::kAppTitle));
    const QByteArray packed = readFile(backup);
    EXPECT_EQ(packed, huffman::encode(original));
    ASSERT_FALSE(events.empty());

    // A restore replaces whatever the database holds now, and a stale journal
    // beside it must not be played back into the restored file.
    writeFile(database, "changed since the backup");
    writeFile(database + QStringLiteral("-journal"), "stale");
    const QString dest = folder.file(QStringLiteral("Main_bk.mdb"));
    // A leftover file at the destination must not stop the restore; after it, the destination no
    // longer exists.
    writeFile(dest, "left over");
    huffman.DecodeFile(backup, dest);
    EXPECT_EQ(readFile(database), original);
    EXPECT_FALSE(QFile::exists(dest));
    EXPECT_FALSE(QFile::exists(database + QStringLiteral("-journal")));
    test::messages().clear();
}

TEST(HuffmanTest, BackupFailuresShowTheErrorAndWriteNothing) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("main.mdb"));
    writeFile(source, "abc");
    const QString existing = dir.filePath(QStringLiteral("old.qbk"));
    writeFile(existing, "earlier backup");
    const struct {
        QString source;
        QString dest;
        const char* text;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.mdb")), existing,
         "-2147221504\r\nSource file does not exist"},
        {dir.path(), existing, "-2147221504\r\nSource file does not exist"}, // a folder
        {source, dir.filePath(QStringLiteral("no/such/folder/b.qbk")), "76\r\nPath not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::messages().clear();
        // EncodeFile reports these failures as a message with the number and text, not by
        // throwing, and the earlier backup must stay unchanged.
        clsHuffman().EncodeFile(c.source, c.dest);
        ASSERT_EQ(test::messages().shown().size(), 1);
        EXPECT_EQ(test::messages().shown().front().text, QLatin1String(c.text));
        EXPECT_EQ(test::messages().shown().front().icon, MessageIcon::None);
        EXPECT_EQ(readFile(existing), "earlier backup");
    }
    // Only the source and the earlier backup remain, so no failed backup wrote a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    test::messages().clear();
}

TEST(HuffmanTest, RestoreFromMissingFileFails) {
    test::TempProgramFolder folder(false);
    try {
        // DecodeFile, unlike EncodeFile, throws when the backup is missing.
        clsHuffman().DecodeFile(folder.file(QStringLiteral("none.qbk")),
                                folder.file(QStringLiteral("Main_bk.mdb")));
        ADD_FAILURE() << "restored";
    } catch (const HuffmanError& error) {
        EXPECT_EQ(error.number(), -2147221504);
        EXPECT_EQ(error.source(), QStringLiteral("clsHuffman.DecodeFile()"));
        EXPECT_EQ(error.description(), QStringLiteral("Source file does not exist"));
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Bytes drawn at random with the given weights, in random order.
QByteArray weightedBytes(QRandomGenerator& random, const std::vector<quint32>& weights,
                         qsizetype n) {
    std::vector<quint64> upTo;
    quint64 total = 0;
    for (quint32 weight : weights)
        upTo.push_back(total += weight);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out) {
        const quint64 pick = random.bounded(quint64(total));
        c = char(std::upper_bound(upTo.begin(), upTo.end(), pick) - upTo.begin());
    }
    return out;
}

} // namespace

TEST(HuffmanTest, DecodesEveryShapeOfCodeWholeAndInPieces) {
    QRandomGenerator random(20261215);
    std::vector<quint32> fibonacci; // codes up to 26 bits, mixed among short ones
    // Each weight is inserted at the front, so value 0 gets the largest Fibonacci weight and the
    // last value gets 1.
    for (quint32 a = 1, b = 1; fibonacci.size() < 27; b = a + b, a = b - a)
        fibonacci.insert(fibonacci.begin(), a);
    std::vector<quint32> nearlyEven(256, 100); // codes of 7 to 9 bits
    // Values 0 to 39 weigh 260 and the rest 100, which the declaration's comment says gives codes
    // of 7 to 9 bits.
    for (int value = 0; value < 40; ++value)
        nearlyEven[size_t(value)] = 260;
    QByteArray text;
    static const char* const words[] = {"Ahmed,",        "Khan,",      "2024-03-01,",
                                        "1500.00,",      "Nine\r\n",   "House 12 Street 4,",
                                        "0300-1234567,", "Model Town,"};
    // Joins the eight words at random until the text holds at least 700000 bytes.
    while (text.size() < 700000)
        text += words[random.bounded(8)];
    struct Case {
        const char* name;
        QByteArray input;
    };
    const Case cases[] = {
        {"text", text},
        {"two values, one-bit codes", weightedBytes(random, {1, 1}, 400000)},
        {"one value nearly always", weightedBytes(random, {1000, 1, 1, 1}, 400000)},
        {"nearly even, slow to fall into step", weightedBytes(random, nearlyEven, 600000)},
        {"long codes mixed in", weightedBytes(random, fibonacci, 500000)},
        {"mostly zeros", skewedBytes(random, 500000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = huffman::encode(c.input);
        ASSERT_EQ(packed.left(3), QByteArray("HE3"));
        EXPECT_EQ(huffman::decode(packed), c.input);
        // Decodes once more through a source giving 5000 bytes per read, with window 16384 and
        // with window 0.
        for (const qsizetype window : {qsizetype(16384), qsizetype(0)}) {
            SCOPED_TRACE(window);
            ChoppySource source(packed, 5000);
            Collected out;
            huffman::decode(source, out, {}, window);
            EXPECT_EQ(out.bytes, c.input);
        }
    }
}

TEST(HuffmanTest, DamageInsideALongStretchIsRefusedOrKeepsTheLength) {
    QRandomGenerator random(7);
    QByteArray text;
    while (text.size() < 300000)
        text += QByteArray::number(random.bounded(100000)) + ",Name " +
                QByteArray::number(random.bounded(50)) + "\r\n";
    const QByteArray packed = huffman::encode(text);
    // Flipped bits anywhere in the data: either the damage is found or the
    // decoded bytes keep their length; nothing is read outside the data.
    for (const qsizetype at :
         {qsizetype(2000), packed.size() / 3, packed.size() / 2, packed.size() - 100}) {
        SCOPED_TRACE(at);
        QByteArray damaged = packed;
        // Exclusive or with 0x5A changes four bits of one byte at each chosen offset, from near
        // the start to 100 bytes before the end.
        damaged[at] = char(damaged[at] ^ 0x5A);
        try {
            EXPECT_EQ(huffman::decode(damaged).size(), text.size());
        } catch (const HuffmanError& error) {
            // When the damage is found, the error must be a checksum mismatch or a corrupt-data
            // error.
            EXPECT_EQ(error.kind() == HuffmanError::Kind::ChecksumMismatch ||
                          error.kind() == HuffmanError::Kind::Corrupt,
                      true);
        }
    }
}

} // namespace qm
