// Puts arbitrary bytes through the reader of a database's decrypted pages as
// the image of a file (DatabaseImage.h): the schema rows read from page 1's
// tree, the allow-list, and the account of every page: every tree's cells,
// their records and overflow chains, the free list.  Each must end in a result or a
// DbError, never a crash, a read out of bounds or a loop; no cipher runs, so
// the fuzzer spends its time on the pages themselves.
#include "DatabaseImage.h"
#include "core/DbError.h"
#include "storage/PageAccount.h"
#include "storage/SchemaReader.h"
#include "storage/StoredFile.h"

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
    file.pageSize = pageSize;
    ImagePages pages(image, pageSize);
    try {
        const QList<qm::SchemaRow> schema =
            qm::ReadStoredSchema(pages, file, QStringLiteral("fuzz.mdb"));
        if (!qm::IsProgramSchema(schema))
            return 0;
        qm::PageAccount account(file, schema, QStringLiteral("fuzz.mdb"),
                                qm::PageAccount::Limits::Checked);
        // Every page as the walk would feed it, then the free list.
        for (std::vector<std::uint32_t> wanted = account.wanted(16);
             !wanted.empty() && !account.failed(); wanted = account.wanted(16)) {
            for (const std::uint32_t page : wanted) {
                const unsigned char* data = pages.page(page);
                if (!data || !account.take(page, data))
                    break;
            }
        }
        if (!account.failed() && account.finish(pages)) {
            // What is counted is counted whole.
            for (const auto& table : account.rows()) {
                if (table.second < 0)
                    std::abort();
            }
        } else if (!account.failed()) {
            std::abort(); // a refusal always says why
        }
    } catch (const qm::DbError& error) {
        if (error.code() != qm::DbError::Damaged && error.code() != qm::DbError::NotADatabase)
            std::abort();
    }
    return 0;
}
