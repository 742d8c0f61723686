// The order of an index's keys as the engine orders them, and the digest
// that holds an index's entries against its table's rows.
#include "storage/IndexEntries.h"

#include "QtPrinting.h"
#include "RecordValues.h"
#include "storage/EntryDigest.h"
#include "storage/KeyOrder.h"
#include "storage/RecordFormat.h"

#include <QByteArray>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <utility>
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

// A whole number reads back as written at each width the engine writes,
// at the edges of its range and of its sign.
TEST(RecordFormat, WholeNumbersReadAtEveryWidth) {
    for (const int width : {1, 2, 3, 4, 6, 8}) {
        const qint64 top =
            width == 8 ? std::numeric_limits<qint64>::max() : (qint64(1) << (8 * width - 1)) - 1;
        for (const qint64 value : {qint64(0), qint64(1), qint64(-1), top, -top - 1, top / 3,
                                   -top / 5, qint64(0x5a) - 0x80}) {
            const Record made = record({whole(value, width)});
            EXPECT_EQ(IntegerAt(made.data() + made.fields[0].offset, made.fields[0]), value)
                << width << " bytes";
        }
    }
    const Record constants = record({zeroOrOne(0), zeroOrOne(1)});
    EXPECT_EQ(IntegerAt(constants.data(), constants.fields[0]), 0);
    EXPECT_EQ(IntegerAt(constants.data(), constants.fields[1]), 1);
}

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

namespace {

// Bytes that may hold a NUL, from a literal.
template <size_t N> QByteArray raw(const char (&bytes)[N]) {
    return QByteArray(bytes, qsizetype(N - 1));
}

// A field bound as the engine takes a value of its kind.
void bindField(sqlite3_stmt* statement, int index, const Record& made) {
    const RecordField& field = made.fields[0];
    const unsigned char* at = made.data() + field.offset;
    switch (field.kind) {
    case RecordField::Kind::Null:
        sqlite3_bind_null(statement, index);
        return;
    case RecordField::Kind::Integer:
        sqlite3_bind_int64(statement, index, IntegerAt(at, field));
        return;
    case RecordField::Kind::Real:
        sqlite3_bind_double(statement, index, RealAt(at));
        return;
    case RecordField::Kind::Text:
        sqlite3_bind_text(statement, index, reinterpret_cast<const char*>(at), int(field.size),
                          SQLITE_TRANSIENT);
        return;
    case RecordField::Kind::Blob:
        sqlite3_bind_blob(statement, index, at, int(field.size), SQLITE_TRANSIENT);
        return;
    }
}

// A plain database in memory, the engine's own: statements run on it, their
// rows read as texts.
class PlainEngine {
public:
    PlainEngine() { EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK); }
    ~PlainEngine() { sqlite3_close(m_db); }
    PlainEngine(const PlainEngine&) = delete;
    PlainEngine& operator=(const PlainEngine&) = delete;

    // Runs `sql` with `bound` as its one parameter (none when null); each
    // row's columns as 64-bit numbers.
    std::vector<std::vector<qint64>> rows(const char* sql, const Record* bound = nullptr) {
        sqlite3_stmt* statement = nullptr;
        std::vector<std::vector<qint64>> rows;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return rows;
        }
        if (bound)
            bindField(statement, 1, *bound);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<qint64>& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                row.push_back(sqlite3_column_int64(statement, i));
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

// The judge's order and equality of values, held against the engine's own
// over the values where the two could part: every pair compared by the
// engine's <, = and IS, with and without NOCASE, and the order of its
// indexes, in a column of no affinity that keeps each value as bound.  A
// NaN the engine never stores (bound, it becomes nothing) and the account
// refuses before it compares anything; so no NaN is compared here.
TEST(KeyOrder, ValuesCompareAsTheEngineComparesThem) {
    const double infinity = std::numeric_limits<double>::infinity();
    const qint64 least = std::numeric_limits<qint64>::min();
    const qint64 most = std::numeric_limits<qint64>::max();
    struct Edge {
        const char* name;
        Value value;
    };
    const Edge edges[] = {
        {"nothing", null()},
        {"-infinity", real(-infinity)},
        {"-2^63", whole(least, 8)},
        {"-2^63 as a real", real(-9223372036854775808.0)},
        {"-2^53 - 1", whole(-(qint64(1) << 53) - 1, 8)},
        {"-2^53 as a real", real(-9007199254740992.0)},
        {"-1.5", real(-1.5)},
        {"-0.0", real(-0.0)},
        {"0", zeroOrOne(0)},
        {"0.0", real(0.0)},
        {"1", zeroOrOne(1)},
        {"1.0", real(1.0)},
        {"2^53 as a real", real(9007199254740992.0)},
        {"2^53", whole(qint64(1) << 53, 8)},
        {"2^53 + 1", whole((qint64(1) << 53) + 1, 8)},
        {"2^53 + 2 as a real", real(9007199254740994.0)},
        {"2^63 - 1", whole(most, 8)},
        {"2^63 as a real", real(9223372036854775808.0)},
        {"+infinity", real(infinity)},
        {"an empty text", text("")},
        {"a NUL", text(raw("\0"))},
        {"a", text("a")},
        {"A", text("A")},
        {"a, NUL", text(raw("a\0"))},
        {"a, NUL, b", text(raw("a\0b"))},
        {"a, NUL, x", text(raw("a\0x"))},
        {"a, NUL, y", text(raw("a\0y"))},
        {"A, NUL, y", text(raw("A\0y"))},
        {"a, NUL, zz", text(raw("a\0zz"))},
        {"ab", text("ab")},
        {"AB", text("AB")},
        {"a capital E acute", text("\xc3\x89")},
        {"a small e acute", text("\xc3\xa9")},
        {"an empty blob", blob("")},
        {"a blob of a NUL", blob(raw("\0"))},
        {"a blob of two NULs", blob(raw("\0\0"))},
        {"a blob of a, NUL, x", blob(raw("a\0x"))},
        {"a blob of a", blob("a")},
    };
    const qsizetype count = qsizetype(std::size(edges));
    std::vector<Record> records;
    for (const Edge& edge : edges)
        records.push_back(record({edge.value}));

    PlainEngine engine;
    engine.rows("CREATE TABLE v (x)");
    engine.rows("CREATE INDEX by_bytes ON v (x)");
    engine.rows("CREATE INDEX by_letters ON v (x COLLATE NOCASE)");
    for (const Record& made : records)
        engine.rows("INSERT INTO v (x) VALUES (?)", &made);
    // Each kept as bound: the kinds the engine reads back are the fields'.
    const auto kinds = engine.rows("SELECT CASE typeof(x) WHEN 'null' THEN 0 WHEN 'integer' THEN 1 "
                                   "WHEN 'real' THEN 2 WHEN 'text' THEN 3 ELSE 4 END FROM v ORDER "
                                   "BY rowid");
    ASSERT_EQ(qsizetype(kinds.size()), count);
    for (qsizetype i = 0; i < count; ++i)
        EXPECT_EQ(kinds[size_t(i)][0], int(records[size_t(i)].fields[0].kind)) << edges[i].name;

    // A NaN: the engine stores nothing, and the account refuses its bytes.
    const Record nan = record({realBits(0x7ff8000000000000)});
    EXPECT_TRUE(IsNaNReal(nan.data() + nan.fields[0].offset));
    for (const Record& made : records) {
        if (made.fields[0].kind == RecordField::Kind::Real) {
            EXPECT_FALSE(IsNaNReal(made.data() + made.fields[0].offset));
        }
    }
    engine.rows("CREATE TABLE n (x)");
    engine.rows("INSERT INTO n (x) VALUES (?)", &nan);
    EXPECT_EQ(engine.rows("SELECT x IS NULL FROM n"), (std::vector<std::vector<qint64>>{{1}}));

    // Every pair: a.x < b.x and a.x = b.x (nothing where either is nothing),
    // the same under NOCASE, and a.x IS b.x.
    const DigestKey key = DigestKey::fresh();
    const auto pairs =
        engine.rows("SELECT a.rowid, b.rowid, coalesce(a.x < b.x, -1), coalesce(a.x = b.x, -1), "
                    "coalesce(a.x < b.x COLLATE NOCASE, -1), coalesce(a.x = b.x COLLATE NOCASE, "
                    "-1), a.x IS b.x FROM v a, v b");
    ASSERT_EQ(qsizetype(pairs.size()), count * count);
    for (const std::vector<qint64>& pair : pairs) {
        const Record& a = records[size_t(pair[0] - 1)];
        const Record& b = records[size_t(pair[1] - 1)];
        const std::string names =
            std::string(edges[pair[0] - 1].name) + " against " + edges[pair[1] - 1].name;
        const bool nothing = a.fields[0].kind == RecordField::Kind::Null ||
                             b.fields[0].kind == RecordField::Kind::Null;
        for (const auto& [collation, column] :
             {std::pair{Collation::Binary, 2}, std::pair{Collation::NoCase, 4}}) {
            const int judged =
                CompareValues(a.data(), a.fields[0], b.data(), b.fields[0], collation);
            // An entry of the value alone orders as the value does.
            const int entries = CompareEntries(a.data(), a.fields, b.data(), b.fields, {collation});
            EXPECT_EQ((entries > 0) - (entries < 0), (judged > 0) - (judged < 0))
                << names << ", as an entry, " << int(collation);
            const qint64 less = nothing ? -1 : qint64(judged < 0);
            const qint64 equal = nothing ? -1 : qint64(judged == 0);
            EXPECT_EQ(pair[size_t(column)], less) << names << ", less, " << int(collation);
            EXPECT_EQ(pair[size_t(column) + 1], equal) << names << ", equal, " << int(collation);
        }
        // An index's entry and its row's values are one when the engine
        // holds them the same.
        EntryHash hashA(key);
        hashA.add(a.data() + a.fields[0].offset, a.fields[0]);
        EntryHash hashB(key);
        hashB.add(b.data() + b.fields[0].offset, b.fields[0]);
        EXPECT_EQ(qint64(hashA.value() == hashB.value()), pair[6]) << names << ", the same";
    }

    // Each index's entries, the value then the row id, in the engine's order
    // and in the judge's.
    for (const auto& [collation, index] :
         {std::pair{Collation::Binary, "by_bytes"}, std::pair{Collation::NoCase, "by_letters"}}) {
        SCOPED_TRACE(index);
        const QByteArray sql =
            QByteArray("SELECT rowid FROM v INDEXED BY ") + index +
            (collation == Collation::NoCase ? " ORDER BY x COLLATE NOCASE" : " ORDER BY x");
        std::vector<qint64> engineOrder;
        for (const std::vector<qint64>& row : engine.rows(sql.constData()))
            engineOrder.push_back(row[0]);
        std::vector<Record> entries;
        for (qsizetype i = 0; i < count; ++i)
            entries.push_back(record({edges[i].value, whole(i + 1, 1)}));
        std::vector<qint64> judgeOrder(static_cast<size_t>(count));
        std::iota(judgeOrder.begin(), judgeOrder.end(), 1);
        const std::vector<Collation> collations = {collation, Collation::Binary};
        std::sort(judgeOrder.begin(), judgeOrder.end(), [&](qint64 a, qint64 b) {
            const Record& ea = entries[size_t(a - 1)];
            const Record& eb = entries[size_t(b - 1)];
            return CompareEntries(ea.data(), ea.fields, eb.data(), eb.fields, collations) < 0;
        });
        EXPECT_EQ(judgeOrder, engineOrder);
    }
}
