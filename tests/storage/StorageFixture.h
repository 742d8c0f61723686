#pragma once

#include "TempProgramFolder.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/Sha1Block.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace qm::test {

// The processor's SHA instructions allowed or not for as long as it lives.
class Sha1Instructions {
public:
    explicit Sha1Instructions(bool allowed) : m_before(sha1block::allow(allowed)) {}
    ~Sha1Instructions() { sha1block::allow(m_before); }
    Sha1Instructions(const Sha1Instructions&) = delete;
    Sha1Instructions& operator=(const Sha1Instructions&) = delete;

private:
    bool m_before;
};

// A program folder of its own, its database closed while the test runs, and a
// scratch folder for the files the test makes.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        CloseDatabase();
    }
    void TearDown() override { OpenDatabase(); }

    // A copy of the fresh database under `name` in the scratch folder.
    QString copyOfDatabase(const QString& name) const {
        const QString copy = scratch.filePath(name);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(ProgramFolder::database(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    TempProgramFolder program;
    QTemporaryDir scratch;
};

// A file of `pages` pages sealed with the program's key and one salt, page 1
// naming the size and the count of pages as a database header does, and
// listing `freeList` as its free list (a trunk and its leaves, each trunk
// listing the next); beside it the image it stands for, built page by page as
// the engine lays out a decrypted page.
struct SealedPages {
    QByteArray file;
    QByteArray image;
};

struct FreeTrunk {
    std::uint32_t page;
    QList<std::uint32_t> leaves;
    std::uint32_t next = 0; // the next trunk, when not the one listed after it
};

inline SealedPages sealPages(const FileCipher& cipher, int pages,
                             const QList<FreeTrunk>& freeList = {}) {
    std::mt19937 random(7);
    const auto bytes = [&random](int size) {
        QByteArray out(size, Qt::Uninitialized);
        for (char& c : out)
            c = char(random());
        return out;
    };
    const int size = cipher.pageSize();
    int freePages = 0;
    for (const FreeTrunk& trunk : freeList)
        freePages += 1 + int(trunk.leaves.size());
    SealedPages sealed;
    for (int page = 1; page <= pages; ++page) {
        const int offset = page == 1 ? FileCipher::kSaltSize : 0;
        QByteArray plain = bytes(size - FileCipher::kReserve - offset);
        auto* data = reinterpret_cast<uchar*>(plain.data());
        if (page == 1) {
            // Header byte k at k - 16: the page size, the journal's
            // versions and the reserve, the count of pages (vouched for by
            // bytes 24 and 92 agreeing), the free list.
            qToBigEndian<quint16>(quint16(size), data);
            data[18 - 16] = data[19 - 16] = 1;
            data[20 - 16] = FileCipher::kReserve;
            qToBigEndian<quint32>(1, data + 24 - 16);
            qToBigEndian<quint32>(quint32(pages), data + 28 - 16);
            qToBigEndian<quint32>(freeList.isEmpty() ? 0 : freeList.first().page, data + 32 - 16);
            qToBigEndian<quint32>(quint32(freePages), data + 36 - 16);
            qToBigEndian<quint32>(1, data + 92 - 16);
        }
        for (qsizetype t = 0; t < freeList.size(); ++t) {
            if (freeList[t].page != std::uint32_t(page))
                continue;
            const std::uint32_t next = freeList[t].next != 0     ? freeList[t].next
                                       : t + 1 < freeList.size() ? freeList[t + 1].page
                                                                 : 0;
            qToBigEndian<quint32>(next, data);
            qToBigEndian<quint32>(quint32(freeList[t].leaves.size()), data + 4);
            for (qsizetype i = 0; i < freeList[t].leaves.size(); ++i)
                qToBigEndian<quint32>(freeList[t].leaves[i], data + 8 + 4 * i);
        }
        const QByteArray file =
            cipher.encrypt(plain, std::uint32_t(page), bytes(FileCipher::kIvSize));
        sealed.file += file;
        if (page == 1)
            sealed.image += QByteArray("SQLite format 3", FileCipher::kSaltSize);
        sealed.image += plain + file.right(FileCipher::kReserve);
    }
    return sealed;
}

// The page's byte at `offset` changed in the file.
inline QByteArray withPageDamaged(const QByteArray& file, int pageSize, int page,
                                  int offset = 100) {
    QByteArray damaged = file;
    const qsizetype at = qsizetype(page - 1) * pageSize + offset;
    damaged[at] = char(damaged[at] ^ 0x10);
    return damaged;
}

// The file's pages as DecryptedPages gives them, one it does not give (a
// page whose HMAC fails) as zeros.
inline QByteArray decryptedPages(const QString& path, const FileCipher& cipher) {
    DecryptedPages pages(path, cipher);
    QByteArray all;
    for (qint64 number = 1; number <= pages.layout().pages; ++number) {
        const unsigned char* page = pages.page(std::uint32_t(number));
        all += page ? QByteArray(reinterpret_cast<const char*>(page), cipher.pageSize())
                    : QByteArray(cipher.pageSize(), '\0');
    }
    return all;
}

} // namespace qm::test
