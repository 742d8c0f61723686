#include "db/CipherFile.h"

#include "core/DbError.h"
#include "db/Connection.h"
#include "db/ImagePages.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <system_error>
#include <thread>
#include <unistd.h>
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
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), kKdfIterations, EVP_sha1(), int(keys.key.size()),
                          keys.key.data()) != 1 ||
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(keys.key.data()), int(keys.key.size()),
                          reinterpret_cast<const unsigned char*>(macSalt.constData()),
                          int(macSalt.size()), kMacKdfIterations, EVP_sha1(),
                          int(keys.macKey.size()), keys.macKey.data()) != 1)
        throw DbError(DbError::NotADatabase, QStringLiteral("The database key was not derived."));
    if (known.size() > 16)
        known.clear();
    known.insert(id, keys);
    return keys;
}

struct MacDeleter {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

[[noreturn]] void notADatabase(const QString& path) {
    throw DbError(DbError::NotADatabase,
                  QStringLiteral("The database \"%1\" could not be opened: it is not a database "
                                 "of this program, or its key is wrong.")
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

QByteArray FileCipher::rawKey() const {
    const QByteArray key(reinterpret_cast<const char*>(m_key.data()), qsizetype(m_key.size()));
    return "x'" + key.toHex() + m_salt.toHex() + "'";
}

bool FileCipher::pageCode(const unsigned char* data, std::uint32_t page,
                          unsigned char* code) const {
    const int offset = page == 1 ? kSaltSize : 0;
    const int covered = m_pageSize - kReserve + kIvSize - offset; // the page and its IV
    unsigned char number[4];
    qToLittleEndian(page, number);

    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    thread_local std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx(EVP_MAC_CTX_new(hmac));
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_END};
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t macSize = 0;
    if (!ctx || EVP_MAC_init(ctx.get(), m_macKey.data(), m_macKey.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), data + offset, size_t(covered)) != 1 ||
        EVP_MAC_update(ctx.get(), number, sizeof number) != 1 ||
        EVP_MAC_final(ctx.get(), mac, &macSize, sizeof mac) != 1 || macSize != size_t(kMacSize))
        return false;
    std::memcpy(code, mac, kMacSize);
    return true;
}

bool FileCipher::authentic(const unsigned char* data, std::uint32_t page) const {
    unsigned char code[kMacSize];
    return pageCode(data, page, code) &&
           std::memcmp(code, data + m_pageSize - kReserve + kIvSize, kMacSize) == 0;
}

QByteArray FileCipher::decrypt(const unsigned char* data, std::uint32_t page) const {
    const int offset = page == 1 ? kSaltSize : 0;
    QByteArray plain(m_pageSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (!decryptInto(data, page, out))
        return {};
    return plain.mid(offset, m_pageSize - kReserve - offset);
}

bool FileCipher::decryptInto(const unsigned char* data, std::uint32_t page,
                             unsigned char* out) const {
    const int offset = page == 1 ? kSaltSize : 0;
    const int size = m_pageSize - kReserve - offset;
    const unsigned char* iv = data + m_pageSize - kReserve;
    // The key schedule is kept from page to page of the same key; each page
    // sets only its IV.
    struct Context {
        std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx{EVP_CIPHER_CTX_new()};
        std::array<unsigned char, 32> key{};
        bool keyed = false;
    };
    thread_local Context context;
    EVP_CIPHER_CTX* ctx = context.ctx.get();
    if (!ctx)
        return false;
    const bool sameKey = context.keyed && context.key == m_key;
    context.keyed = false;
    if (sameKey ? EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1
                : EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, m_key.data(), iv) != 1)
        return false;
    if (EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
        return false;
    context.key = m_key;
    context.keyed = true;
    int written = 0;
    int last = 0;
    return EVP_DecryptUpdate(ctx, out + offset, &written, data + offset, size) == 1 &&
           EVP_DecryptFinal_ex(ctx, out + offset + written, &last) == 1 && written + last == size;
}

QByteArray FileCipher::seal(const QByteArray& plain, std::uint32_t page,
                            const QByteArray& iv) const {
    const int offset = page == 1 ? kSaltSize : 0;
    if (plain.size() != m_pageSize - kReserve - offset || iv.size() != kIvSize)
        return {};
    QByteArray sealed(m_pageSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::memcpy(out + offset, plain.constData(), size_t(plain.size()));
    if (!sealInPlace(out, page, reinterpret_cast<const unsigned char*>(iv.constData())))
        return {};
    return sealed;
}

bool FileCipher::sealInPlace(unsigned char* data, std::uint32_t page,
                             const unsigned char* iv) const {
    const int offset = page == 1 ? kSaltSize : 0;
    const int size = m_pageSize - kReserve - offset;
    unsigned char* reserve = data + m_pageSize - kReserve;
    // Nothing of what the reserve held before is written out.
    std::memcpy(reserve, iv, kIvSize);
    std::memset(reserve + kIvSize, 0, kReserve - kIvSize);
    thread_local std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, m_key.data(), reserve) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), data + offset, &written, data + offset, size) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), data + offset + written, &last) != 1 ||
        written + last != size)
        return false;
    if (page == 1)
        std::memcpy(data, m_salt.constData(), kSaltSize);
    // The code follows the IV; authentic() computes the same.
    return pageCode(data, page, reserve + kIvSize);
}

FirstPage CheckFirstPage(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file);
    const QByteArray head = file.read(Connection::kPageSize);
    if (file.error() != QFile::NoError)
        unreadable(path, file);
    FirstPage first;
    if (head.isEmpty())
        return first;
    const QByteArray salt = head.left(FileCipher::kSaltSize);
    for (const int pageSize : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        if (head.size() < pageSize)
            continue;
        FileCipher cipher(key, salt, pageSize);
        const auto* page = reinterpret_cast<const unsigned char*>(head.constData());
        if (!cipher.authentic(page, 1))
            continue;
        const QByteArray plain = cipher.decrypt(page, 1);
        // Bytes 18 and 19: the write and read versions, 1 for the rollback
        // journal and 2 for the write-ahead log; byte 20 the reserve.
        if (plain.size() < 8 || headerPageSize(plain) != pageSize ||
            uchar(plain[4]) != FileCipher::kReserve)
            notADatabase(path);
        const uchar write = uchar(plain[2]);
        const uchar read = uchar(plain[3]);
        if (write < 1 || write > 2 || read < 1 || read > 2)
            notADatabase(path);
        first.pageSize = pageSize;
        first.writeAheadLog = write == 2 && read == 2;
        first.rollbackJournal = write == 1 && read == 1;
        first.cipher.emplace(cipher);
        return first;
    }
    notADatabase(path);
}

namespace {

// Pages are proved and decrypted a chunk at a time, chunks handed out in turn
// to a few threads: the cipher, not the copy, is what a large file waits for.
constexpr qsizetype kImageChunkBytes = qsizetype(1) << 20;
constexpr unsigned kImageThreads = 4;

// Proves the pages of `image` in [begin, end) and decrypts them in place; the
// page numbers follow from the offsets.  False at the first page not proved.
bool openPages(unsigned char* image, qsizetype begin, qsizetype end, const FileCipher& cipher) {
    const qsizetype pageSize = cipher.pageSize();
    for (qsizetype at = begin; at < end; at += pageSize) {
        const auto page = std::uint32_t(at / pageSize + 1);
        unsigned char* data = image + at;
        if (!cipher.authentic(data, page) || !cipher.decryptInto(data, page, data))
            return false;
        if (page == 1)
            std::memcpy(data, FileCipher::kPlainHeader, FileCipher::kSaltSize);
    }
    return true;
}

// Runs `work(begin, end)` over `total` bytes in chunks of whole pages, on up
// to kImageThreads threads (this one among them), until every chunk is done
// or one call returns false, which stops the others at their next chunk.
// True when every chunk was done.
template <typename Work> bool everyChunk(qsizetype total, int pageSize, const Work& work) {
    const qsizetype chunk = std::max<qsizetype>(pageSize, kImageChunkBytes / pageSize * pageSize);
    const qsizetype chunks = (total + chunk - 1) / chunk;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stopped{false};
    const auto run = [&] {
        for (;;) {
            const qsizetype index = next.fetch_add(1);
            if (index >= chunks || stopped.load())
                return;
            const qsizetype begin = index * chunk;
            if (!work(begin, std::min(total, begin + chunk)))
                stopped.store(true);
        }
    };
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype helpers =
        std::max<qsizetype>(0, std::min({cores, qsizetype(kImageThreads), chunks}) - 1);
    std::vector<std::thread> threads;
    threads.reserve(size_t(helpers));
    try {
        for (qsizetype i = 0; i < helpers; ++i)
            threads.emplace_back(run);
    } catch (const std::system_error&) {
        // No thread to spare: the ones started, and this one, do the rest.
    }
    run();
    for (std::thread& thread : threads)
        thread.join();
    return !stopped.load();
}

QByteArray allocateImage(qsizetype size, const QString& path) {
    try {
        return ImageBuffer(size);
    } catch (const std::bad_alloc&) {
        throw DbError(DbError::FileError,
                      QStringLiteral("\"%1\" could not be read: out of memory.").arg(path));
    }
}

// Reads the file a chunk at a time, each chunk by the thread that proves it:
// into place in `image` when one is given, decrypting it there, else into
// the thread's own buffer, only proving it.  Throws as AuthenticateEveryPage.
void proveFile(const QString& path, const FileCipher& cipher, QByteArray* decrypted) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file);
    const qsizetype size = file.size();
    if (size % cipher.pageSize() != 0)
        notADatabase(path);
    unsigned char* image = nullptr;
    if (decrypted) {
        *decrypted = allocateImage(size, path);
        image = reinterpret_cast<unsigned char*>(decrypted->data());
    }
    const int fd = file.handle();
    std::atomic<int> readError{0};
    std::atomic<bool> shorter{false};
    const bool whole = everyChunk(size, cipher.pageSize(), [&](qsizetype begin, qsizetype end) {
        thread_local std::vector<unsigned char> own;
        unsigned char* data = image;
        qsizetype base = 0; // the file offset of data[0]
        if (!image) {
            own.resize(size_t(kImageChunkBytes) + size_t(cipher.pageSize()));
            data = own.data();
            base = begin;
        }
        for (qsizetype at = begin; at < end;) {
            const ssize_t got = ::pread(fd, data + (at - base), size_t(end - at), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                readError.store(errno);
                return false;
            }
            if (got == 0) { // the file shrank under us
                shorter.store(true);
                return false;
            }
            at += got;
        }
        if (image)
            return openPages(data, begin, end, cipher);
        const qsizetype pageSize = cipher.pageSize();
        for (qsizetype at = begin; at < end; at += pageSize) {
            if (!cipher.authentic(data + (at - base), std::uint32_t(at / pageSize + 1)))
                return false;
        }
        return true;
    });
    if (const int error = readError.load()) {
        throw DbError(
            DbError::FileError,
            QStringLiteral("\"%1\" could not be read: %2.").arg(path, qt_error_string(error)));
    }
    if (!whole || shorter.load())
        notADatabase(path);
}

} // namespace

void AuthenticateEveryPage(const QString& path, const FileCipher& cipher) {
    proveFile(path, cipher, nullptr);
}

QByteArray DecryptedImage(const QString& path, const FileCipher& cipher) {
    QByteArray image;
    proveFile(path, cipher, &image);
    return image;
}

QByteArray DecryptedImage(QByteArrayView file, const FileCipher& cipher, const QString& name) {
    if (file.size() % cipher.pageSize() != 0)
        notADatabase(name);
    QByteArray image = allocateImage(file.size(), name);
    auto* data = reinterpret_cast<unsigned char*>(image.data());
    const bool whole =
        everyChunk(file.size(), cipher.pageSize(), [&](qsizetype begin, qsizetype end) {
            std::memcpy(data + begin, file.data() + begin, size_t(end - begin));
            return openPages(data, begin, end, cipher);
        });
    if (!whole)
        notADatabase(name);
    return image;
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
    if (page == 0 || !cipher.authentic(data, page))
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
