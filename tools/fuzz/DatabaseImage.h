#pragma once

// A database file with every page decrypted in place, as a plain database
// file: page 1 begins with the header's text instead of the salt, and every
// page keeps its reserve (IV, code, padding) at its end.  A byte changed in an
// encrypted page only fails its code; changed in the image and sealed again,
// it reaches the page-1 check, the engine and the schema checks.  Images are
// sealed with one salt, so that the key is derived once in a process.

#include "db/Connection.h"
#include "storage/FileCipher.h"

#include <QtEndian>

namespace qm::fuzz {

inline const QByteArray& ImageSalt() {
    static const QByteArray salt("fuzz-image-salt!", FileCipher::kSaltSize);
    return salt;
}

// The image of an encrypted file whose pages all prove.
inline QByteArray OpenImage(const QByteArray& file, const FileCipher& cipher) {
    const int pageSize = cipher.pageSize();
    QByteArray image;
    for (qsizetype at = 0; at + pageSize <= file.size(); at += pageSize) {
        const auto page = std::uint32_t(at / pageSize + 1);
        const auto* data = reinterpret_cast<const unsigned char*>(file.constData() + at);
        if (page == 1)
            image += QByteArray("SQLite format 3", FileCipher::kSaltSize);
        image += cipher.decrypt(data, page);
        image += file.mid(at + pageSize - FileCipher::kReserve, FileCipher::kReserve);
    }
    return image;
}

// The page size an image is sealed with: the one its header names when that
// is the program's own size, else the size of older files, so that every
// other size named in the header meets the page-1 check.
inline int ImagePageSize(const QByteArray& image) {
    if (image.size() < FileCipher::kSaltSize + 2)
        return Connection::kLegacyPageSize;
    const int named = qFromBigEndian<quint16>(image.constData() + FileCipher::kSaltSize);
    return named == Connection::kPageSize ? named : Connection::kLegacyPageSize;
}

// The file an image stands for, each page sealed with `key`, ImageSalt() and
// the IVs and padding the image holds; a last part page is filled with
// zeros.  Empty for an empty image.
inline QByteArray SealImage(const QByteArray& image, const QString& key) {
    const int pageSize = ImagePageSize(image);
    const FileCipher cipher(key, ImageSalt(), pageSize);
    QByteArray file;
    for (qsizetype at = 0; at < image.size(); at += pageSize) {
        QByteArray page = image.mid(at, pageSize);
        page.append(pageSize - page.size(), '\0');
        const auto number = std::uint32_t(at / pageSize + 1);
        const int offset = number == 1 ? FileCipher::kSaltSize : 0;
        const int reserveAt = pageSize - FileCipher::kReserve;
        QByteArray sealed = cipher.encrypt(page.mid(offset, reserveAt - offset), number,
                                           page.mid(reserveAt, FileCipher::kIvSize));
        // The padding after the code is not covered by it.
        const int padding = reserveAt + FileCipher::kIvSize + FileCipher::kMacSize;
        sealed.replace(padding, pageSize - padding, page.mid(padding));
        file += sealed;
    }
    return file;
}

} // namespace qm::fuzz
