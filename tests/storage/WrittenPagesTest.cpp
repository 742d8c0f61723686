#include "storage/WrittenPages.h"

#include "storage/Crc32c.h"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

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

// Every way of taking a page's check gives the same quarters: on the
// instruction or a byte at a time, two pages at once, or from the states of
// a part taken before (as a page's encryption takes them) and the rest.
TEST(WrittenPages, EveryWayOfTakingTheCheckAgrees) {
    std::mt19937 random(99);
    for (const int size : {128, 1024, 8192}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> first(static_cast<size_t>(size));
        std::vector<unsigned char> second(static_cast<size_t>(size));
        for (unsigned char& byte : first)
            byte = static_cast<unsigned char>(random());
        for (unsigned char& byte : second)
            byte = static_cast<unsigned char>(random());
        const WrittenPages::Check check = WrittenPages::checkBytewise(first.data(), size);
        EXPECT_EQ(WrittenPages::checkOf(first.data(), size), check);
        crc32c::Quarters one{}, two{};
        crc32c::quartersOfTwo(first.data(), second.data(), size, one, two);
        EXPECT_EQ(one, check);
        EXPECT_EQ(two, WrittenPages::checkBytewise(second.data(), size));
        const int quarter = size / 4;
        for (const int done : {0, 16, quarter, quarter + 48, size - 48, size}) {
            SCOPED_TRACE(done);
            crc32c::Quarters states{};
            for (int q = 0; q < 4; ++q) {
                const int end = std::min(done, (q + 1) * quarter);
                states[size_t(q)] = end > q * quarter
                                        ? crc32c::extend(crc32c::kStart, first.data() + q * quarter,
                                                         size_t(end - q * quarter))
                                        : crc32c::kStart;
            }
            EXPECT_EQ(crc32c::finishQuarters(states, first.data(), done, size), check);
        }
    }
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
