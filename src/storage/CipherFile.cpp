#include "storage/CipherFile.h"

#include "core/DbError.h"
#include "core/Log.h"
#include "core/ReadFully.h"
#include "storage/AesCbc.h"
#include "storage/KeyDerivation.h"
#include "storage/PageSizes.h"
#include "storage/StoredFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <utility>
#include <vector>

namespace qm {

namespace {

constexpr int kKdfIterations = 64000;
constexpr int kMacKdfIterations = 2;
constexpr unsigned char kMacSaltMask = 0x3a;

struct DerivedKeys {
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 32> macKey{};
};

// The derivation costs tens of milliseconds; every open of the same file
// (and of its compacted copy, which keeps the salt) reuses it.
DerivedKeys derive(const QString& passphrase, const QByteArray& salt) {
    static QMutex mutex;
    static QHash<QByteArray, DerivedKeys> known;
    const QByteArray secret = passphrase.toUtf8();
    const QByteArray id = salt + secret;
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(id);
    if (found != known.constEnd())
        return *found;
    DerivedKeys keys;
    QByteArray macSalt = salt;
    for (char& c : macSalt)
        c = char(uchar(c) ^ kMacSaltMask);
    DeriveKeyPbkdf2Sha1(reinterpret_cast<const unsigned char*>(secret.constData()),
                        size_t(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()),
                        size_t(salt.size()), kKdfIterations, keys.key.data(), keys.key.size());
    DeriveKeyPbkdf2Sha1(keys.key.data(), keys.key.size(),
                        reinterpret_cast<const unsigned char*>(macSalt.constData()),
                        size_t(macSalt.size()), kMacKdfIterations, keys.macKey.data(),
                        keys.macKey.size());
    if (known.size() > 16)
        known.clear();
    known.insert(id, keys);
    return keys;
}

// Fetched once: the cipher named at each page would be looked up again under
// a lock that every thread shares.
const EVP_CIPHER* aes256cbc() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

// Each thread's cipher and HMAC contexts, kept from page to page.  Plain
// pointers, so that no destructor is registered for the thread's exit: short
// of memory, that registration ends the process.  Threads that end release
// them (FileCipher::releaseThreadContexts).
struct ThreadContexts {
    EVP_MAC_CTX* mac = nullptr;
    std::array<unsigned char, 32> macKey{};
    bool macKeyed = false;
    EVP_CIPHER_CTX* decrypt = nullptr;
    std::array<unsigned char, 32> decryptKey{};
    bool decryptKeyed = false;
    EVP_CIPHER_CTX* encrypt = nullptr;
};
thread_local ThreadContexts threadContexts;

[[noreturn]] void notADatabase(const QString& path) {
    throw DbError(DbError::NotADatabase,
                  QStringLiteral("The database \"%1\" could not be opened: it is not a database "
                                 "of this program, or its key is wrong.")
                      .arg(path));
}

// Page 1 is proved, so the key is right, but no file of this program.
[[noreturn]] void notOurs(const QString& path) {
    throw DbError(DbError::NotADatabase,
                  QStringLiteral("The database \"%1\" could not be opened: it is not a database "
                                 "of this program.")
                      .arg(path));
}

[[noreturn]] void unreadable(const QString& path, const QFile& file) {
    throw DbError(DbError::FileError,
                  QStringLiteral("\"%1\" could not be read: %2.").arg(path, file.errorString()));
}

int headerPageSize(const QByteArray& plain) {
    // Bytes 16 and 17 of the header, big-endian; 1 stands for 65536.
    const int size = (uchar(plain[0]) << 8) | uchar(plain[1]);
    return size == 1 ? 65536 : size;
}

} // namespace

FileCipher::FileCipher(const QString& key, const QByteArray& salt, int pageSize)
    : m_salt(salt), m_pageSize(pageSize) {
    const DerivedKeys keys = derive(key, salt);
    m_key = keys.key;
    m_macKey = keys.macKey;
}

void FileCipher::releaseThreadContexts() {
    ThreadContexts& contexts = threadContexts;
    EVP_MAC_CTX_free(contexts.mac);
    EVP_CIPHER_CTX_free(contexts.decrypt);
    EVP_CIPHER_CTX_free(contexts.encrypt);
    contexts = ThreadContexts{};
}

QByteArray FileCipher::rawKey() const {
    const QByteArray key(reinterpret_cast<const char*>(m_key.data()), qsizetype(m_key.size()));
    return "x'" + key.toHex() + m_salt.toHex() + "'";
}

void FileCipher::pageHmac(const unsigned char* data, std::uint32_t page,
                          unsigned char* code) const {
    const int offset = page == 1 ? kSaltSize : 0;
    const int covered = m_pageSize - kReserve + kIvSize - offset; // the page and its IV
    unsigned char number[4];
    qToLittleEndian(page, number);

    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    ThreadContexts& contexts = threadContexts;
    if (!contexts.mac)
        contexts.mac = EVP_MAC_CTX_new(hmac);
    EVP_MAC_CTX* ctx = contexts.mac;
    // The key and digest set up once a thread for a key: setting them again
    // looks the digest up under a lock that every thread shares.
    bool ready;
    if (contexts.macKeyed && contexts.macKey == m_macKey) {
        ready = ctx && EVP_MAC_init(ctx, nullptr, 0, nullptr) == 1;
    } else {
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
        contexts.macKeyed = false;
        ready = ctx && EVP_MAC_init(ctx, m_macKey.data(), m_macKey.size(), params) == 1;
        if (ready) {
            contexts.macKey = m_macKey;
            contexts.macKeyed = true;
        }
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t macSize = 0;
    if (!ready || EVP_MAC_update(ctx, data + offset, size_t(covered)) != 1 ||
        EVP_MAC_update(ctx, number, sizeof number) != 1 ||
        EVP_MAC_final(ctx, mac, &macSize, sizeof mac) != 1 || macSize != size_t(kMacSize))
        throw std::bad_alloc();
    std::memcpy(code, mac, kMacSize);
}

bool FileCipher::proves(const unsigned char* data, std::uint32_t page) const {
    unsigned char code[kMacSize];
    pageHmac(data, page, code);
    return std::memcmp(code, data + m_pageSize - kReserve + kIvSize, kMacSize) == 0;
}

QByteArray FileCipher::decrypt(const unsigned char* data, std::uint32_t page) const {
    const int offset = page == 1 ? kSaltSize : 0;
    QByteArray plain(m_pageSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    decryptInto(data, page, out);
    return plain.mid(offset, m_pageSize - kReserve - offset);
}

void FileCipher::decryptInto(const unsigned char* data, std::uint32_t page,
                             unsigned char* out) const {
    const int offset = page == 1 ? kSaltSize : 0;
    const int size = m_pageSize - kReserve - offset;
    const unsigned char* iv = data + m_pageSize - kReserve;
    // The key schedule is kept from page to page of the same key; each page
    // sets only its IV.
    ThreadContexts& context = threadContexts;
    if (!context.decrypt)
        context.decrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* ctx = context.decrypt;
    if (!ctx)
        throw std::bad_alloc();
    const bool sameKey = context.decryptKeyed && context.decryptKey == m_key;
    context.decryptKeyed = false;
    if (sameKey ? EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1
                : EVP_DecryptInit_ex(ctx, aes256cbc(), nullptr, m_key.data(), iv) != 1)
        throw std::bad_alloc();
    if (EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
        throw std::bad_alloc();
    context.decryptKey = m_key;
    context.decryptKeyed = true;
    int written = 0;
    int last = 0;
    // Whole blocks without padding: the cipher has no other way to fail.
    if (EVP_DecryptUpdate(ctx, out + offset, &written, data + offset, size) != 1 ||
        EVP_DecryptFinal_ex(ctx, out + offset + written, &last) != 1 || written + last != size)
        throw std::bad_alloc();
}

QByteArray FileCipher::encrypt(const QByteArray& plain, std::uint32_t page,
                               const QByteArray& iv) const {
    const int offset = page == 1 ? kSaltSize : 0;
    if (plain.size() != m_pageSize - kReserve - offset || iv.size() != kIvSize)
        return {};
    QByteArray encrypted(m_pageSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(encrypted.data());
    std::memcpy(out + offset, plain.constData(), size_t(plain.size()));
    encryptInPlace(out, page, reinterpret_cast<const unsigned char*>(iv.constData()));
    return encrypted;
}

void FileCipher::encryptInPlace(unsigned char* data, std::uint32_t page,
                                const unsigned char* iv) const {
    const int offset = page == 1 ? kSaltSize : 0;
    const int size = m_pageSize - kReserve - offset;
    unsigned char* reserve = data + m_pageSize - kReserve;
    // Nothing of what the reserve held before is written out.
    std::memcpy(reserve, iv, kIvSize);
    std::memset(reserve + kIvSize, 0, kReserve - kIvSize);
    ThreadContexts& contexts = threadContexts;
    if (!contexts.encrypt)
        contexts.encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* ctx = contexts.encrypt;
    int written = 0;
    int last = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx, aes256cbc(), nullptr, m_key.data(), reserve) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
        EVP_EncryptUpdate(ctx, data + offset, &written, data + offset, size) != 1 ||
        EVP_EncryptFinal_ex(ctx, data + offset + written, &last) != 1 || written + last != size)
        throw std::bad_alloc();
    if (page == 1)
        std::memcpy(data, m_salt.constData(), kSaltSize);
    // The HMAC follows the IV; proves() computes the same.
    pageHmac(data, page, reserve + kIvSize);
}

void FileCipher::encryptPagesInPlace(unsigned char* data, const std::uint32_t* pages,
                                     qsizetype count, const unsigned char* ivs) const {
    if (!AesCbcPages::available()) {
        for (qsizetype i = 0; i < count; ++i)
            encryptInPlace(data + i * m_pageSize, pages[i], ivs + i * kIvSize);
        return;
    }
    const AesCbcPages aes(m_key);
    unsigned char* chains[AesCbcPages::kMostAtOnce];
    const unsigned char* chainIvs[AesCbcPages::kMostAtOnce];
    int pending = 0;
    const auto encryptPending = [&] {
        if (pending > 0)
            aes.encrypt(chains, chainIvs, pending, m_pageSize - kReserve);
        pending = 0;
    };
    for (qsizetype i = 0; i < count; ++i) {
        unsigned char* page = data + i * m_pageSize;
        // Page 1 keeps its salt in the clear: its chain is shorter.
        if (pages[i] == 1) {
            encryptInPlace(page, 1, ivs + i * kIvSize);
            continue;
        }
        unsigned char* reserve = page + m_pageSize - kReserve;
        std::memcpy(reserve, ivs + i * kIvSize, kIvSize);
        std::memset(reserve + kIvSize, 0, kReserve - kIvSize);
        chains[pending] = page;
        chainIvs[pending] = reserve;
        if (++pending == AesCbcPages::kMostAtOnce)
            encryptPending();
    }
    encryptPending();
    for (qsizetype i = 0; i < count; ++i) {
        if (pages[i] != 1) {
            unsigned char* page = data + i * m_pageSize;
            pageHmac(page, pages[i], page + m_pageSize - kReserve + kIvSize);
        }
    }
}

namespace {

FirstPageWatch& firstPageWatch() {
    static FirstPageWatch watch;
    return watch;
}

// The file's first page (as much of it as there is), and the file it was
// read from as it stood: none when it changed meanwhile.
QByteArray readFirstPage(const QString& path, std::optional<FileStamp>& stamp) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file);
    const std::optional<FileStamp> before = StampOf(file.handle());
    const QByteArray head = file.read(kDatabasePageSize);
    if (file.error() != QFile::NoError)
        unreadable(path, file);
    stamp = before && StampOf(file.handle()) == before ? before : std::nullopt;
    if (firstPageWatch())
        firstPageWatch()(path);
    return head;
}

// Page 1 (`head`) proved by `cipher` and what it says put into `first`; false
// when the cipher does not prove it.  Throws DbError(NotADatabase) for a
// proved page 1 that names another page size, reserve or journal.
bool proveFirstPage(const QString& path, const QByteArray& head, const FileCipher& cipher,
                    FirstPage& first) {
    const int pageSize = cipher.pageSize();
    const auto* page = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < pageSize || !cipher.proves(page, 1))
        return false;
    const QByteArray plain = cipher.decrypt(page, 1);
    // Bytes 18 and 19: the write and read versions, 1 for the rollback
    // journal and 2 for the write-ahead log; byte 20 the reserve.
    if (plain.size() < 84 || headerPageSize(plain) != pageSize ||
        uchar(plain[4]) != FileCipher::kReserve)
        notOurs(path);
    const uchar write = uchar(plain[2]);
    const uchar read = uchar(plain[3]);
    if (write < 1 || write > 2 || read < 1 || read > 2)
        notOurs(path);
    first.pageSize = pageSize;
    first.writeAheadLog = write == 2 && read == 2;
    first.rollbackJournal = write == 1 && read == 1;
    first.cipher.emplace(cipher);
    first.header = plain.left(84);
    return true;
}

} // namespace

FirstPage CheckFirstPage(const QString& path, const QString& key) {
    FirstPage first;
    const QByteArray head = readFirstPage(path, first.stamp);
    if (head.isEmpty())
        return first;
    const QByteArray salt = head.left(FileCipher::kSaltSize);
    for (const int pageSize : {kDatabasePageSize, kLegacyDatabasePageSize}) {
        if (head.size() >= pageSize &&
            proveFirstPage(path, head, FileCipher(key, salt, pageSize), first))
            return first;
    }
    notADatabase(path);
}

bool StillProved(const FirstPage& first, const QString& path) {
    return first.stamp && StampOf(path) == first.stamp;
}

FirstPage ProvedFirstPage(const QString& path, const QString& key, const FirstPage& known) {
    return StillProved(known, path) ? known : CheckFirstPage(path, key);
}

FirstPageWatch SetFirstPageWatch(FirstPageWatch watch) {
    return std::exchange(firstPageWatch(), std::move(watch));
}

namespace {

// The engine's lock bytes begin here; the page that holds them is never used.
constexpr qint64 kLockByteOffset = qint64(1) << 30;

[[noreturn]] void damaged(const QString& path, qint64 page) {
    throw DbError(DbError::Damaged, DamagedPageMessage(path, page));
}

[[noreturn]] void cutShort(const QString& path) {
    throw DbError(DbError::Damaged,
                  QStringLiteral("The database \"%1\" is damaged: the file ends before its last "
                                 "page.")
                      .arg(path));
}

std::uint32_t bigEndian32(const unsigned char* data) {
    return qFromBigEndian<std::uint32_t>(data);
}

// What page 1's header says of the file's pages.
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
    const auto field = [data](int offset) { return bigEndian32(data + offset - 16); };
    Layout layout;
    // The header as the engine reads it: its first 16 bytes are no field.
    const QByteArray header = QByteArray(16, '\0') + plain.left(84);
    layout.pages = DatabasePages(reinterpret_cast<const unsigned char*>(header.constData()),
                                 fileSize, pageSize);
    if (layout.pages < 0)
        cutShort(path);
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
        if (!m_file.open(QIODevice::ReadOnly))
            unreadable(path, m_file);
    }
    bool operator()(qsizetype offset, qsizetype size, unsigned char* into) {
        const qint64 got = ReadFully(m_file.handle(), into, size, offset);
        if (got < 0) {
            m_error = errno;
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
            throw DbError(DbError::FileError, QStringLiteral("\"%1\" could not be read: %2.")
                                                  .arg(m_path, qt_error_string(m_error)));
        if (m_shorter)
            cutShort(m_path);
    }

private:
    QString m_path;
    QFile m_file;
    int m_error = 0;
    bool m_shorter = false;
};

} // namespace

UnusedParts NoteUnusedParts(const QString& path, const FileCipher& cipher) {
    FirstPage first;
    if (!proveFirstPage(path, readFirstPage(path, first.stamp), cipher, first))
        notADatabase(path);
    return NoteUnusedParts(path, first);
}

UnusedParts NoteUnusedParts(const QString& path, const FirstPage& first) {
    if (!first.cipher)
        return {};
    if (!StillProved(first, path))
        return NoteUnusedParts(path, *first.cipher);
    const FileCipher& cipher = *first.cipher;
    const int pageSize = cipher.pageSize();
    const Layout layout = layoutOf(first.header, first.stamp->size, pageSize, path);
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
            const std::uint32_t count = std::min(bigEndian32(data.data() + 4), leavesPerTrunk);
            for (std::uint32_t i = 0; i < count; ++i)
                leaves.push_back(bigEndian32(data.data() + 8 + 4 * i));
            trunk = bigEndian32(data.data());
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

DecryptedPages::DecryptedPages(const QString& path, const FileCipher& cipher)
    : m_path(path), m_file(path), m_cipher(cipher) {
    if (!m_file.open(QIODevice::ReadOnly))
        unreadable(path, m_file);
    const int pageSize = cipher.pageSize();
    m_buffer.resize(pageSize);
    m_first = m_file.read(pageSize);
    if (m_file.error() != QFile::NoError)
        unreadable(path, m_file);
    auto* first = reinterpret_cast<unsigned char*>(m_first.data());
    if (m_first.size() < pageSize || !cipher.proves(first, 1))
        notADatabase(path);
    cipher.decryptInto(first, 1, first);
    std::memcpy(first, FileCipher::kPlainHeader, FileCipher::kSaltSize);
    m_layout.pages =
        layoutOf(m_first.mid(FileCipher::kSaltSize), m_file.size(), pageSize, path).pages;
    m_layout.usableSize = pageSize - FileCipher::kReserve;
    m_layout.pageSize = pageSize;
    m_layout.encoding = bigEndian32(first + 56);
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
    if (!m_cipher.proves(data, number)) {
        if (m_unproved == 0)
            m_unproved = number;
        return nullptr;
    }
    m_cipher.decryptInto(data, number, data);
    return data;
}

void DecryptedPages::throwIfUnread() const {
    if (m_error)
        throw DbError(
            DbError::FileError,
            QStringLiteral("\"%1\" could not be read: %2.").arg(m_path, qt_error_string(m_error)));
    if (m_unproved != 0)
        damaged(m_path, m_unproved);
}

QString DamagedMessage(const QString& path, const QString& what) {
    return QStringLiteral("The database \"%1\" is damaged: %2.").arg(path, what);
}

QString DamagedPageMessage(const QString& path, qint64 page) {
    return QStringLiteral("The database \"%1\" is damaged: its page %2 does not read back as it "
                          "was written.")
        .arg(path)
        .arg(page);
}

QString DamagedDatabaseMessage(const QString& path) {
    return QStringLiteral("The database \"%1\" is damaged: the database engine found a part of "
                          "it that is not laid out as the engine lays it out.")
        .arg(path);
}

std::uint32_t LockBytePage(int pageSize) {
    return std::uint32_t(kLockByteOffset / pageSize + 1);
}

namespace {

// The write-ahead log's running checksum over 32-bit words, in the byte
// order its magic number names.
struct WalChecksum {
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    void add(const unsigned char* data, qsizetype size, bool bigEndian) {
        for (qsizetype i = 0; i + 8 <= size; i += 8) {
            const std::uint32_t x0 = bigEndian ? qFromBigEndian<std::uint32_t>(data + i)
                                               : qFromLittleEndian<std::uint32_t>(data + i);
            const std::uint32_t x1 = bigEndian ? qFromBigEndian<std::uint32_t>(data + i + 4)
                                               : qFromLittleEndian<std::uint32_t>(data + i + 4);
            s1 += x0 + s2;
            s2 += x1 + s1;
        }
    }
};

// A page the engine would copy into the database: proved by the key, and a
// page 1 naming the database's page size.
bool belongs(const FileCipher& cipher, const unsigned char* data, std::uint32_t page) {
    if (page == 0 || !cipher.proves(data, page))
        return false;
    if (page != 1)
        return true;
    const QByteArray plain = cipher.decrypt(data, 1);
    return plain.size() >= 8 && headerPageSize(plain) == cipher.pageSize() &&
           uchar(plain[4]) == FileCipher::kReserve;
}

QString walProblem(const QByteArray& wal, const FileCipher& cipher, const FirstPage& first) {
    constexpr qsizetype kHeader = 32;
    constexpr qsizetype kFrameHeader = 24;
    const auto* data = reinterpret_cast<const unsigned char*>(wal.constData());
    if (wal.size() < kHeader)
        return {}; // the engine finds no frame in it
    const std::uint32_t magic = qFromBigEndian<std::uint32_t>(data);
    if ((magic & ~1u) != 0x377f0682u || qFromBigEndian<std::uint32_t>(data + 4) != 3007000u)
        return {}; // no log the engine reads
    const bool bigEndian = (magic & 1u) != 0;
    WalChecksum sum;
    sum.add(data, 24, bigEndian);
    if (sum.s1 != qFromBigEndian<std::uint32_t>(data + 24) ||
        sum.s2 != qFromBigEndian<std::uint32_t>(data + 28))
        return {}; // a header the engine ignores
    const qsizetype pageSize = qFromBigEndian<std::uint32_t>(data + 8);
    if (pageSize != first.pageSize)
        return QStringLiteral("its pages are of another size");
    if (!first.writeAheadLog)
        return QStringLiteral("the database does not keep a write-ahead log");
    // The frames the engine would take: those with the header's salts and
    // an unbroken checksum, up to the last one that ends a transaction.
    for (qsizetype at = kHeader; at + kFrameHeader + pageSize <= wal.size();
         at += kFrameHeader + pageSize) {
        const unsigned char* frame = data + at;
        if (std::memcmp(frame + 8, data + 16, 8) != 0)
            break;
        sum.add(frame, 8, bigEndian);
        sum.add(frame + kFrameHeader, pageSize, bigEndian);
        if (sum.s1 != qFromBigEndian<std::uint32_t>(frame + 16) ||
            sum.s2 != qFromBigEndian<std::uint32_t>(frame + 20))
            break;
        // A frame past the last commit is never read; checking it too costs
        // nothing and refuses no log this program writes.
        if (!belongs(cipher, frame + kFrameHeader, qFromBigEndian<std::uint32_t>(frame)))
            return QStringLiteral("its pages are not this database's");
    }
    return {};
}

QString rollbackJournalProblem(const QByteArray& journal, const FileCipher& cipher) {
    static const unsigned char kMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    const auto* data = reinterpret_cast<const unsigned char*>(journal.constData());
    if (journal.size() < 28 || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return {}; // nothing the engine plays back
    const qsizetype sector = qFromBigEndian<std::uint32_t>(data + 20);
    const qsizetype pageSize = qFromBigEndian<std::uint32_t>(data + 24);
    if (pageSize != cipher.pageSize())
        return QStringLiteral("its pages are of another size");
    if (sector < 28 || sector > 0x10000)
        return {};
    // Segment after segment (a transaction that spills its cache starts a new
    // one), each at a sector boundary behind a header of its own, until a
    // header the engine does not take.  A segment's records, as many as its
    // header counts (all up to the end for 0xffffffff): the page number, the
    // page, a checksum.
    qsizetype header = 0;
    while (header + 28 <= journal.size() &&
           std::memcmp(data + header, kMagic, sizeof kMagic) == 0) {
        const std::uint32_t records = qFromBigEndian<std::uint32_t>(data + header + 8);
        qsizetype at = header + sector;
        for (std::uint32_t n = 0; n < records && at + 8 + pageSize <= journal.size();
             ++n, at += 8 + pageSize) {
            const std::uint32_t page = qFromBigEndian<std::uint32_t>(data + at);
            if (!belongs(cipher, data + at + 4, page))
                return QStringLiteral("its pages are not this database's");
        }
        if (records == 0xffffffffu)
            break;
        header = (at + sector - 1) / sector * sector;
    }
    return {};
}

QByteArray readJournal(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        unreadable(path, file);
    return bytes;
}

} // namespace

QString ForeignJournalProblem(const QString& database, const FirstPage& first) {
    if (!first.cipher)
        return {};
    QString problem =
        walProblem(readJournal(database + QLatin1String("-wal")), *first.cipher, first);
    if (problem.isEmpty())
        problem = rollbackJournalProblem(readJournal(database + QLatin1String("-journal")),
                                         *first.cipher);
    return problem;
}

} // namespace qm
