#include "storage/FileCipher.h"

#include "StorageFixture.h"
#include "db/Connection.h"
#include "storage/AesCbc.h"
#include "storage/WrittenPages.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace qm {
namespace {

using test::SealedPages;
using test::sealPages;

using FileCipherTest = test::ScratchFolderTest;

// Pages encrypted several at a time (their chains side by side on the
// processor's AES instructions and their codes two at a time on its SHA
// instructions, where it has them, or on the library's calls) are byte for
// byte what the library's calls give one at a time, for any number of pages,
// page 1 among them, at either page size, their checks taken as they were
// encrypted; opened together they prove and decrypt as written, all but one
// changed by a byte.
TEST(FileCipherPages, SeveralAtATimeAreWhatTheLibraryGivesOneAtATime) {
    std::mt19937 random(4242);
    for (const auto& [pageSize, aesInstructions] :
         {std::pair{8192, true}, std::pair{1024, true}, std::pair{8192, false}}) {
        const bool aesBefore = AesCbcPages::allow(aesInstructions);
        const QByteArray salt(FileCipher::kSaltSize, '\x17');
        const FileCipher cipher(QStringLiteral("a key"), salt, pageSize);
        std::optional<FileCipher> library;
        {
            const test::Sha1Instructions none(false);
            library.emplace(QStringLiteral("a key"), salt, pageSize);
        }
        for (const int count : {1, 2, 3, 7, 8, 9, 17}) {
            SCOPED_TRACE(testing::Message() << pageSize << " bytes, " << count << " pages");
            QByteArray pages(qsizetype(count) * pageSize, '\0');
            for (char& byte : pages)
                byte = char(random());
            std::vector<std::uint32_t> numbers;
            for (int i = 0; i < count; ++i)
                numbers.push_back(i == count / 2 ? 1u : std::uint32_t(2 + random() % 5000));
            QByteArray ivs(qsizetype(count) * FileCipher::kIvSize, '\0');
            for (char& byte : ivs)
                byte = char(random());
            QByteArray oneByOne = pages;
            auto* single = reinterpret_cast<unsigned char*>(oneByOne.data());
            const auto* iv = reinterpret_cast<const unsigned char*>(ivs.constData());
            for (int i = 0; i < count; ++i)
                library->encryptInPlace(single + qsizetype(i) * pageSize, numbers[size_t(i)],
                                        iv + i * FileCipher::kIvSize);
            QByteArray together = pages;
            auto* many = reinterpret_cast<unsigned char*>(together.data());
            std::vector<std::array<std::uint32_t, 4>> checks(static_cast<size_t>(count));
            cipher.encryptPagesInPlace(many, numbers.data(), count, iv, checks.data());
            EXPECT_EQ(together, oneByOne);
            // Each page's check, taken as it was encrypted, is its bytes'.
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(checks[size_t(i)],
                          WrittenPages::checkBytewise(many + qsizetype(i) * pageSize, pageSize))
                    << i;

            const int changed = count - 1;
            together[qsizetype(changed) * pageSize + 100] ^= 1;
            const auto opened = std::make_unique<bool[]>(size_t(count));
            cipher.openPagesInPlace(many, numbers.data(), count, opened.get());
            for (int i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(opened[size_t(i)], i != changed);
                const int offset = numbers[size_t(i)] == 1 ? FileCipher::kSaltSize : 0;
                const qsizetype plain = pageSize - FileCipher::kReserve - offset;
                if (i != changed) {
                    EXPECT_EQ(together.mid(qsizetype(i) * pageSize + offset, plain),
                              pages.mid(qsizetype(i) * pageSize + offset, plain));
                }
            }
        }
        AesCbcPages::allow(aesBefore);
    }
}

TEST_F(FileCipherTest, PagesOfFilesOfOtherKeysDecryptInTurn) {
    const FileCipher one(DatabaseKey(), QByteArray("first-test-salt!"),
                         Connection::kLegacyPageSize);
    const FileCipher two(DatabaseKey(), QByteArray("other-test-salt!"),
                         Connection::kLegacyPageSize);
    const SealedPages first = sealPages(one, 3);
    const SealedPages second = sealPages(two, 3);
    const int size = Connection::kLegacyPageSize;
    const auto plain = [size](const SealedPages& sealed, int page) {
        return sealed.image.mid(qsizetype(page - 1) * size + (page == 1 ? 16 : 0),
                                size - FileCipher::kReserve - (page == 1 ? 16 : 0));
    };
    const auto sealedPage = [size](const SealedPages& sealed, int page) {
        return reinterpret_cast<const unsigned char*>(sealed.file.constData()) +
               qsizetype(page - 1) * size;
    };
    for (const int page : {2, 3, 1}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(one.decrypt(sealedPage(first, page), std::uint32_t(page)), plain(first, page));
        EXPECT_EQ(two.decrypt(sealedPage(second, page), std::uint32_t(page)), plain(second, page));
    }
}

} // namespace
} // namespace qm
