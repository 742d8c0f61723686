#pragma once

#include "core/FileStamp.h"
#include "storage/StoredFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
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
    // the HMAC the key gives it.  These calls throw std::bad_alloc when the
    // crypto library fails (it does so only short of memory): a page that
    // could not be checked is never told as one that failed its check.
    bool proves(const unsigned char* data, std::uint32_t page) const;
    // The page's decrypted bytes, the salt of page 1 left out: for page 1
    // offset 0 is the header's byte 16.  Assumes a proved page.
    QByteArray decrypt(const unsigned char* data, std::uint32_t page) const;
    // The same into `out`, a page laid out as `data` (it may be `data`
    // itself): only the encrypted part is written, the salt of page 1 and
    // the reserve are left as they are.
    void decryptInto(const unsigned char* data, std::uint32_t page, unsigned char* out) const;

    // The page as the engine writes it from its decrypted bytes (laid out as
    // decrypt() gives them) and a 16-byte IV: for tools that make files.
    QByteArray encrypt(const QByteArray& plain, std::uint32_t page, const QByteArray& iv) const;
    // The same for a page laid out as the file holds it (pageSize() bytes,
    // the plain bytes where decrypt() puts them), encrypted where it lies: the
    // salt of page 1, the IV (kIvSize bytes) and the HMAC written, the rest
    // of the reserve cleared.
    void encryptInPlace(unsigned char* data, std::uint32_t page, const unsigned char* iv) const;
    // The same for `count` pages laid out one after another from `data`,
    // page i numbered `pages[i]` with its IV at `ivs` + i * kIvSize: the
    // pages' chains several at a time where the processor has AES
    // instructions.
    void encryptPagesInPlace(unsigned char* data, const std::uint32_t* pages, qsizetype count,
                             const unsigned char* ivs) const;

    // Frees the calling thread's cipher contexts; for a thread that ends
    // after it used ciphers.
    static void releaseThreadContexts();

private:
    // The page's HMAC (kMacSize bytes) into `code`.
    void pageHmac(const unsigned char* data, std::uint32_t page, unsigned char* code) const;

    QByteArray m_salt;
    std::array<unsigned char, 32> m_key{};
    std::array<unsigned char, 32> m_macKey{};
    int m_pageSize;
};

// What the proved first page of a database says, and of which file as it
// then stood.  Handed on to whoever reads the same file next: a file that
// changed since is proved again (ProvedFirstPage).
struct FirstPage {
    int pageSize = 0;             // 0 for an empty file, which holds nothing yet
    bool writeAheadLog = false;   // the header names the write-ahead log
    bool rollbackJournal = false; // the header names the rollback journal alone
    std::optional<FileCipher> cipher;
    // The file when page 1 was read; none when it changed while it was read.
    std::optional<FileStamp> stamp;
    // The header's bytes from its byte 16 on, decrypted, as page 1 then held
    // them; empty for an empty file.
    QByteArray header;
};

// Reads page 1 of `path` at each page size this program writes (8 KB, then
// the 1 KB of older files), proves it with the key and accepts it only when
// its header names that same page size and the cipher's reserve.  Throws
// DbError(NotADatabase) for anything else, before the engine ever reads the
// file, and DbError(FileError) when it cannot be read.
FirstPage CheckFirstPage(const QString& path, const QString& key);

// True when `first` was proved on the file at `path` as that file stands now.
bool StillProved(const FirstPage& first, const QString& path);
// `known` when it still holds for `path`, else CheckFirstPage: each file is
// proved once while it stays as it is.  (The key is derived once per salt in
// any case: a compaction's copy, which keeps the salt, reuses it.)
FirstPage ProvedFirstPage(const QString& path, const QString& key, const FirstPage& known);

// Called with the file's path each time page 1 of a file is read and
// proved; for tests that count them.  Returns the watch that was set.
using FirstPageWatch = std::function<void(const QString& path)>;
FirstPageWatch SetFirstPageWatch(FirstPageWatch watch);

// What a compaction leaves out of a file.  The database's pages are those
// its header counts (a header that does not count them: every whole page of
// the file).  Pages the engine never reads need not carry their HMAC: the
// page that holds the file's lock bytes at 1 GiB (never written) and the
// leaves of the free list; nor do bytes after the last page.
struct UnusedParts {
    qint64 pages = 0;
    // Free-list leaves whose HMAC fails (the lock-byte page not counted).
    qint64 unprovedFreePages = 0;
    qint64 trailingBytes = 0;
};

// The database's pages read one at a time from the file, each proved and
// decrypted as it is read, laid out as the engine reads them (page 1 with its
// plain header).  A page that does not prove is not given.
class DecryptedPages : public PageSource {
public:
    // Reads and proves page 1.  Throws DbError(FileError) when the file
    // cannot be read, DbError(NotADatabase) when page 1 does not prove,
    // DbError(Damaged) when the file is shorter than its header says.
    DecryptedPages(const QString& path, const FileCipher& cipher);

    // What the header says of the file's tables.
    const StoredFile& layout() const { return m_layout; }

    const unsigned char* page(std::uint32_t number) override;
    // Throws DbError(FileError) when a page could not be read, else
    // DbError(Damaged) with DamagedPageMessage when one did not prove.
    void throwIfUnread() const;

private:
    QString m_path;
    QFile m_file;
    FileCipher m_cipher;
    StoredFile m_layout;
    QByteArray m_first;
    QByteArray m_buffer;
    int m_error = 0;
    std::uint32_t m_unproved = 0; // the first page that did not prove
};

// Counts, without reading the pages the database uses, what a compaction
// leaves out: free-list leaves that do not prove (the trunks listing them
// followed as far as they prove) and bytes after the last page; writes them
// to the log when there are any.  Reads page 1 first; throws as
// CheckFirstPage.
UnusedParts NoteUnusedParts(const QString& path, const FileCipher& cipher);
// The same from page 1 as `first` proved it: a file whose header counts no
// free page is not read at all.  Throws DbError(Damaged) when the header
// counts pages past the file's end, DbError(FileError) when a free page
// cannot be read.
UnusedParts NoteUnusedParts(const QString& path, const FirstPage& first);

// "The database "<path>" is damaged: <what>.", the words for a file found
// damaged, `what` saying where.
QString DamagedMessage(const QString& path, const QString& what);
// "The database <path> is damaged: its page <page> ...", the words for a used
// page that fails its HMAC.
QString DamagedPageMessage(const QString& path, qint64 page);
// The words for a database the engine found damaged, where no page is named.
QString DamagedDatabaseMessage(const QString& path);

// The page that holds the file's lock bytes (at 1 GiB) for a page size: the
// engine never writes it nor reads it.
std::uint32_t LockBytePage(int pageSize);

// Why the journal beside `database` does not belong to it, or empty when
// there is none or it does: a write-ahead log beside a database in the
// rollback journal's mode, a log of another page size, a frame or journal
// page that the database's key does not prove (another key or salt), or a
// first page naming another page size.
QString ForeignJournalProblem(const QString& database, const FirstPage& first);

} // namespace qm
