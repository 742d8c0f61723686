/*
 * Opens the file, then reads, proves and keeps page 1 for the object's life. Other pages are read
 * one at a time into a single buffer, so each pointer page returns holds only until the next call.
 * page returns null instead of throwing. It remembers the system error and the first page that did
 * not prove, and throwIfUnread raises them once the caller is done.
 */
#include "storage/DecryptedPages.h"

#include "core/DbError.h"
#include "core/ReadFully.h"
#include "storage/FileRefusals.h"
#include "storage/WrittenPages.h"

#include <QtEndian>
#include <cerrno>

namespace qm {

DecryptedPages::DecryptedPages(const QString& path, const FileCipher& cipher,
                               const WrittenPages* written)
    : m_path(path), m_file(path), m_cipher(cipher), m_written(written) {
    if (!m_file.isOpen())
        ThrowUnreadable(path, m_file);
    const int pageSize = cipher.pageSize();
    m_buffer.resize(pageSize);
    m_first.resize(pageSize);
    const qint64 got = m_file.read(m_first.data(), pageSize, 0);
    const qint64 fileSize = m_file.size();
    if (got < 0 || fileSize < 0)
        ThrowUnreadable(path, m_file.error());
    auto* first = reinterpret_cast<unsigned char*>(m_first.data());
    if (got < pageSize || !OpenAsWritten(cipher, written, first, 1))
        ThrowNotADatabase(path);
    // A negative count means the file is shorter than its header says.
    m_layout.pages = DatabasePages(first, fileSize, pageSize);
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
    const qint64 got = m_file.read(data, pageSize, qint64(number - 1) * pageSize);
    if (got < 0)
        m_error = m_file.error();
    // A short read returns null but records nothing, so throwIfUnread does not report it.
    if (got != pageSize)
        return nullptr;
    if (!OpenAsWritten(m_cipher, m_written, data, number)) {
        // Only the first page that fails to prove is kept; later ones leave it unchanged.
        if (m_unproved == 0)
            m_unproved = number;
        return nullptr;
    }
    return data;
}

void DecryptedPages::throwIfUnread() const {
    if (m_error)
        ThrowUnreadable(m_path, m_error);
    if (m_unproved != 0)
        ThrowDamagedPage(m_path, m_unproved);
}

} // namespace qm
