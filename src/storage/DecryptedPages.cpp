#include "storage/DecryptedPages.h"

#include "core/DbError.h"
#include "core/ReadFully.h"
#include "storage/FileRefusals.h"

#include <QtEndian>
#include <cerrno>

namespace qm {

DecryptedPages::DecryptedPages(const QString& path, const FileCipher& cipher)
    : m_path(path), m_file(path), m_cipher(cipher) {
    if (!m_file.open(QIODevice::ReadOnly))
        ThrowUnreadable(path, m_file.errorString());
    const int pageSize = cipher.pageSize();
    m_buffer.resize(pageSize);
    m_first = m_file.read(pageSize);
    if (m_file.error() != QFile::NoError)
        ThrowUnreadable(path, m_file.errorString());
    auto* first = reinterpret_cast<unsigned char*>(m_first.data());
    if (m_first.size() < pageSize || !cipher.openInPlace(first, 1))
        ThrowNotADatabase(path);
    m_layout.pages = DatabasePages(first, m_file.size(), pageSize);
    if (m_layout.pages < 0)
        ThrowCutShort(path);
    m_layout.usableSize = pageSize - FileCipher::kReserve;
    m_layout.pageSize = pageSize;
    m_layout.encoding = qFromBigEndian<std::uint32_t>(first + 56);
}

const unsigned char* DecryptedPages::page(std::uint32_t number) {
    if (number == 1)
        return reinterpret_cast<const unsigned char*>(m_first.constData());
    if (number < 1 || qint64(number) > m_layout.pages)
        return nullptr;
    const int pageSize = m_cipher.pageSize();
    auto* data = reinterpret_cast<unsigned char*>(m_buffer.data());
    const qint64 got = ReadFully(m_file.handle(), data, pageSize, qint64(number - 1) * pageSize);
    if (got < 0)
        m_error = errno;
    if (got != pageSize)
        return nullptr;
    if (!m_cipher.openInPlace(data, number)) {
        if (m_unproved == 0)
            m_unproved = number;
        return nullptr;
    }
    return data;
}

void DecryptedPages::throwIfUnread() const {
    if (m_error)
        ThrowUnreadable(m_path, qt_error_string(m_error));
    if (m_unproved != 0)
        ThrowDamagedPage(m_path, m_unproved);
}

} // namespace qm
