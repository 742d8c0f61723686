#pragma once

#include "storage/Sha1Block.h"

#include <QByteArray>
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
    // the HMAC the key gives it.  These calls throw std::bad_alloc when the
    // crypto library fails (it does so only short of memory): a page that
    // could not be checked is never told as one that failed its check.
    bool proves(const unsigned char* data, std::uint32_t page) const;
    // Proves the page (laid out as the file holds it) and decrypts it where
    // it lies, page 1 with the plain header where its salt was; false, the
    // page left as it was, when it does not prove.
    bool openInPlace(unsigned char* data, std::uint32_t page) const;
    // The same for `count` pages laid out one after another from `data`,
    // page i numbered `pages[i]`: `opened[i]` tells whether it proved (and
    // was decrypted).  Two pages' HMACs at a time where the processor has SHA
    // instructions.
    void openPagesInPlace(unsigned char* data, const std::uint32_t* pages, qsizetype count,
                          bool* opened) const;
    // Only the proof of the same: `proved[i]` tells whether page i carries
    // its HMAC; the pages are left as they are.
    void provePages(const unsigned char* data, const std::uint32_t* pages, qsizetype count,
                    bool* proved) const;
    // The same for a page already proved by other means.
    void openProvedInPlace(unsigned char* data, std::uint32_t page) const;
    // A proved page (laid out as the file holds it) decrypted into `out`
    // (another page's room), whole as openProvedInPlace leaves it where it
    // lies: the reserve as the file holds it, page 1 with the plain header.
    void openProvedInto(const unsigned char* data, std::uint32_t page, unsigned char* out) const;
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
    // `checks`, when given, receives each page's check as WrittenPages makes
    // it (the CRC-32C of each quarter of its bytes as encrypted), taken as
    // the page is encrypted where the processor can.
    void encryptPagesInPlace(unsigned char* data, const std::uint32_t* pages, qsizetype count,
                             const unsigned char* ivs,
                             std::array<std::uint32_t, 4>* checks = nullptr) const;

    // Frees the calling thread's cipher contexts; for a thread that ends
    // after it used ciphers.
    static void releaseThreadContexts();

private:
    // The page's HMAC (kMacSize bytes) into `code`.
    void pageHmac(const unsigned char* data, std::uint32_t page, unsigned char* code) const;
    // The same for `count` pages, page i at `data[i]`, numbered `pages[i]`,
    // its code into `codes[i]`.
    void pageHmacs(const unsigned char* const* data, const std::uint32_t* pages,
                   unsigned char* const* codes, qsizetype count) const;
    // The HMAC's message for page `page` at `data`, on the SHA instructions.
    sha1block::Hmac::Message macMessage(const unsigned char* data, std::uint32_t page,
                                        unsigned char* number, unsigned char* code) const;

    QByteArray m_salt;
    std::array<unsigned char, 32> m_key{};
    std::array<unsigned char, 32> m_macKey{};
    // The HMAC key's blocks hashed once, where the processor has SHA
    // instructions: about half the library's time a page (its calls cost
    // more than a page's few blocks, and one chain of blocks leaves the
    // instructions idle where two pages' run side by side).
    std::optional<sha1block::Hmac> m_pageMac;
    int m_pageSize;
};

} // namespace qm
