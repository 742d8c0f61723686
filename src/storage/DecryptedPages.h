#pragma once

#include "core/ReadFully.h"
#include "storage/FileCipher.h"
#include "storage/StoredFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qm {

class WrittenPages;

// The database's pages read one at a time from the file, each proved and
// decrypted as it is read, laid out as the engine reads them (page 1 with its
// plain header).  A page that does not prove is not given.
class DecryptedPages : public PageSource {
public:
    // Reads and proves page 1.  Throws as ThrowUnreadable when the file
    // cannot be read, DbError(NotADatabase) when page 1 does not prove,
    // DbError(Damaged) when the file is shorter than its header says.
    // `written`, when given, proves each page by what it was last written as
    // (a file the program has just written), a page it did not note by none.
    DecryptedPages(const QString& path, const FileCipher& cipher,
                   const WrittenPages* written = nullptr);

    // What the header says of the file's tables.
    const StoredFile& layout() const { return m_layout; }

    const unsigned char* page(std::uint32_t number) override;
    // Throws as ThrowUnreadable when a page could not be read, else
    // DbError(Damaged) with DamagedPageMessage when one did not prove.
    void throwIfUnread() const;

private:
    QString m_path;
    ReadOnlyFile m_file;
    FileCipher m_cipher;
    const WrittenPages* m_written;
    StoredFile m_layout;
    QByteArray m_first;
    QByteArray m_buffer;
    int m_error = 0;
    std::uint32_t m_unproved = 0; // the first page that did not prove
};

} // namespace qm
