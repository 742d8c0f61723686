#include "storage/WrittenPages.h"

#include <array>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// Four quarters of 32 bytes each, the published CRC-32C vectors of the
// iSCSI standard: zeros, 0xff bytes, bytes rising from 0 and falling to 0.
std::array<unsigned char, 128> publishedQuarters() {
    std::array<unsigned char, 128> bytes{};
    for (int i = 0; i < 32; ++i) {
        bytes[size_t(32 + i)] = 0xff;
        bytes[size_t(64 + i)] = static_cast<unsigned char>(i);
        bytes[size_t(96 + i)] = static_cast<unsigned char>(31 - i);
    }
    return bytes;
}

} // namespace

TEST(WrittenPages, EachQuarterIsItsCrc32cWithOrWithoutTheInstruction) {
    const std::array<unsigned char, 128> bytes = publishedQuarters();
    const WrittenPages::Check published = {0x8a9136aa, 0x62a8ab43, 0x46dd794e, 0x113fdb5c};
    EXPECT_EQ(WrittenPages::checkOf(bytes.data(), int(bytes.size())), published);
    EXPECT_EQ(WrittenPages::checkBytewise(bytes.data(), int(bytes.size())), published);
}

// A page matches only what it was last written as: not an earlier version
// (a lost write), not a page never written, not another page's bytes.
TEST(WrittenPages, APageMatchesOnlyItsLastWriting) {
    std::array<unsigned char, 128> first = publishedQuarters();
    std::array<unsigned char, 128> second = first;
    second[70] ^= 1;
    WrittenPages written;
    written.note(3, WrittenPages::checkOf(first.data(), 128));
    written.note(3, WrittenPages::checkOf(second.data(), 128));
    written.note(5, WrittenPages::checkOf(first.data(), 128));
    EXPECT_TRUE(written.matches(3, second.data(), 128));
    EXPECT_FALSE(written.matches(3, first.data(), 128));
    EXPECT_FALSE(written.matches(5, second.data(), 128));
    EXPECT_TRUE(written.matches(5, first.data(), 128));
    EXPECT_FALSE(written.noted(4));
    EXPECT_FALSE(written.matches(4, first.data(), 128));
    EXPECT_FALSE(written.noted(0));
}
