#include "storage/ForeignJournal.h"

#include "core/ReadFully.h"
#include "storage/FileRefusals.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace qm {

namespace {

// The write-ahead log's running checksum over 32-bit words, in the byte
// order its magic number names.
struct WalChecksum {
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    void add(const unsigned char* data, qsizetype size, bool bigEndian) {
        for (qsizetype i = 0; i + 8 <= size; i += 8) {
            const std::uint32_t x0 = bigEndian ? qFromBigEndian<std::uint32_t>(data + i)
                                               : qFromLittleEndian<std::uint32_t>(data + i);
            const std::uint32_t x1 = bigEndian ? qFromBigEndian<std::uint32_t>(data + i + 4)
                                               : qFromLittleEndian<std::uint32_t>(data + i + 4);
            s1 += x0 + s2;
            s2 += x1 + s1;
        }
    }
};

// A page the engine would copy into the database: proved by the key, and a
// page 1 naming the database's page size.
bool belongs(const FileCipher& cipher, const unsigned char* data, std::uint32_t page) {
    if (page == 0 || !cipher.proves(data, page))
        return false;
    if (page != 1)
        return true;
    const QByteArray plain = cipher.decrypt(data, 1);
    return plain.size() >= 8 && HeaderPageSize(plain) == cipher.pageSize() &&
           uchar(plain[4]) == FileCipher::kReserve;
}

QString walProblem(const QByteArray& wal, const FileCipher& cipher, const FirstPage& first) {
    constexpr qsizetype kHeader = 32;
    constexpr qsizetype kFrameHeader = 24;
    const auto* data = reinterpret_cast<const unsigned char*>(wal.constData());
    if (wal.size() < kHeader)
        return {}; // the engine finds no frame in it
    const std::uint32_t magic = qFromBigEndian<std::uint32_t>(data);
    if ((magic & ~1u) != 0x377f0682u || qFromBigEndian<std::uint32_t>(data + 4) != 3007000u)
        return {}; // no log the engine reads
    const bool bigEndian = (magic & 1u) != 0;
    WalChecksum sum;
    sum.add(data, 24, bigEndian);
    if (sum.s1 != qFromBigEndian<std::uint32_t>(data + 24) ||
        sum.s2 != qFromBigEndian<std::uint32_t>(data + 28))
        return {}; // a header the engine ignores
    const qsizetype pageSize = qFromBigEndian<std::uint32_t>(data + 8);
    if (pageSize != first.pageSize)
        return QStringLiteral("its pages are of another size");
    if (!first.writeAheadLog)
        return QStringLiteral("the database does not keep a write-ahead log");
    // The frames the engine would take: those with the header's salts and
    // an unbroken checksum, up to the last one that ends a transaction.
    for (qsizetype at = kHeader; at + kFrameHeader + pageSize <= wal.size();
         at += kFrameHeader + pageSize) {
        const unsigned char* frame = data + at;
        if (std::memcmp(frame + 8, data + 16, 8) != 0)
            break;
        sum.add(frame, 8, bigEndian);
        sum.add(frame + kFrameHeader, pageSize, bigEndian);
        if (sum.s1 != qFromBigEndian<std::uint32_t>(frame + 16) ||
            sum.s2 != qFromBigEndian<std::uint32_t>(frame + 20))
            break;
        // A frame past the last commit is never read; checking it too costs
        // nothing and refuses no log this program writes.
        if (!belongs(cipher, frame + kFrameHeader, qFromBigEndian<std::uint32_t>(frame)))
            return QStringLiteral("its pages are not this database's");
    }
    return {};
}

QString rollbackJournalProblem(const QByteArray& journal, const FileCipher& cipher) {
    static const unsigned char kMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    const auto* data = reinterpret_cast<const unsigned char*>(journal.constData());
    if (journal.size() < 28 || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return {}; // nothing the engine plays back
    const qsizetype sector = qFromBigEndian<std::uint32_t>(data + 20);
    const qsizetype pageSize = qFromBigEndian<std::uint32_t>(data + 24);
    if (pageSize != cipher.pageSize())
        return QStringLiteral("its pages are of another size");
    if (sector < 28 || sector > 0x10000)
        return {};
    // Segment after segment (a transaction that spills its cache starts a new
    // one), each at a sector boundary behind a header of its own, until a
    // header the engine does not take.  A segment's records, as many as its
    // header counts (all up to the end for 0xffffffff): the page number, the
    // page, a checksum.
    qsizetype header = 0;
    while (header + 28 <= journal.size() &&
           std::memcmp(data + header, kMagic, sizeof kMagic) == 0) {
        const std::uint32_t records = qFromBigEndian<std::uint32_t>(data + header + 8);
        qsizetype at = header + sector;
        for (std::uint32_t n = 0; n < records && at + 8 + pageSize <= journal.size();
             ++n, at += 8 + pageSize) {
            const std::uint32_t page = qFromBigEndian<std::uint32_t>(data + at);
            if (!belongs(cipher, data + at + 4, page))
                return QStringLiteral("its pages are not this database's");
        }
        if (records == 0xffffffffu)
            break;
        header = (at + sector - 1) / sector * sector;
    }
    return {};
}

QByteArray readJournal(const QString& path) {
    if (!QFile::exists(path))
        return {};
    ReadOnlyFile file(path);
    if (!file.isOpen())
        ThrowUnreadable(path, file);
    const qint64 size = file.size();
    if (size < 0)
        ThrowUnreadable(path, file.error());
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), size, 0);
    if (got < 0)
        ThrowUnreadable(path, file.error());
    bytes.truncate(qsizetype(got));
    return bytes;
}

} // namespace

QString ForeignJournalProblem(const QString& database, const FirstPage& first) {
    if (!first.cipher)
        return {};
    QString problem =
        walProblem(readJournal(database + QLatin1String("-wal")), *first.cipher, first);
    if (problem.isEmpty())
        problem = rollbackJournalProblem(readJournal(database + QLatin1String("-journal")),
                                         *first.cipher);
    return problem;
}

} // namespace qm
