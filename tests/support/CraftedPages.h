#pragma once

#include "core/ProgramFolder.h"
#include "storage/CipherFile.h"

#include <QFile>
#include <QList>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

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
    const auto page = [&](std::uint32_t number) {
        file.seek(qint64(number - 1) * first.pageSize);
        const QByteArray sealed = file.read(first.pageSize);
        return first.cipher->decrypt(reinterpret_cast<const unsigned char*>(sealed.constData()),
                                     number);
    };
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

} // namespace qm::test
