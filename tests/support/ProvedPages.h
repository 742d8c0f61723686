#pragma once

#include "TestFiles.h"
#include "storage/FileCipher.h"
#include "storage/PageSizes.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qm::test {

// The whole pages of the file at `path` that `cipher` does not prove, the
// lock-byte page left out (the engine never writes it): none for a file the
// program wrote whole, its free pages included.
inline std::vector<std::uint32_t> UnprovedPages(const QString& path, const FileCipher& cipher) {
    const QByteArray bytes = readFile(path);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = cipher.pageSize();
    std::vector<std::uint32_t> unproved;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size) {
        const auto page = std::uint32_t(at / size + 1);
        if (page != LockBytePage(size) && !cipher.proves(data + at, page))
            unproved.push_back(page);
    }
    return unproved;
}

} // namespace qm::test
