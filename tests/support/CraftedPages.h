#pragma once

#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "storage/BTreePage.h"
#include "storage/FirstPage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qm::test {

// Rewrites one page of a database encrypted with the program's key as the
// engine would have written it: `change` alters its decrypted bytes (for
// page 1, offset 0 is the header's byte 16), and the page is sealed again.
inline void rewritePage(const QString& path, std::uint32_t page,
                        const std::function<void(QByteArray&)>& change) {
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    ASSERT_TRUE(first.cipher.has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 at = qint64(page - 1) * first.pageSize;
    ASSERT_TRUE(file.seek(at));
    const QByteArray old = file.read(first.pageSize);
    ASSERT_EQ(old.size(), first.pageSize);
    QByteArray plain =
        first.cipher->decrypt(reinterpret_cast<const unsigned char*>(old.constData()), page);
    change(plain);
    const QByteArray sealed = first.cipher->encrypt(plain, page, QByteArray(16, '\x5a'));
    ASSERT_EQ(sealed.size(), first.pageSize);
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(sealed), sealed.size());
}

// A page's decrypted bytes, laid out as rewritePage gives them to `change`
// (for page 1, offset 0 is the header's byte 16).
inline QByteArray plainPage(const QString& path, std::uint32_t page) {
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    QFile file(path);
    if (!first.cipher || !file.open(QIODevice::ReadOnly) ||
        !file.seek(qint64(page - 1) * first.pageSize))
        return {};
    const QByteArray sealed = file.read(first.pageSize);
    return first.cipher->decrypt(reinterpret_cast<const unsigned char*>(sealed.constData()), page);
}

// Rewrites the closed database with pages of `pageSize`, as a file of an
// older version of the program (1 KB pages) would be.
inline void rewriteWithPageSize(const QString& database, int pageSize) {
    const QString copy = database + QStringLiteral(".resized");
    {
        Connection db;
        db.open(database, DatabaseKey(), true); // the attached copy is a new file
        db.exec(QStringLiteral("ATTACH DATABASE ? AS resized KEY ?"), {copy, DatabaseKey()});
        db.exec(QStringLiteral("PRAGMA resized.cipher_page_size = %1").arg(pageSize));
        db.scalar(QStringLiteral("SELECT sqlcipher_export('resized')"));
        db.exec(QStringLiteral("DETACH DATABASE resized"));
    }
    replaceFile(copy, database);
}

// The header's page size (bytes 16 and 17, big-endian) set to `size`.
inline void setHeaderPageSize(const QString& path, int size) {
    rewritePage(path, 1, [size](QByteArray& plain) {
        plain[0] = char(size == 65536 ? 0 : (size >> 8) & 0xff);
        plain[1] = char(size == 65536 ? 1 : size & 0xff);
    });
}

// One byte changed in the encrypted page, so that it no longer proves.
inline void damagePage(const QString& path, std::uint32_t page) {
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 at = qint64(page - 1) * first.pageSize + 100;
    ASSERT_TRUE(file.seek(at));
    QByteArray byte = file.read(1);
    ASSERT_EQ(byte.size(), 1);
    byte[0] = char(byte[0] ^ 0x20);
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(byte), 1);
}

// The leaves of the free list of a database encrypted with the program's key.
inline QList<std::uint32_t> freeLeaves(const QString& path) {
    QList<std::uint32_t> leaves;
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    QFile file(path);
    if (!first.cipher || !file.open(QIODevice::ReadOnly))
        return leaves;
    const auto page = [&](std::uint32_t number) { return plainPage(path, number); };
    // Header byte k at k - 16 of page 1 decrypted.
    std::uint32_t trunk = qFromBigEndian<quint32>(page(1).constData() + 32 - 16);
    for (int guard = 0; trunk != 0 && guard < 1000; ++guard) {
        const QByteArray data = page(trunk);
        const auto count = qFromBigEndian<quint32>(data.constData() + 4);
        for (quint32 i = 0; i < count; ++i)
            leaves << qFromBigEndian<quint32>(data.constData() + 8 + 4 * i);
        trunk = qFromBigEndian<quint32>(data.constData());
    }
    return leaves;
}

// A tree page of the file (not page 1) read as the page account reads it;
// the cells point into `plain`.
inline BTreePage treePage(const QString& path, std::uint32_t number, QByteArray& plain) {
    plain = plainPage(path, number);
    BTreePage page;
    EXPECT_TRUE(ReadBTreePage(number, reinterpret_cast<const unsigned char*>(plain.constData()),
                              int(plain.size()), page));
    return page;
}

// Where bytes a cell points to lie in its page.
inline qsizetype offsetIn(const QByteArray& plain, const unsigned char* at) {
    return at - reinterpret_cast<const unsigned char*>(plain.constData());
}

// A page number written into a page's bytes at `at`.
inline void setPointer(const QString& path, std::uint32_t page, qsizetype at, std::uint32_t to) {
    rewritePage(path, page,
                [&](QByteArray& bytes) { qToBigEndian<quint32>(to, bytes.data() + at); });
}

// The first cell of a tree whose payload spills: its leaf, where its
// overflow pointer lies on the leaf, and its chain of overflow pages.
struct Chain {
    std::uint32_t leaf = 0;
    qsizetype pointerAt = 0;
    std::vector<std::uint32_t> pages;
};

inline Chain overflowChain(const QString& path, std::uint32_t root) {
    QByteArray plain;
    const BTreePage page = treePage(path, root, plain);
    Chain chain;
    if (!page.leaf()) {
        for (const BTreeCell& cell : page.cells) {
            if (chain = overflowChain(path, cell.child); chain.leaf != 0)
                return chain;
        }
        return overflowChain(path, page.rightmost);
    }
    for (const BTreeCell& cell : page.cells) {
        if (cell.overflow == 0)
            continue;
        chain.leaf = root;
        chain.pointerAt = offsetIn(plain, cell.local + cell.localSize);
        for (std::uint32_t link = cell.overflow; link != 0 && chain.pages.size() < 100000;
             link = qFromBigEndian<quint32>(plainPage(path, link).constData()))
            chain.pages.push_back(link);
        break;
    }
    return chain;
}

// Replaces the record of a cell that lies whole on its page by `header` (a
// record's header), its values zeros, filling the same payload.
inline void setRecord(const QString& path, std::uint32_t page, int cellIndex,
                      const std::vector<unsigned char>& header) {
    QByteArray plain;
    const BTreePage tree = treePage(path, page, plain);
    ASSERT_LT(cellIndex, int(tree.cells.size()));
    const BTreeCell& cell = tree.cells[size_t(cellIndex)];
    ASSERT_EQ(cell.overflow, 0u);
    ASSERT_GE(cell.payloadSize, qint64(header.size()));
    const qsizetype at = offsetIn(plain, cell.local);
    const qint64 size = cell.payloadSize;
    rewritePage(path, page, [&](QByteArray& bytes) {
        for (qint64 i = 0; i < size; ++i)
            bytes[at + i] = i < qint64(header.size()) ? char(header[size_t(i)]) : '\0';
    });
}

// The first trunk of the free list, from the header (byte 32, at 16 of
// page 1 as decrypted).
inline std::uint32_t firstTrunk(const QString& path) {
    return qFromBigEndian<quint32>(plainPage(path, 1).constData() + 32 - 16);
}

// Counts, by file name, the proofs of page 1 made while it lives.
class FirstPageProofs {
public:
    FirstPageProofs()
        : m_before(SetFirstPageWatch(
              [this](const QString& path) { ++m_counts[QFileInfo(path).fileName()]; })) {}
    ~FirstPageProofs() { SetFirstPageWatch(std::move(m_before)); }
    FirstPageProofs(const FirstPageProofs&) = delete;
    FirstPageProofs& operator=(const FirstPageProofs&) = delete;
    const QHash<QString, int>& counts() const { return m_counts; }
    int total() const {
        int sum = 0;
        for (const int count : m_counts)
            sum += count;
        return sum;
    }
    // "main.mdb: 1, ..." in the order of the names, for a failure's message.
    std::string said() const {
        QStringList names = m_counts.keys();
        names.sort();
        QStringList said;
        for (const QString& name : names)
            said << QStringLiteral("%1: %2").arg(name).arg(m_counts[name]);
        return said.join(QStringLiteral(", ")).toStdString();
    }

private:
    QHash<QString, int> m_counts;
    FirstPageWatch m_before;
};

} // namespace qm::test
