#include "storage/UnusedParts.h"

#include "core/DbError.h"
#include "core/Log.h"
#include "core/ReadFully.h"
#include "storage/FileRefusals.h"
#include "storage/PageSizes.h"
#include "storage/StoredFile.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace qm {

namespace {

struct Layout {
    qint64 pages = 0;
    qint64 trailingBytes = 0;
    std::uint32_t firstTrunk = 0; // the free list's first trunk page, 0 for none
    std::uint32_t freePages = 0;  // trunks and leaves together
    std::uint32_t lockPage = 0;
};

// `plain` is page 1 decrypted (its offset 0 the header's byte 16).  The
// engine takes the header's count of pages when the header vouches for it
// (bytes 24 and 92 agree), else the file's size.
Layout layoutOf(const QByteArray& plain, qint64 fileSize, int pageSize, const QString& path) {
    const auto* data = reinterpret_cast<const unsigned char*>(plain.constData());
    const auto field = [data](int offset) {
        return qFromBigEndian<std::uint32_t>(data + offset - 16);
    };
    Layout layout;
    // The header as the engine reads it: its first 16 bytes are no field.
    const QByteArray header = QByteArray(16, '\0') + plain.left(84);
    layout.pages = DatabasePages(reinterpret_cast<const unsigned char*>(header.constData()),
                                 fileSize, pageSize);
    if (layout.pages < 0)
        ThrowCutShort(path);
    layout.trailingBytes = fileSize - layout.pages * pageSize;
    layout.firstTrunk = field(32);
    layout.freePages = field(36);
    layout.lockPage = LockBytePage(pageSize);
    return layout;
}

void logUnusedParts(const QString& path, const UnusedParts& parts) {
    if (parts.unprovedFreePages == 0 && parts.trailingBytes == 0)
        return;
    Log::write(QStringLiteral("\"%1\": %2 free page(s) of the database do not read back as they "
                              "were written, and %3 byte(s) follow its last page. The database "
                              "never reads them; the next compaction leaves them out.")
                   .arg(path)
                   .arg(parts.unprovedFreePages)
                   .arg(parts.trailingBytes));
}

// The file read page by page; a failure is noted and thrown by rethrow().
class FileLoader {
public:
    explicit FileLoader(const QString& path) : m_path(path), m_file(path) {
        if (!m_file.isOpen())
            ThrowUnreadable(path, m_file);
    }
    bool operator()(qsizetype offset, qsizetype size, unsigned char* into) {
        const qint64 got = m_file.read(into, size, offset);
        if (got < 0) {
            m_error = m_file.error();
            return false;
        }
        if (got < size) { // the file shrank under us
            m_shorter = true;
            return false;
        }
        return true;
    }
    void rethrow() const {
        if (m_error)
            ThrowUnreadable(m_path, m_error);
        if (m_shorter)
            ThrowCutShort(m_path);
    }

private:
    QString m_path;
    ReadOnlyFile m_file;
    int m_error = 0;
    bool m_shorter = false;
};

// The file's size as `first` found it, or as it now stands where no stamp
// says.
qint64 sizeOf(const QString& path, const FirstPage& first) {
    if (first.stamp)
        return first.stamp->size;
    const std::optional<FileStamp> now = StampOf(path);
    if (!now)
        ThrowUnreadable(path, errno);
    return now->size;
}

} // namespace

UnusedParts NoteUnusedParts(const QString& path, const FileCipher& cipher) {
    return NoteUnusedParts(path, CheckFirstPage(path, cipher));
}

UnusedParts NoteUnusedParts(const QString& path, const FirstPage& known) {
    if (!known.cipher)
        return {};
    // A file changed since `known` was proved, or with no stamp to say it
    // did not (its time could not be set, or it changed while page 1 was
    // read), is proved again, once: what that proof finds is what is read.
    const FirstPage first = StillProved(known, path) ? known : CheckFirstPage(path, *known.cipher);
    const FileCipher& cipher = *first.cipher;
    const int pageSize = cipher.pageSize();
    const Layout layout = layoutOf(first.header, sizeOf(path, first), pageSize, path);
    UnusedParts parts;
    parts.pages = layout.pages;
    parts.trailingBytes = layout.trailingBytes;
    if (layout.freePages > 0) {
        FileLoader file(path);
        std::vector<unsigned char> data(static_cast<size_t>(pageSize));
        const auto proved = [&](std::uint32_t page) {
            return file(qsizetype(page - 1) * pageSize, pageSize, data.data()) &&
                   cipher.proves(data.data(), page);
        };
        std::vector<std::uint32_t> leaves;
        QSet<std::uint32_t> trunks;
        const auto leavesPerTrunk = std::uint32_t((pageSize - FileCipher::kReserve) / 4 - 2);
        // As far as the list goes sound: what lies beyond it is the compaction's to meet.
        for (std::uint32_t trunk = layout.firstTrunk;
             trunk >= 2 && trunk <= layout.pages && !trunks.contains(trunk) &&
             qint64(trunks.size()) < qint64(layout.freePages) && proved(trunk);) {
            cipher.decryptInto(data.data(), trunk, data.data());
            trunks.insert(trunk);
            const std::uint32_t count =
                std::min(qFromBigEndian<std::uint32_t>(data.data() + 4), leavesPerTrunk);
            for (std::uint32_t i = 0; i < count; ++i)
                leaves.push_back(qFromBigEndian<std::uint32_t>(data.data() + 8 + 4 * i));
            trunk = qFromBigEndian<std::uint32_t>(data.data());
        }
        for (const std::uint32_t leaf : leaves) {
            if (leaf >= 2 && leaf <= layout.pages && leaf != layout.lockPage && !proved(leaf))
                ++parts.unprovedFreePages;
        }
        file.rethrow();
    }
    logUnusedParts(path, parts);
    return parts;
}

} // namespace qm
