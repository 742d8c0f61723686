#pragma once

#include "db/CipherFile.h"
#include "db/ProgramFolder.h"

#include <QFile>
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
    const QByteArray sealed = first.cipher->seal(plain, page, QByteArray(16, '\x5a'));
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

} // namespace qm::test
