/*
 * Derives a file's AES and HMAC keys from a passphrase and salt, then encrypts, decrypts and
 * proves pages in AES-256-CBC, each page's IV and HMAC-SHA1 kept in its reserve. A page must be
 * proved before it is opened; when writing, encryption comes first and the HMAC last, since the
 * HMAC covers the ciphertext and IV. OpenSSL contexts live per thread and keep their key from page
 * to page. Batch paths take two HMACs at once on SHA instructions and several AES chains at once
 * on AES instructions, falling back to one page at a time.
 */
#include "storage/FileCipher.h"

#include "storage/AesCbc.h"
#include "storage/Crc32c.h"
#include "storage/KeyDerivation.h"

#include <QHash>
#include <QMutex>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace qm {

namespace {

// Iterations for the encryption key, taken from the passphrase.
constexpr int kKdfIterations = 64000;
// The MAC key is derived from the encryption key, not the passphrase, so a few iterations add no
// weakness to guessing.
constexpr int kMacKdfIterations = 2;
// Each byte of the salt is XORed with this to make the MAC key's salt.
constexpr unsigned char kMacSaltMask = 0x3a;

struct DerivedKeys {
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 32> macKey{};
};

// The derivation costs tens of milliseconds; every open of the same file
// (and of its compacted copy, which keeps the salt) reuses it.
DerivedKeys derive(const QString& passphrase, const QByteArray& salt) {
    static QMutex mutex;
    // Keyed by the salt followed by the passphrase's UTF-8; the lock is held through a derivation,
    // so concurrent first opens derive in turn.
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
    // Never more than 17 entries: past 16 the whole cache is emptied instead of evicting one.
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
// One per thread, so page calls on different threads share no lock.
thread_local ThreadContexts threadContexts;

} // namespace

// m_pageMac is set only where SHA instructions exist; without it every HMAC goes through OpenSSL
// in pageHmac.
FileCipher::FileCipher(const QString& key, const QByteArray& salt, int pageSize)
    : m_salt(salt), m_pageSize(pageSize) {
    const DerivedKeys keys = derive(key, salt);
    m_key = keys.key;
    m_macKey = keys.macKey;
    if (sha1block::available())
        m_pageMac.emplace(m_macKey.data(), m_macKey.size());
}

void FileCipher::releaseThreadContexts() {
    ThreadContexts& contexts = threadContexts;
    EVP_MAC_CTX_free(contexts.mac);
    EVP_CIPHER_CTX_free(contexts.decrypt);
    EVP_CIPHER_CTX_free(contexts.encrypt);
    // Reset to defaults so a later use on this thread makes new contexts and keys them again.
    contexts = ThreadContexts{};
}

QByteArray FileCipher::rawKey() const {
    const QByteArray key(reinterpret_cast<const char*>(m_key.data()), qsizetype(m_key.size()));
    // Hex of the 32-byte key then of the salt: with a 16-byte salt, 64 + 32 = 96 hex digits.
    return "x'" + key.toHex() + m_salt.toHex() + "'";
}

sha1block::Hmac::Message FileCipher::macMessage(const unsigned char* data, std::uint32_t page,
                                                unsigned char* number, unsigned char* code) const {
    // Page 1's salt is left out of the MAC. For a 4096-byte page the message is 4096 - 48 + 16 =
    // 4064 bytes (4048 on page 1) from the offset through the IV, then the page number's four
    // little-endian bytes, written into `number`, which must outlive the sign call.
    const int offset = page == 1 ? kSaltSize : 0;
    qToLittleEndian(page, number);
    return {data + offset, size_t(m_pageSize - kReserve + kIvSize - offset), number, 4, code};
}

void FileCipher::pageHmacs(const unsigned char* const* data, const std::uint32_t* pages,
                           unsigned char* const* codes, qsizetype count) const {
    // Without SHA instructions each page is signed alone through OpenSSL.
    if (!m_pageMac || !sha1block::available()) {
        for (qsizetype i = 0; i < count; ++i)
            pageHmac(data[i], pages[i], codes[i]);
        return;
    }
    qsizetype i = 0;
    for (; i + 2 <= count; i += 2) {
        unsigned char first[4];
        unsigned char second[4];
        m_pageMac->signTwo(macMessage(data[i], pages[i], first, codes[i]),
                           macMessage(data[i + 1], pages[i + 1], second, codes[i + 1]));
    }
    // An odd count leaves one page: five pages are two pairs and page 5 alone.
    if (i < count)
        pageHmac(data[i], pages[i], codes[i]);
}

void FileCipher::pageHmac(const unsigned char* data, std::uint32_t page,
                          unsigned char* code) const {
    if (m_pageMac && sha1block::available()) {
        unsigned char number[4];
        m_pageMac->sign(macMessage(data, page, number, code));
        return;
    }
    const int offset = page == 1 ? kSaltSize : 0;
    const int covered = m_pageSize - kReserve + kIvSize - offset; // the page and its IV
    unsigned char number[4];
    qToLittleEndian(page, number);

    // Fetched once per process; each thread's context is created from it on first use.
    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    ThreadContexts& contexts = threadContexts;
    if (!contexts.mac)
        contexts.mac = EVP_MAC_CTX_new(hmac);
    EVP_MAC_CTX* ctx = contexts.mac;
    // The key and digest set up once a thread for a key: setting them again
    // looks the digest up under a lock that every thread shares.
    bool ready;
    // Same key as last time on this thread: a null key re-inits, keeping key and digest.
    if (contexts.macKeyed && contexts.macKey == m_macKey) {
        ready = ctx && EVP_MAC_init(ctx, nullptr, 0, nullptr) == 1;
    } else {
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
        // Cleared first so a failed init never leaves the old key marked as loaded.
        contexts.macKeyed = false;
        ready = ctx && EVP_MAC_init(ctx, m_macKey.data(), m_macKey.size(), params) == 1;
        if (ready) {
            contexts.macKey = m_macKey;
            contexts.macKeyed = true;
        }
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t macSize = 0;
    // Every failure throws, so a page that could not be checked never reads as one with a wrong
    // code; the size must be exactly 20, SHA-1's output.
    if (!ready || EVP_MAC_update(ctx, data + offset, size_t(covered)) != 1 ||
        EVP_MAC_update(ctx, number, sizeof number) != 1 ||
        EVP_MAC_final(ctx, mac, &macSize, sizeof mac) != 1 || macSize != size_t(kMacSize))
        throw std::bad_alloc();
    std::memcpy(code, mac, kMacSize);
}

bool FileCipher::proves(const unsigned char* data, std::uint32_t page) const {
    unsigned char code[kMacSize];
    pageHmac(data, page, code);
    // The stored code follows the IV in the reserve: bytes pageSize - 32 to pageSize - 12.
    return std::memcmp(code, data + m_pageSize - kReserve + kIvSize, kMacSize) == 0;
}

bool FileCipher::openInPlace(unsigned char* data, std::uint32_t page) const {
    // proves only reads, so a page that fails is left as the file holds it.
    if (!proves(data, page))
        return false;
    openProvedInPlace(data, page);
    return true;
}

void FileCipher::openPagesInPlace(unsigned char* data, const std::uint32_t* pages, qsizetype count,
                                  bool* opened) const {
    // All pages are proved first; only those with opened[i] true are then decrypted, the rest left
    // untouched.
    provePages(data, pages, count, opened);
    for (qsizetype i = 0; i < count; ++i) {
        if (opened[i])
            openProvedInPlace(data + i * m_pageSize, pages[i]);
    }
}

void FileCipher::provePages(const unsigned char* data, const std::uint32_t* pages, qsizetype count,
                            bool* proved) const {
    // Two at a time: a pair's codes side by side.
    for (qsizetype at = 0; at < count; at += 2) {
        // For three pages this is 2 then 1.
        const qsizetype now = std::min<qsizetype>(2, count - at);
        const unsigned char* pageData[2];
        unsigned char codes[2][kMacSize];
        unsigned char* codeOut[2] = {codes[0], codes[1]};
        for (qsizetype i = 0; i < now; ++i)
            pageData[i] = data + (at + i) * m_pageSize;
        // Codes go into local buffers, not the pages, which stay unchanged.
        pageHmacs(pageData, pages + at, codeOut, now);
        for (qsizetype i = 0; i < now; ++i)
            proved[at + i] =
                std::memcmp(codes[i], pageData[i] + m_pageSize - kReserve + kIvSize, kMacSize) == 0;
    }
}

void FileCipher::openProvedInPlace(unsigned char* data, std::uint32_t page) const {
    // The reserve is left as it was (IV and HMAC); only the encrypted part and page 1's first 16
    // bytes change.
    decryptInto(data, page, data);
    if (page == 1)
        std::memcpy(data, kPlainHeader, kSaltSize);
}

void FileCipher::openProvedInto(const unsigned char* data, std::uint32_t page,
                                unsigned char* out) const {
    decryptInto(data, page, out);
    // decryptInto writes only the encrypted part, so the reserve is copied to make `out` a whole
    // page.
    std::memcpy(out + m_pageSize - kReserve, data + m_pageSize - kReserve, kReserve);
    if (page == 1)
        std::memcpy(out, kPlainHeader, kSaltSize);
}

QByteArray FileCipher::decrypt(const unsigned char* data, std::uint32_t page) const {
    const int offset = page == 1 ? kSaltSize : 0;
    // Left uninitialized: the salt and reserve bytes it never writes fall outside what mid
    // returns.
    QByteArray plain(m_pageSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    decryptInto(data, page, out);
    // For 4096-byte pages: page 1 gives bytes 16 to 4047 (4032 bytes), other pages bytes 0 to
    // 4047.
    return plain.mid(offset, m_pageSize - kReserve - offset);
}

void FileCipher::decryptInto(const unsigned char* data, std::uint32_t page,
                             unsigned char* out) const {
    const int offset = page == 1 ? kSaltSize : 0;
    // Must be whole 16-byte blocks since padding is off: 4048 = 253 * 16, and 4032 = 252 * 16 on
    // page 1.
    const int size = m_pageSize - kReserve - offset;
    // The IV is the reserve's first 16 bytes.
    const unsigned char* iv = data + m_pageSize - kReserve;
    // The key schedule is kept from page to page of the same key; each page
    // sets only its IV.
    ThreadContexts& context = threadContexts;
    if (!context.decrypt)
        context.decrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* ctx = context.decrypt;
    if (!ctx)
        throw std::bad_alloc();
    // With the same key only the IV is set, keeping the key schedule; the flag is cleared until
    // init succeeds, so a throw forces a full init next time.
    const bool sameKey = context.decryptKeyed && context.decryptKey == m_key;
    context.decryptKeyed = false;
    if (sameKey ? EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, iv) != 1
                : EVP_DecryptInit_ex(ctx, aes256cbc(), nullptr, m_key.data(), iv) != 1)
        throw std::bad_alloc();
    // The page holds no padding block, so with padding on the final step would fail.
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
    // Empty when plain is not decrypt()'s length for this page or the IV is not 16 bytes.
    if (plain.size() != m_pageSize - kReserve - offset || iv.size() != kIvSize)
        return {};
    // Zeroed, so page 1's first 16 bytes hold zeros until encryptInPlace writes the salt.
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
    // Unlike decryption, the key is set in full on every page.
    if (!ctx || EVP_EncryptInit_ex(ctx, aes256cbc(), nullptr, m_key.data(), reserve) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
        EVP_EncryptUpdate(ctx, data + offset, &written, data + offset, size) != 1 ||
        EVP_EncryptFinal_ex(ctx, data + offset + written, &last) != 1 || written + last != size)
        throw std::bad_alloc();
    // Page 1's salt is written in the clear after encryption, which left its first 16 bytes alone.
    if (page == 1)
        std::memcpy(data, m_salt.constData(), kSaltSize);
    // The HMAC follows the IV; proves() computes the same.
    pageHmac(data, page, reserve + kIvSize);
}

void FileCipher::encryptPagesInPlace(unsigned char* data, const std::uint32_t* pages,
                                     qsizetype count, const unsigned char* ivs,
                                     std::array<std::uint32_t, 4>* checks) const {
    // CRCs of the whole finished page, reserve and HMAC included.
    const auto checkAfter = [&] {
        for (qsizetype i = 0; i < count; ++i)
            checks[i] = crc32c::quarters(data + i * m_pageSize, m_pageSize);
    };
    // Without AES instructions each page is done by encryptInPlace, checks taken afterward.
    if (!AesCbcPages::available()) {
        for (qsizetype i = 0; i < count; ++i)
            encryptInPlace(data + i * m_pageSize, pages[i], ivs + i * kIvSize);
        if (checks)
            checkAfter();
        return;
    }
    const AesCbcPages aes(m_key);
    // Each page's checks taken beside its chain where the processor can:
    // the quarters' CRCs of the encrypted part, the reserve's added after.
    const bool along = checks && AesCbcPages::crcAlong();
    // Pages other than 1 are chained from byte 0 through the end of the encrypted part.
    const qsizetype encrypted = m_pageSize - kReserve;
    unsigned char* chains[AesCbcPages::kMostAtOnce];
    const unsigned char* chainIvs[AesCbcPages::kMostAtOnce];
    crc32c::Quarters* chainChecks[AesCbcPages::kMostAtOnce];
    crc32c::Quarters states[AesCbcPages::kMostAtOnce];
    // Chains queued, at most kMostAtOnce before they are encrypted together.
    int pending = 0;
    const auto encryptPending = [&] {
        if (pending == 0)
            return;
        if (!along) {
            aes.encrypt(chains, chainIvs, pending, encrypted);
        } else {
            // states receives each quarter's CRC over the encrypted bytes, quarters of pageSize /
            // 4 (1024 for 4096-byte pages).
            aes.encrypt(chains, chainIvs, pending, encrypted, states, m_pageSize / 4);
            for (int j = 0; j < pending; ++j)
                *chainChecks[j] = states[j];
        }
        pending = 0;
    };
    for (qsizetype i = 0; i < count; ++i) {
        unsigned char* page = data + i * m_pageSize;
        // Page 1 keeps its salt in the clear: its chain is shorter.
        if (pages[i] == 1) {
            // Page 1 is finished here, HMAC included, so its check can be taken at once.
            encryptInPlace(page, 1, ivs + i * kIvSize);
            if (checks)
                checks[i] = crc32c::quarters(page, m_pageSize);
            continue;
        }
        unsigned char* reserve = page + encrypted;
        // The IV and a cleared reserve are laid down before encryption, as encryptInPlace does;
        // the chain reads its IV from the reserve.
        std::memcpy(reserve, ivs + i * kIvSize, kIvSize);
        std::memset(reserve + kIvSize, 0, kReserve - kIvSize);
        chains[pending] = page;
        chainIvs[pending] = reserve;
        // Points the chain at its caller's slot in checks.
        chainChecks[pending] = checks ? &checks[i] : nullptr;
        if (++pending == AesCbcPages::kMostAtOnce)
            encryptPending();
    }
    // Encrypts the last, partly filled batch.
    encryptPending();
    // The codes two at a time, page 1's given already.
    const unsigned char* macData[2];
    unsigned char* macCodes[2];
    std::uint32_t macPages[2];
    int held = 0;
    // Page 1 already carries its HMAC.
    for (qsizetype i = 0; i < count; ++i) {
        if (pages[i] == 1)
            continue;
        unsigned char* page = data + i * m_pageSize;
        macData[held] = page;
        macCodes[held] = page + m_pageSize - kReserve + kIvSize;
        macPages[held] = pages[i];
        if (++held == 2) {
            pageHmacs(macData, macPages, macCodes, held);
            held = 0;
        }
    }
    // The leftover page, if any; with none held it signs nothing.
    pageHmacs(macData, macPages, macCodes, held);
    // Checks wait until now because every HMAC has just been written into its reserve, which the
    // last quarter covers.
    if (!checks)
        return;
    for (qsizetype i = 0; i < count; ++i) {
        if (pages[i] == 1)
            continue;
        unsigned char* page = data + i * m_pageSize;
        // The quarters taken along the chain are completed with the reserve's bytes; otherwise the
        // whole page is read again.
        checks[i] = along ? crc32c::finishQuarters(checks[i], page, int(encrypted), m_pageSize)
                          : crc32c::quarters(page, m_pageSize);
    }
}

} // namespace qm
