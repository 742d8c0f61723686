// The backup compressor against huff0 (zstd's Huffman coder) and against a
// plain file copy, on the same bytes in one run:
//   1. in memory, on generated database-like text: encode against huff0's
//      four-stream encoder, decode against its four-stream decoder (medians of
//      alternating runs for both, each side writing into an output buffer it reuses;
//      zlib's figures printed beside), and the cost of a progress callback;
//   2. end to end, on a generated school database of more than 50 MB: the
//      backup and the checked restore against copying the file as `cp` does
//      (copy_file_range, then fsync), medians of runs in turn, and the peak
//      memory of each.
// It prints every figure and whether each goal is met, and exits 1 when one
// is missed.
#include "BenchSupport.h"
#include "PeakMemory.h"
#include "SampleSchool.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "setup/HuffmanCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <random>
#include <vector>
#include <zlib.h>

using namespace qm;

// zstd's Huffman coder (huff0), from the static library: the compressor of
// four streams and the decoder that picks its faster table kind itself.  The
// trailing integers take 0 and 1 (BMI2) in both of the library's argument lists.
extern "C" {
// These prototypes are not taken from a header. They must match the linked library exactly,
// because the C linkage checks no argument types.
size_t HUF_compress4X_repeat(void* dst, size_t dstSize, const void* src, size_t srcSize,
                             unsigned maxSymbolValue, unsigned tableLog, void* workSpace,
                             size_t workSpaceSize, void* table, int* repeat, int preferRepeat,
                             int bmi2, unsigned suspectUncompressible);
size_t HUF_decompress4X_hufOnly_wksp(quint32* dTable, void* dst, size_t dstSize, const void* src,
                                     size_t srcSize, void* workSpace, size_t workSpaceSize,
                                     int bmi2);
}

namespace {

// 60,000,000 bytes of text. In 128 KB blocks that is 457 full blocks plus one of 100,096 bytes.
constexpr qsizetype kTextBytes = 60 * 1000 * 1000;
// The smallest generated database that counts as a real end-to-end test. A smaller one is reported
// as a missed goal.
constexpr qint64 kDatabaseBytes = 50 * 1000 * 1000;
// Alternating loops run 2 * 3 + 1 = 7 times each, so their median is the fourth fastest. `bestOf`
// calls take the best of 3.
constexpr int kRepeats = 3;
// The backup, the restore and their copy, each a median of this many runs in turn.
constexpr int kEndToEndRuns = 5;
// The minimum of 9 runs is kept for each of the four progress cases.
constexpr int kProgressRepeats = 9;

using bench::bestOf;
using bench::secondsOf;

// Decimal megabytes. Example: 60,000,000 bytes in 0.5 s gives 120 MB/s.
double mbPerSecond(qint64 bytes, double seconds) {
    return double(bytes) / 1e6 / seconds;
}

// Counts missed goals and stopped runs across both parts. `main` turns it into the exit code.
int failures = 0;

// A goal line is printed whether met or not. Only a miss adds to `failures`.
void verdict(const char* goal, bool met, const QString& detail) {
    if (!met)
        ++failures;
    std::printf("  GOAL %-44s %s  (%s)\n", goal, met ? "MET   " : "MISSED", qPrintable(detail));
}

// CSV rows of a school's records: names, numbers, dates and amounts, from a
// fixed seed so every run compresses the same bytes.
QByteArray databaseLikeText(qsizetype size) {
    // The seed is fixed so the text can be generated again.
    static const char* const first[] = {"Ahmed", "Fatima", "Usman",  "Ayesha", "Bilal",  "Zainab",
                                        "Hamza", "Maryam", "Ali",    "Sana",   "Imran",  "Hira",
                                        "Omar",  "Amna",   "Faisal", "Nadia",  "Kamran", "Rabia"};
    static const char* const last[] = {"Khan", "Ahmed",    "Malik", "Hussain",  "Qureshi", "Sheikh",
                                       "Butt", "Chaudhry", "Raza",  "Siddiqui", "Mirza",   "Iqbal"};
    static const char* const classes[] = {"Nursery", "Prep", "One",   "Two",   "Three", "Four",
                                          "Five",    "Six",  "Seven", "Eight", "Nine",  "Ten"};
    static const char* const towns[] = {"Model Town", "Gulberg",    "Cantt",      "Township",
                                        "Johar Town", "Iqbal Town", "Garden Town"};
    std::mt19937_64 random(20240611);
    // `list` binds to an array reference, so the sizeof ratio is its element count, e.g. 18 first
    // names.
    const auto pick = [&](auto& list) { return list[random() % (sizeof(list) / sizeof(list[0]))]; };
    QByteArray text;
    // Rows are appended until the size is reached, so at most one row overshoots. The 512 extra
    // bytes match the row buffer, and the truncate then cuts the text to exactly `size`, usually
    // through the last row.
    text.reserve(size + 512);
    text.append("vno,name,fname,class,birth_date,admission_date,annual_fee,tuition_fee,mobile,"
                "address\r\n");
    char row[512];
    for (qint64 vno = 1; text.size() < size; ++vno) {
        const int length = std::snprintf(
            row, sizeof row,
            "%lld,%s %s,%s %s,%s,%04d-%02d-%02d,%04d-%02d-%02d,%d.00,%d.%02d,03%02d-%07d,"
            "House %d Street %d %s Lahore\r\n",
            static_cast<long long>(vno), pick(first), pick(last), pick(first), pick(last),
            pick(classes), int(1995 + random() % 20), int(1 + random() % 12),
            int(1 + random() % 28), int(2005 + random() % 20), int(1 + random() % 12),
            int(1 + random() % 28), int(1000 + 500 * (random() % 10)), int(500 + random() % 4500),
            int(random() % 100), int(random() % 50), int(random() % 10000000),
            int(1 + random() % 500), int(1 + random() % 40), pick(towns));
        // `length` excludes the terminating NUL, so only the row's characters are appended.
        text.append(row, length);
    }
    text.truncate(size);
    return text;
}

// The `exact` flag is true when the peak could be reset before the work, so `peak` belongs to this
// operation and not to the whole process.
struct Memory {
    qint64 before = 0; // resident bytes when the operation started
    qint64 peak = 0;   // peak resident bytes during it
    bool exact = false;
};

// `restartPeak` is called first so that the peak read afterwards starts from this work. `before`
// is read just ahead of the work so the caller can subtract it.
Memory measurePeak(const std::function<void()>& work) {
    Memory memory;
    memory.exact = bench::restartPeak();
    memory.before = bench::residentBytes();
    work();
    memory.peak = bench::peakResidentBytes();
    return memory;
}

// The baseline: the file's bytes into a new file as `cp` copies them, synced.
void copyFile(const QString& from, const QString& to) {
    bench::copyLikeCp(from, to);
}

// Collects a result into a buffer kept from run to run, as zlib's side
// writes into its own.
class ReusedBuffer : public huffman::ByteSink {
public:
    void write(const char* data, qsizetype size) override {
        if (m_used + size > m_bytes.size())
            m_bytes.resize(m_used + size);
        std::memcpy(m_bytes.data() + m_used, data, size_t(size));
        m_used += size;
    }
    void restart() { m_used = 0; }
    QByteArrayView bytes() const { return QByteArrayView(m_bytes.constData(), m_used); }

private:
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// huff0 codes blocks of at most 128 KB, each with its own table.
constexpr qsizetype kHuff0Block = 128 * 1024;

// Example: huff0 returns an error code e as size_t(-e), so with a small code every failure lands
// above size_t(-128).
bool huff0Failed(size_t result) {
    return result > size_t(-128); // its errors are small negative numbers
}

struct Huff0Block {
    qsizetype offset = 0;
    qsizetype size = 0;
    QByteArray coded; // empty: stored as it is
};

// The output buffer is twice a block, i.e. 256 KB. `repeat` is 0 and `preferRepeat` is 0, so each
// block builds its own table with at most 256 symbols and a table log of 11. A result of 0 or 1
// leaves `coded` empty, and the decoder copies that block straight from the text. The work space,
// the table, the output buffer and every block's copy are allocated inside the call, so their cost
// is part of huff0's timing.
std::vector<Huff0Block> huff0Encode(const QByteArray& text) {
    std::vector<Huff0Block> blocks;
    std::vector<quint64> workSpace(8192);
    std::vector<quint64> table(1024);
    QByteArray out(kHuff0Block * 2, Qt::Uninitialized);
    for (qsizetype at = 0; at < text.size(); at += kHuff0Block) {
        Huff0Block block;
        block.offset = at;
        block.size = std::min(kHuff0Block, text.size() - at);
        int repeat = 0;
        const size_t coded = HUF_compress4X_repeat(
            out.data(), size_t(out.size()), text.constData() + at, size_t(block.size), 255, 11,
            workSpace.data(), workSpace.size() * sizeof(quint64), table.data(), &repeat, 0, 1, 0);
        if (huff0Failed(coded))
            throw std::runtime_error("huff0 could not code a block");
        if (coded > 1)
            block.coded = out.left(qsizetype(coded));
        blocks.push_back(block);
    }
    return blocks;
}

void huff0Decode(const std::vector<Huff0Block>& blocks, const QByteArray& text, char* out) {
    // Static, so the tables are allocated once and reused on every decode run.
    static std::vector<quint32> dTable(1 + 4096);
    static std::vector<quint64> workSpace(8192);
    // Each block is decoded into its own offset, so blocks fill the output in any order. Any
    // result other than the block's size counts as failure.
    for (const Huff0Block& block : blocks) {
        if (block.coded.isEmpty()) {
            std::memcpy(out + block.offset, text.constData() + block.offset, size_t(block.size));
            continue;
        }
        dTable[0] = 12 * 0x01000001u; // the largest table this decoder may build
        const size_t done = HUF_decompress4X_hufOnly_wksp(
            dTable.data(), out + block.offset, size_t(block.size), block.coded.constData(),
            size_t(block.coded.size()), workSpace.data(), workSpace.size() * sizeof(quint64), 1);
        if (huff0Failed(done) || done != size_t(block.size))
            throw std::runtime_error("huff0 could not decode a block");
    }
}

void inMemory() {
    std::printf("== In memory: %lld bytes of generated CSV rows\n",
                static_cast<long long>(kTextBytes));
    const QByteArray text = databaseLikeText(kTextBytes);
    const qint64 size = text.size();

    // Both buffers are kept for the whole function. Repeated encode and decode runs then write
    // into memory that already exists, as huff0's side does.
    ReusedBuffer encodedBuffer;
    ReusedBuffer decodedBuffer;
    // Medians of alternating runs: both encoders on the same text, same conditions.
    std::vector<Huff0Block> huff0Blocks;
    std::vector<double> oursEncodes, huff0Encodes;
    // Our encoder and huff0's alternate within each run, so any drift in the machine's speed falls
    // on both.
    for (int i = 0; i < 2 * kRepeats + 1; ++i) {
        oursEncodes.push_back(secondsOf([&] {
            encodedBuffer.restart();
            huffman::ArraySource source(text);
            huffman::encode(source, encodedBuffer);
        }));
        // The blocks of the last run are kept, and later timed by huff0's decoder.
        huff0Encodes.push_back(secondsOf([&] { huff0Blocks = huff0Encode(text); }));
    }
    const double encodeSeconds = bench::medianOf(oursEncodes);
    const double huff0EncodeSeconds = bench::medianOf(huff0Encodes);
    // A copy is taken because `encodedBuffer` is overwritten by the progress runs. `encoded` is
    // then replaced by the byte-array encode below and decoded from there on.
    QByteArray encoded = encodedBuffer.bytes().toByteArray();
    const double decodeSeconds = bestOf(kRepeats, [&] {
        decodedBuffer.restart();
        huffman::ArraySource source(encoded);
        huffman::decode(source, decodedBuffer);
    });
    // The comparison covers only the used part of the reused buffer.
    const bool roundTrip = decodedBuffer.bytes() == QByteArrayView(text);
    // The byte-array calls also allocate their result, which the system
    // fills page by page on first touch.
    QByteArray decoded;
    // Assigning the new result releases the previous array, so each run also pays for allocating
    // and first touching its result.
    const double arrayEncodeSeconds = bestOf(kRepeats, [&] { encoded = huffman::encode(text); });
    const double arrayDecodeSeconds = bestOf(kRepeats, [&] { decoded = huffman::decode(encoded); });
    decoded.clear();

    QByteArray deflated(qsizetype(compressBound(uLong(size))), Qt::Uninitialized);
    uLongf deflatedSize = 0;
    const double deflateSeconds = bestOf(kRepeats, [&] {
        // `deflatedSize` is reset on every run, because `compress2` reads it as the capacity and
        // overwrites it with the compressed length.
        deflatedSize = uLongf(deflated.size());
        if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize,
                      reinterpret_cast<const Bytef*>(text.constData()), uLong(size), 1) != Z_OK)
            throw std::runtime_error("compress2 failed");
    });
    // The buffer is cut to the bytes `compress2` actually wrote, so `uncompress` and the printed
    // size see only those.
    deflated.truncate(qsizetype(deflatedSize));
    QByteArray inflated(size, Qt::Uninitialized);
    const double inflateSeconds = bestOf(kRepeats, [&] {
        // `uncompress` reads this as the capacity and writes back the length. Anything other than
        // the full text size counts as a failure.
        uLongf inflatedSize = uLongf(size);
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedSize,
                       reinterpret_cast<const Bytef*>(deflated.constData()),
                       uLong(deflated.size())) != Z_OK ||
            inflatedSize != uLongf(size))
            throw std::runtime_error("uncompress failed");
    });
    const bool zlibRoundTrip = inflated == text;
    inflated.clear();

    // Stored blocks count at their full size and coded ones at their coded size. No per-block
    // bookkeeping is added.
    qint64 huff0Size = 0;
    for (const Huff0Block& block : huff0Blocks)
        huff0Size += block.coded.isEmpty() ? block.size : block.coded.size();
    QByteArray huff0Decoded(size, Qt::Uninitialized);
    // Medians of alternating runs: both decoders on the same text, same conditions.
    std::vector<double> oursRuns, huff0Runs;
    // Our decoder and huff0's alternate within each of the seven runs, and medians are taken after
    // the loop.
    for (int i = 0; i < 2 * kRepeats + 1; ++i) {
        oursRuns.push_back(secondsOf([&] {
            decodedBuffer.restart();
            huffman::ArraySource source(encoded);
            huffman::decode(source, decodedBuffer);
        }));
        huff0Runs.push_back(
            secondsOf([&] { huff0Decode(huff0Blocks, text, huff0Decoded.data()); }));
    }
    const bool huff0RoundTrip = huff0Decoded == text;
    huff0Decoded.clear();
    const double oursDecodeMedian = bench::medianOf(oursRuns);
    const double huff0DecodeMedian = bench::medianOf(huff0Runs);

    std::printf("  our encode      %8.1f MB/s  (median %.3f s, %lld -> %lld bytes, %.1f%%)\n",
                mbPerSecond(size, encodeSeconds), encodeSeconds, static_cast<long long>(size),
                static_cast<long long>(encoded.size()),
                100.0 * double(encoded.size()) / double(size));
    std::printf("  deflate level 1 %8.1f MB/s  (%.3f s, %lld -> %lld bytes, %.1f%%)\n",
                mbPerSecond(size, deflateSeconds), deflateSeconds, static_cast<long long>(size),
                static_cast<long long>(deflated.size()),
                100.0 * double(deflated.size()) / double(size));
    std::printf("  our decode      %8.1f MB/s  (%.3f s)\n", mbPerSecond(size, decodeSeconds),
                decodeSeconds);
    std::printf("  inflate         %8.1f MB/s  (%.3f s)\n", mbPerSecond(size, inflateSeconds),
                inflateSeconds);
    std::printf(
        "  huff0 encode    %8.1f MB/s  (median %.3f s, four streams in blocks of 128 KB, -> %lld "
        "bytes, %.1f%%)\n",
        mbPerSecond(size, huff0EncodeSeconds), huff0EncodeSeconds,
        static_cast<long long>(huff0Size), 100.0 * double(huff0Size) / double(size));
    std::printf("  decode, medians of %d alternating runs: ours %.1f MB/s, huff0 (four streams) "
                "%.1f MB/s\n",
                int(oursRuns.size()), mbPerSecond(size, oursDecodeMedian),
                mbPerSecond(size, huff0DecodeMedian));
    std::printf("  byte-array calls (new result each): encode %.1f MB/s, decode %.1f MB/s\n",
                mbPerSecond(size, arrayEncodeSeconds), mbPerSecond(size, arrayDecodeSeconds));
    std::printf("  round trips: ours %s, zlib %s, huff0 %s\n", roundTrip ? "exact" : "DIFFERENT",
                zlibRoundTrip ? "exact" : "DIFFERENT", huff0RoundTrip ? "exact" : "DIFFERENT");
    std::printf("  against zlib (figures only): encode %.2fx deflate level 1, decode %.2fx "
                "inflate\n",
                deflateSeconds / encodeSeconds, inflateSeconds / decodeSeconds);
    // Both ratios are huff0's time over ours, so above 1 means ours is faster. Example: huff0 0.30
    // s against ours 0.50 s gives 0.6, which just meets the goal.
    const double encodeRatio = huff0EncodeSeconds / encodeSeconds;
    const double decodeRatio = huff0DecodeMedian / oursDecodeMedian;
    verdict("encode speed >= 0.6x huff0's encoder", encodeRatio >= 0.6,
            QStringLiteral("%1x").arg(encodeRatio, 0, 'f', 2));
    verdict("decode speed >= 0.6x huff0's 4-stream decoder", decodeRatio >= 0.6,
            QStringLiteral("%1x").arg(decodeRatio, 0, 'f', 2));
    if (!huff0RoundTrip)
        verdict("huff0 gives back the input", false, QStringLiteral("bytes differ"));
    if (!roundTrip)
        verdict("decode gives back the input", false, QStringLiteral("bytes differ"));

    // Progress bookkeeping: runs alternate so drift hits both sides alike.
    int calls = 0;
    // The callback only counts, so the measured difference is the bookkeeping around the calls.
    // The count covers every encode and decode run with progress.
    const huffman::ProgressFn noOp = [&calls](qint16) { ++calls; };
    double plainEncode = 1e300, progressEncode = 1e300;
    double plainDecode = 1e300, progressDecode = 1e300;
    for (int i = 0; i < kProgressRepeats; ++i) {
        const auto encodeWith = [&](const huffman::ProgressFn& progress) {
            encodedBuffer.restart();
            huffman::ArraySource source(text);
            huffman::encode(source, encodedBuffer, progress);
        };
        const auto decodeWith = [&](const huffman::ProgressFn& progress) {
            decodedBuffer.restart();
            huffman::ArraySource source(encoded);
            huffman::decode(source, decodedBuffer, progress);
        };
        // `{}` passes an empty ProgressFn for the plain runs. Each pair runs back to back on the
        // same text.
        plainEncode = std::min(plainEncode, secondsOf([&] { encodeWith({}); }));
        progressEncode = std::min(progressEncode, secondsOf([&] { encodeWith(noOp); }));
        plainDecode = std::min(plainDecode, secondsOf([&] { decodeWith({}); }));
        progressDecode = std::min(progressDecode, secondsOf([&] { decodeWith(noOp); }));
    }
    // Example: 1.03 s with progress against 1.00 s without gives 0.03, i.e. 3%.
    const double encodeCost = progressEncode / plainEncode - 1.0;
    const double decodeCost = progressDecode / plainDecode - 1.0;
    std::printf("  encode without / with progress: %.3f s / %.3f s (%+.1f%%)\n", plainEncode,
                progressEncode, 100.0 * encodeCost);
    std::printf("  decode without / with progress: %.3f s / %.3f s (%+.1f%%)\n", plainDecode,
                progressDecode, 100.0 * decodeCost);
    std::printf("  progress calls over all runs: %d\n", calls);
    verdict("encode progress cost <= 5%", encodeCost <= 0.05,
            QStringLiteral("%1%").arg(100.0 * encodeCost, 0, 'f', 1));
    verdict("decode progress cost <= 5%", decodeCost <= 0.05,
            QStringLiteral("%1%").arg(100.0 * decodeCost, 0, 'f', 1));
}

// Reads the whole file into memory. It is used to compare the restored database with the original
// and to read the backup's first bytes.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read a file");
    return file.readAll();
}

// Pointing ProgramFolder at the temporary folder makes the database, backup and copies all live
// there. The default SampleSchoolSize gives the students, sessions and cash-book rows that are
// printed.
void endToEnd() {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    ProgramFolder::setPath(dir.path());
    const QString database = ProgramFolder::database();
    const SampleSchoolSize school;
    const double growSeconds =
        secondsOf([&] { WriteSampleSchool(database, DatabaseKey(), school); });
    const qint64 size = QFileInfo(database).size();
    std::printf("\n== End to end: generated school database of %lld bytes (%d students with "
                "photographs, %d sessions, %d cash-book rows; made in %.1f s)\n",
                static_cast<long long>(size), school.students, school.sessions, school.cashBookRows,
                growSeconds);
    // A database smaller than expected is reported as a miss, but the run carries on.
    if (size < kDatabaseBytes)
        verdict("database of at least 50 MB", false, QStringLiteral("%1 bytes").arg(size));

    const QString backup = dir.filePath(QStringLiteral("backup.qbk"));
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    bench::RecordingMessages sink;
    // Messages go to the recording sink until the previous sink is restored after the checks.
    // `sink.last` is the message printed below.
    MessageSink* previous = Messages::setSink(&sink);
    clsHuffman codec;
    OpenDatabase();

    // Warm the page cache so neither side pays for the first read.
    copyFile(database, copy);
    const QByteArray original = fileBytes(copy);

    // In turn, medians of each: whatever else the machine does falls on all alike.
    std::vector<double> copies, backups, restores;
    Memory backupMemory, restoreMemory;
    bool restoredExact = true;
    bool restored = true;
    // The largest growth over the resident size is kept across runs. Example: 100 MB resident
    // before and a 180 MB peak give 80 MB. `before` and `exact` come from the last run.
    const auto keepPeak = [](Memory& kept, const Memory& run) {
        kept.peak = std::max(kept.peak, run.peak - run.before);
        kept.before = run.before;
        kept.exact = run.exact;
    };
    for (int i = 0; i < kEndToEndRuns; ++i) {
        copies.push_back(secondsOf([&] { copyFile(database, copy); }));
        Memory memory;
        backups.push_back(
            secondsOf([&] { memory = measurePeak([&] { codec.EncodeFile(database, backup); }); }));
        keepPeak(backupMemory, memory);

        // The main window's restore: close, decode, check, replace, reopen.
        restores.push_back(secondsOf([&] {
            // The `&& restored` keeps one failed restore from being hidden by a later success.
            memory = measurePeak([&] { restored = RestoreDatabase(codec, backup) && restored; });
        }));
        keepPeak(restoreMemory, memory);
        // The database is closed before its bytes are compared, then reopened so the next run's
        // backup and restore start as the first one did.
        CloseDatabase();
        restoredExact = restoredExact && fileBytes(database) == original;
        OpenDatabase();
    }
    const double copySeconds = bench::medianOf(copies);
    const double backupSeconds = bench::medianOf(backups);
    const double restoreSeconds = bench::medianOf(restores);
    // Closed before the timing of decoding and checking, which work on a separate file.
    CloseDatabase();

    // Where the restore's time goes.
    const QString decodedFile = dir.filePath(QStringLiteral("decoded.mdb"));
    // Decoding and checking are timed apart from the restore, as the split of its time.
    const double decodeSeconds = bestOf(kRepeats, [&] { codec.DecodeToFile(backup, decodedFile); });
    const double checkSeconds = bestOf(kRepeats, [&] {
        if (!RestoredDatabaseProblem(decodedFile, DatabaseKey()).isEmpty())
            throw std::runtime_error("the decoded database fails its checks");
    });
    Messages::setSink(previous);
    const qint64 backupSize = QFileInfo(backup).size();

    std::printf("  medians of %d runs in turn:\n", kEndToEndRuns);
    std::printf("  copy (as cp, + fsync)     %7.3f s  %8.1f MB/s\n", copySeconds,
                mbPerSecond(size, copySeconds));
    std::printf("  backup (EncodeFile)       %7.3f s  %8.1f MB/s  -> %lld bytes (%.1f%%, form "
                "%.3s)\n",
                backupSeconds, mbPerSecond(size, backupSeconds), static_cast<long long>(backupSize),
                100.0 * double(backupSize) / double(size), fileBytes(backup).left(3).constData());
    std::printf("  restore (checked, reopen) %7.3f s  %8.1f MB/s\n", restoreSeconds,
                mbPerSecond(size, restoreSeconds));
    std::printf("    of which decoding into a file %.3f s, checking the database %.3f s\n",
                decodeSeconds, checkSeconds);
    std::printf("  backup message: \"%s\"\n", qPrintable(QString(sink.last).replace(
                                                  QLatin1String("\r\n"), QLatin1String(" / "))));
    std::printf("  every restore succeeded: %s; restored main.mdb equals the original: %s\n",
                restored ? "yes" : "NO", restoredExact ? "yes" : "NO");
    std::printf("  peak memory over the resident size before (reset peak: %s):\n",
                backupMemory.exact ? "yes" : "no, process peak");
    std::printf("    backup  %lld bytes (%.2fx the file; resident before %lld)\n",
                static_cast<long long>(backupMemory.peak), double(backupMemory.peak) / double(size),
                static_cast<long long>(backupMemory.before));
    std::printf("    restore %lld bytes (%.2fx the file; resident before %lld)\n",
                static_cast<long long>(restoreMemory.peak),
                double(restoreMemory.peak) / double(size),
                static_cast<long long>(restoreMemory.before));

    // Both ratios are over the cp-like copy. Example: a 2.0 s backup against a 1.6 s copy gives
    // 1.25, which is met.
    const double backupRatio = backupSeconds / copySeconds;
    const double restoreRatio = restoreSeconds / copySeconds;
    verdict("backup time <= 1.5x copy", backupRatio <= 1.5,
            QStringLiteral("%1x").arg(backupRatio, 0, 'f', 2));
    verdict("restore time (with its check) <= 3.0x copy", restoreRatio <= 3.0,
            QStringLiteral("%1x").arg(restoreRatio, 0, 'f', 2));
    verdict("backup peak memory <= 2.5x file size", double(backupMemory.peak) <= 2.5 * double(size),
            QStringLiteral("%1x").arg(double(backupMemory.peak) / double(size), 0, 'f', 2));
    verdict("restore peak memory <= 2.5x file size",
            double(restoreMemory.peak) <= 2.5 * double(size),
            QStringLiteral("%1x").arg(double(restoreMemory.peak) / double(size), 0, 'f', 2));
    // Printed as a missed goal so that a wrong restore also makes the exit code 1.
    if (!restored || !restoredExact)
        verdict("restore gives back the database", false, QStringLiteral("it did not"));
}

} // namespace

int main(int argc, char** argv) {
    // The Qt application object exists before the runs, which use Qt files, folders and strings.
    QCoreApplication app(argc, argv);
    // A thrown error ends the remaining parts. The goals already printed keep their counts.
    try {
        inMemory();
        endToEnd();
    } catch (const HuffmanError& error) {
        std::printf("benchmark stopped: %d %s\n", error.number(), qPrintable(error.description()));
        ++failures;
    } catch (const std::exception& error) {
        std::printf("benchmark stopped: %s\n", error.what());
        ++failures;
    }
    std::printf("\n%d goal(s) missed\n", failures);
    // Exits with 0 only when no goal was missed and nothing was thrown.
    return failures == 0 ? 0 : 1;
}
