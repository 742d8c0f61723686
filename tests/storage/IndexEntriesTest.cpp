// The order of an index's keys as the engine orders them, and the digest
// that holds an index's entries against its table's rows.
#include "storage/IndexEntries.h"

#include "QtPrinting.h"
#include "RecordValues.h"
#include "storage/EntryDigest.h"
#include "storage/KeyOrder.h"
#include "storage/RecordFormat.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

int compared(const Value& a, const Value& b, Collation collation = Collation::Binary) {
    const Record ra = record({a});
    const Record rb = record({b});
    return CompareValues(ra.data(), ra.fields[0], rb.data(), rb.fields[0], collation);
}

std::uint64_t hashOf(const DigestKey& key, const std::vector<Value>& values) {
    const Record made = record(values);
    EntryHash entry(key);
    for (const RecordField& field : made.fields)
        entry.add(made.data() + field.offset, field);
    return entry.value();
}

} // namespace

TEST(KeyOrder, ValuesStandInTheEnginesOrder) {
    const qint64 big = (qint64(1) << 53) + 1; // no double holds it
    struct Case {
        const char* name;
        Value lower;
        Value higher;
        Collation collation;
    };
    const Case cases[] = {
        {"nothing before a number", null(), whole(-5, 1), Collation::Binary},
        {"a number before a text", real(1e300), text("0"), Collation::Binary},
        {"a text before a blob", text("zzz"), blob("a"), Collation::Binary},
        {"whole numbers of other widths", whole(-70000, 4), whole(3, 1), Collation::Binary},
        {"the constants 0 and 1", zeroOrOne(0), zeroOrOne(1), Collation::Binary},
        {"an 8-byte and a 6-byte number", whole(-(qint64(1) << 60), 8), whole(1 << 30, 6),
         Collation::Binary},
        {"a whole number against a real", whole(2, 1), real(2.5), Collation::Binary},
        {"a real against a whole number no double holds", real(double(qint64(1) << 53)),
         whole(big, 8), Collation::Binary},
        {"a negative real", real(-0.5), zeroOrOne(0), Collation::Binary},
        {"capitals before small letters, byte for byte", text("Zeta"), text("alpha"),
         Collation::Binary},
        {"letter case set aside", text("alpha"), text("ZETA"), Collation::NoCase},
        {"only A-Z folded", text("Z"), text("\xc3\x89"), Collation::NoCase},
        {"a text before a longer one it begins", text("Ali"), text("ALIA"), Collation::NoCase},
        {"a blob before a longer one it begins", blob("ab"), blob("ab\x01"), Collation::Binary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(compared(c.lower, c.higher, c.collation), 0);
        EXPECT_GT(compared(c.higher, c.lower, c.collation), 0);
    }
    EXPECT_EQ(compared(whole(7, 1), whole(7, 4)), 0);
    EXPECT_EQ(compared(whole(7, 2), real(7.0)), 0);
    EXPECT_EQ(compared(text("Class Five"), text("CLASS FIVE"), Collation::NoCase), 0);
    EXPECT_NE(compared(text("Class Five"), text("CLASS FIVE")), 0);
}

// An entry compares field by field, each by its column's collation, the
// row id last.
TEST(KeyOrder, EntriesCompareFieldByFieldThenByRowId) {
    const std::vector<Collation> collations = {Collation::NoCase, Collation::Binary};
    const Record a = record({text("five"), whole(10, 1)});
    const Record b = record({text("FIVE"), whole(11, 1)});
    const Record c = record({text("Four"), whole(1, 1)});
    EXPECT_LT(CompareEntries(a.data(), a.fields, b.data(), b.fields, collations), 0);
    EXPECT_LT(CompareEntries(b.data(), b.fields, c.data(), c.fields, collations), 0);
    EXPECT_EQ(CompareEntries(a.data(), a.fields, a.data(), a.fields, collations), 0);
}

TEST(EntryDigest, AnEntryIsItsValuesAsTheEngineComparesThemForEquality) {
    const DigestKey key = DigestKey::fresh();
    const auto same = [&](const std::vector<Value>& a, const std::vector<Value>& b) {
        return hashOf(key, a) == hashOf(key, b);
    };
    EXPECT_TRUE(same({whole(5, 1), whole(9, 1)}, {whole(5, 4), whole(9, 2)}));
    EXPECT_TRUE(same({real(1500.0), whole(9, 1)}, {whole(1500, 2), whole(9, 1)}));
    EXPECT_TRUE(same({zeroOrOne(1)}, {whole(1, 1)}));
    EXPECT_TRUE(same({real(-0.0)}, {zeroOrOne(0)}));
    EXPECT_TRUE(same({whole(qint64(1) << 60, 8)}, {whole(qint64(1) << 60, 8)}));

    EXPECT_FALSE(same({text("ali")}, {text("Ali")}));
    EXPECT_FALSE(same({text("ab")}, {blob("ab")}));
    EXPECT_FALSE(same({text("")}, {null()}));
    EXPECT_FALSE(same({real(1500.5)}, {whole(1500, 2)}));
    EXPECT_FALSE(same({whole(5, 1), whole(6, 1)}, {whole(6, 1), whole(5, 1)}));
    EXPECT_FALSE(same({text("ab"), text("c")}, {text("a"), text("bc")}));
    EXPECT_FALSE(same({whole(5, 1)}, {whole(5, 1), null()}));
    EXPECT_FALSE(same({whole(qint64(1) << 56, 8)}, {whole((qint64(1) << 56) - 1, 8)}));
    // Longer than one run of elements.
    const QByteArray line(300, 'x');
    QByteArray other = line;
    other[299] = 'y';
    EXPECT_TRUE(same({text(line)}, {text(line)}));
    EXPECT_FALSE(same({text(line)}, {text(other)}));
}

// The same entries in any order and in any parts give one digest; one
// entry more, fewer, twice or changed gives another.
TEST(EntryDigest, AMultisetOfEntriesWhateverItsOrder) {
    const DigestKey key = DigestKey::fresh();
    const auto digestOf = [&](const std::vector<std::vector<Value>>& entries, size_t parts) {
        std::vector<EntryDigest> partial(parts);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Record made = record(entries[i]);
            EXPECT_TRUE(AddIndexEntry(key, made.data(), made.fields, entries[i].size(),
                                      partial[i % parts]));
        }
        EntryDigest whole;
        for (const EntryDigest& part : partial)
            whole.merge(part);
        return whole;
    };
    const std::vector<std::vector<Value>> entries = {
        {text("Five"), whole(1, 1)}, {text("Four"), whole(2, 1)}, {text("Five"), whole(3, 1)}};
    const EntryDigest digest = digestOf(entries, 1);
    EXPECT_EQ(digest.count(), 3);
    EXPECT_EQ(digestOf({entries[2], entries[0], entries[1]}, 2), digest);
    EXPECT_EQ(digestOf({entries[1], entries[2], entries[0]}, 3), digest);
    EXPECT_NE(digestOf({entries[0], entries[1]}, 1), digest);
    EXPECT_NE(digestOf({entries[0], entries[1], entries[2], entries[2]}, 1), digest);
    EXPECT_NE(digestOf({entries[0], entries[1], entries[1]}, 1), digest);
    // Two row ids swapped between the keys.
    EXPECT_NE(digestOf({{text("Five"), whole(2, 1)}, {text("Four"), whole(1, 1)}, entries[2]}, 1),
              digest);

    // An entry that is not the index's shape is refused.
    const Record noRowId = record({text("Five"), text("x")});
    EntryDigest refused;
    EXPECT_FALSE(AddIndexEntry(key, noRowId.data(), noRowId.fields, 2, refused));
    EXPECT_FALSE(AddIndexEntry(key, noRowId.data(), noRowId.fields, 3, refused));
}
