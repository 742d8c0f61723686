// Puts arbitrary bytes through the reader of a database's decrypted pages as
// the image of a file (DatabaseImage.h): the schema rows read from page 1's
// tree, the allow-list, and the walk over every table's rows with their
// record headers and overflow pages.  Each must end in a result or a
// DbError, never a crash, a read out of bounds or a loop; no cipher runs, so
// the fuzzer spends its time on the pages themselves.
#include "DatabaseImage.h"
#include "core/DbError.h"
#include "storage/StoredDatabase.h"
#include "storage/TableTree.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>

namespace {

// The image's pages, each as the engine reads it once decrypted.
class ImagePages : public qm::PageSource {
public:
    ImagePages(const QByteArray& image, int pageSize) : m_image(image), m_pageSize(pageSize) {}
    const unsigned char* page(std::uint32_t number) override {
        if (number < 1 || qint64(number) * m_pageSize > m_image.size())
            return nullptr;
        return reinterpret_cast<const unsigned char*>(m_image.constData()) +
               qint64(number - 1) * m_pageSize;
    }

private:
    const QByteArray& m_image;
    int m_pageSize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
    const int pageSize = qm::fuzz::ImagePageSize(image);
    if (image.size() < pageSize)
        return 0;
    const auto* header = reinterpret_cast<const unsigned char*>(image.constData());
    qm::StoredFile file;
    file.pages = qm::DatabasePages(header, image.size(), pageSize);
    // The reserve the header names, as the engine takes it.
    file.usableSize = pageSize - header[20];
    file.encoding = qFromBigEndian<quint32>(header + 56);
    if (file.pages < 1)
        return 0;
    ImagePages pages(image, pageSize);
    try {
        const qm::StoredTables found =
            qm::ReadStoredTables(pages, file, QStringLiteral("fuzz.mdb"));
        // What is counted is counted whole.
        for (const auto& table : found.rows) {
            if (table.second < 0)
                std::abort();
        }
    } catch (const qm::DbError& error) {
        if (error.code() != qm::DbError::Damaged && error.code() != qm::DbError::NotADatabase)
            std::abort();
    }
    return 0;
}
