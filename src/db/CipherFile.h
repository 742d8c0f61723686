#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qm {

// The encrypted file's own layout, read without the engine: every page ends
// in 48 reserved bytes (a 16-byte IV, a 20-byte HMAC-SHA1, padding); page 1
// begins with the file's 16-byte salt.  The engine trusts whatever page 1
// says once it decrypts, so the program reads and proves page 1 first.
class FileCipher {
public:
    static constexpr int kSaltSize = 16;
    static constexpr int kReserve = 48;
    static constexpr int kIvSize = 16;
    static constexpr int kMacSize = 20;
    // What page 1 holds where the salt was once it is decrypted, as the
    // engine reads it: the plain header's text and a zero byte.
    static constexpr char kPlainHeader[kSaltSize + 1] = "SQLite format 3";

    // Keys for a file's salt, derived from the program's key (PBKDF2, as the
    // engine does); derived once per salt and key in a process.
    FileCipher(const QString& key, const QByteArray& salt, int pageSize);

    int pageSize() const { return m_pageSize; }
    const QByteArray& salt() const { return m_salt; }
    // The derived key with the salt, as the engine takes it without deriving
    // it again.
    QByteArray rawKey() const;

    // True when the page (pageSize() bytes, page number `page` from 1) carries
    // the code the key gives it.
    bool authentic(const unsigned char* data, std::uint32_t page) const;
    // The page's decrypted bytes, the salt of page 1 left out: for page 1
    // offset 0 is the header's byte 16.  Assumes an authentic page.
    QByteArray decrypt(const unsigned char* data, std::uint32_t page) const;
    // The same into `out`, a page laid out as `data` (it may be `data`
    // itself): only the encrypted part is written, the salt of page 1 and
    // the reserve are left as they are.  False when the cipher fails.
    bool decryptInto(const unsigned char* data, std::uint32_t page, unsigned char* out) const;

    // The page as the engine writes it from its decrypted bytes (laid out as
    // decrypt() gives them) and a 16-byte IV: for tools that make files.
    QByteArray seal(const QByteArray& plain, std::uint32_t page, const QByteArray& iv) const;
    // The same for a page laid out as the file holds it (pageSize() bytes,
    // the plain bytes where decrypt() puts them), sealed where it lies: the
    // salt of page 1, the IV (kIvSize bytes) and the code written, the rest
    // of the reserve cleared.  False when the cipher fails.
    bool sealInPlace(unsigned char* data, std::uint32_t page, const unsigned char* iv) const;

private:
    // The page's code (kMacSize bytes) into `code`.
    bool pageCode(const unsigned char* data, std::uint32_t page, unsigned char* code) const;

    QByteArray m_salt;
    std::array<unsigned char, 32> m_key{};
    std::array<unsigned char, 32> m_macKey{};
    int m_pageSize;
};

// What the proved first page of a database says.
struct FirstPage {
    int pageSize = 0;             // 0 for an empty file, which holds nothing yet
    bool writeAheadLog = false;   // the header names the write-ahead log
    bool rollbackJournal = false; // the header names the rollback journal alone
    std::optional<FileCipher> cipher;
};

// Reads page 1 of `path` at each page size this program writes (8 KB, then
// the 1 KB of older files), proves it with the key and accepts it only when
// its header names that same page size and the cipher's reserve.  Throws
// DbError(NotADatabase) for anything else, before the engine ever reads the
// file, and DbError(FileError) when it cannot be read.
FirstPage CheckFirstPage(const QString& path, const QString& key);

// Reads the whole file and proves every page, a few at a time on a few
// threads.  Throws DbError(NotADatabase) at the first page that fails, or for
// a file that is not whole pages, DbError(FileError) when it cannot be read.
void AuthenticateEveryPage(const QString& path, const FileCipher& cipher);

// The file as the engine sees it once decrypted, every page proved first:
// each page decrypted in place, page 1 beginning with the plain header's
// text ("SQLite format 3" and a zero byte) where the salt was, every page
// keeping its reserve (IV, code, padding) at its end.  Throws
// DbError(NotADatabase) when any page is not proved or the file is not whole
// pages, DbError(FileError) when it cannot be read or does not fit in memory.
QByteArray DecryptedImage(const QString& path, const FileCipher& cipher);
// The same for a file's bytes in memory; `name` names the file in a failure.
QByteArray DecryptedImage(QByteArrayView file, const FileCipher& cipher, const QString& name);

// Why the journal beside `database` does not belong to it, or empty when
// there is none or it does: a write-ahead log beside a database in the
// rollback journal's mode, a log of another page size, a frame or journal
// page that the database's key does not prove (another key or salt), or a
// first page naming another page size.
QString ForeignJournalProblem(const QString& database, const FirstPage& first);

} // namespace qm
