#include "storage/PageAccount.h"

#include "core/WorkerPool.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"
#include "storage/BTreePage.h"
#include "storage/EntryDigest.h"
#include "storage/FileCipher.h"
#include "storage/FileHeader.h"
#include "storage/FileRefusals.h"
#include "storage/IndexEntries.h"
#include "storage/KeyOrder.h"
#include "storage/NumericText.h"
#include "storage/PageLayout.h"
#include "storage/PageSizes.h"
#include "storage/RecordFormat.h"
#include "storage/SchemaReader.h"
#include "storage/StoredFile.h"
#include "storage/TableTree.h"

#include <QLocale>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace qm {

namespace {

// Pages taken before anyone referred to them, kept until someone does: with
// 8 KB pages, 4 MB.
constexpr std::size_t kMostAside = 512;

// The most characters the program writes into a column of this type, or -1
// for no bound (the bytes of a file).
qint64 boundOf(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
        return StoredLimits::kText;
    case ColumnType::LongText:
        return StoredLimits::kLongText;
    case ColumnType::Bytes:
    case ColumnType::Unknown:
        return -1;
    default:
        return StoredLimits::kShortText;
    }
}

// What the engine's full check lets a table's column hold by the column's
// affinity, which the engine applies to every value it stores there: no
// number in a TEXT column, no text that reads as a number in a column of a
// number affinity.  The kinds of value refused, a bit for each kind
// (RecordField::Kind); the row id's own column holds nothing of its own.
unsigned char kindsRuledOut(ColumnType type) {
    const auto bit = [](RecordField::Kind kind) { return (1u << unsigned(kind)); };
    if (type == ColumnType::AutoNumber)
        return 0;
    switch (affinityOf(type)) {
    case ColumnAffinity::Text:
        return bit(RecordField::Kind::Integer) | bit(RecordField::Kind::Real);
    case ColumnAffinity::Numeric:
    case ColumnAffinity::Integer:
    case ColumnAffinity::Real:
        return bit(RecordField::Kind::Text);
    case ColumnAffinity::Blob:
        break;
    }
    return 0;
}

QString tooManySessions() {
    return QStringLiteral("holds more than %1 sessions, more than a school can have")
        .arg(QLocale(QLocale::English).toString(StoredLimits::kSessions));
}

bool isType(const SchemaRow& row, const char* type) {
    return row.type == QLatin1String(type);
}

// One table's or index's tree, or the schema's: fixed once the account is
// made, so that the workers read it while pages are taken.
struct Tree {
    QString name;
    bool index = false;
    bool counted = false;  // a table, whose rows are told
    bool sessions = false; // the table of sessions, at most kSessions rows
    const TableDef* definition = nullptr;
    qsizetype columns = -1;                // the most values a row may hold, -1 for any
    std::vector<qint64> bounds;            // characters by field, -1 for none
    qint64 smallest = -1;                  // the smallest bound
    std::vector<unsigned char> ruledKinds; // a table's, by column; empty when none applies
    // A table: the indexes its rows give entries to, and the columns they
    // read (sorted, each once).
    std::vector<IndexShape> indexes;
    std::vector<int> keyColumns;
    // An index: its table, the table's column of each key field, how many
    // fields an entry holds (its keys and the row id) and how each compares.
    QString table;
    std::vector<int> fieldColumns;
    size_t entryFields = 0;
    std::vector<Collation> collations;
    bool judged = false; // an index held against its table and in order
};

// Why a page or a record fails, as found without the account's state.
struct Fault {
    enum class Kind : unsigned char {
        None,
        Page,
        Layout,
        Row,
        Values,
        Number,
        Text,
        Order,
        NumberInText, // a number in a column of TEXT affinity
        NumericText,  // a text that reads as a number, in a column of a number affinity
    };
    Kind kind = Kind::None;
    std::uint32_t page = 0;
    QString layout; // Layout: what PageLayoutProblem found
    std::uint32_t tree = 0;
    qsizetype column = 0; // Text: the column and its bound; the type's faults: the column
    qint64 bound = 0;
};

// A text whose characters are counted as its bytes arrive.
struct TextCount {
    qint64 begin = 0;
    qint64 end = 0;
    qint64 bound = 0;
    qsizetype column = 0;
    QStringDecoder decoder{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
    qint64 characters = 0;
};

// A text in a column of a number affinity whose bytes have not all arrived,
// read as far as they have.
struct PendingText {
    qint64 begin = 0;
    qint64 end = 0;
    qsizetype column = 0;
    NumericText reading;
};

// A real field whose eight bytes have not all arrived, and those that have.
struct PendingReal {
    qint64 offset = 0;
    std::array<unsigned char, 8> bytes{};
};

// A record read as its payload arrives: the local part, then each overflow
// page in turn.
struct Record {
    std::uint32_t tree = 0;
    std::uint32_t page = 0; // the page of its cell
    qint64 rowid = 0;       // a table's
    qint64 payload = 0;
    qint64 headerSize = 0;
    QByteArray header; // while the header spans pages
    bool parsed = false;
    std::vector<RecordField> fields;
    std::vector<PendingReal> reals; // in the order of their bytes
    std::vector<TextCount> texts;
    std::vector<PendingText> numericTexts; // in the order of their bytes

    void start(std::uint32_t ofTree, std::uint32_t onPage, qint64 payloadSize, qint64 key = 0) {
        tree = ofTree;
        page = onPage;
        rowid = key;
        payload = payloadSize;
        headerSize = 0;
        if (!header.isEmpty()) // nearly always: a call saved on every record
            header.clear();
        parsed = false;
        reals.clear();
        texts.clear();
        numericTexts.clear();
    }
};

bool fail(Fault& fault, Fault::Kind kind, const Record& record) {
    fault.kind = kind;
    fault.page = record.page;
    fault.tree = record.tree;
    return false;
}

bool ruledOut(Fault& fault, Fault::Kind kind, const Record& record, qsizetype column) {
    fault.column = column;
    return fail(fault, kind, record);
}

// Value `i` of a table's row, of a kind its column rules out unless it is a
// text that does not read as a number: at once where its bytes lie in
// [begin, end), a text that runs on past it as its bytes arrive.
bool checkType(const Tree& tree, Record& record, size_t i, const unsigned char* begin,
               const unsigned char* end, Fault& fault) {
    const RecordField& field = record.fields[i];
    if (field.kind != RecordField::Kind::Text)
        return ruledOut(fault, Fault::Kind::NumberInText, record, qsizetype(i));
    // A text longer than its column's bound is refused as such, or is no
    // number: a number's characters are its bytes.
    if (i < tree.bounds.size() && tree.bounds[i] >= 0 && field.size > tree.bounds[i])
        return true;
    if (field.offset + field.size > end - begin)
        record.numericTexts.push_back(
            {field.offset, field.offset + field.size, qsizetype(i), NumericText()});
    else if (ReadsAsNumber(begin + field.offset, field.size))
        return ruledOut(fault, Fault::Kind::NumericText, record, qsizetype(i));
    return true;
}

bool tooLong(Fault& fault, const Record& record, qsizetype column, qint64 bound) {
    fault.column = column;
    fault.bound = bound;
    return fail(fault, Fault::Kind::Text, record);
}

// The header whole in [begin, end), the payload's first bytes: its fields
// must fill the payload.
bool parse(const Tree& tree, Record& record, const unsigned char* begin, const unsigned char* end,
           Fault& fault) {
    if (!ReadRecordHeader(begin, end, record.payload, record.fields))
        return fail(fault, Fault::Kind::Row, record);
    const qint64 filled = record.fields.empty()
                              ? record.headerSize
                              : record.fields.back().offset + record.fields.back().size;
    if (filled != record.payload)
        return fail(fault, Fault::Kind::Row, record);
    record.parsed = true;
    if (tree.columns >= 0 && qsizetype(record.fields.size()) > tree.columns)
        return fail(fault, Fault::Kind::Values, record);
    // Reals judged here where their bytes are, the others as they arrive;
    // each value of a table's row against its column's type.
    const RecordField* fields = record.fields.data();
    const size_t values = record.fields.size();
    const unsigned char* ruledKinds = tree.ruledKinds.data();
    const size_t ruled = tree.ruledKinds.size();
    for (size_t i = 0; i < values; ++i) {
        const RecordField& field = fields[i];
        if (field.kind == RecordField::Kind::Real) {
            if (field.offset + 8 > end - begin)
                record.reals.push_back({field.offset, {}});
            else if (IsNaNReal(begin + field.offset))
                return fail(fault, Fault::Kind::Number, record);
        }
        if (i < ruled && (ruledKinds[i] >> unsigned(field.kind) & 1) != 0 &&
            !checkType(tree, record, i, begin, end, fault))
            return false;
    }
    // No value of a row this short can pass any bound.
    if (tree.smallest < 0 || record.payload <= tree.smallest)
        return true;
    const size_t count = std::min(record.fields.size(), tree.bounds.size());
    for (size_t i = 0; i < count; ++i) {
        const RecordField& field = record.fields[i];
        const qint64 bound = tree.bounds[size_t(i)];
        if (bound < 0 || field.size <= bound ||
            (field.kind != RecordField::Kind::Text && field.kind != RecordField::Kind::Blob))
            continue;
        // A character takes one to three bytes of UTF-8 (one of UTF-16).
        if (field.kind != RecordField::Kind::Text || field.size > 3 * bound)
            return tooLong(fault, record, qsizetype(i), bound);
        TextCount& text = record.texts.emplace_back();
        text.begin = field.offset;
        text.end = field.offset + field.size;
        text.bound = bound;
        text.column = qsizetype(i);
    }
    return true;
}

// Payload bytes [at, at + size) of the reals whose bytes did not lie whole
// where the record's header was read: each judged once its bytes are all
// here.
bool takeReals(Record& record, const unsigned char* bytes, qint64 at, qint64 size, Fault& fault) {
    size_t whole = 0;
    for (PendingReal& real : record.reals) {
        const qint64 begin = std::max(at, real.offset);
        const qint64 end = std::min(at + size, real.offset + 8);
        if (begin >= end)
            break;
        std::memcpy(real.bytes.data() + (begin - real.offset), bytes + (begin - at),
                    size_t(end - begin));
        if (end < real.offset + 8)
            break;
        if (IsNaNReal(real.bytes.data()))
            return fail(fault, Fault::Kind::Number, record);
        ++whole;
    }
    record.reals.erase(record.reals.begin(), record.reals.begin() + qsizetype(whole));
    return true;
}

// Takes payload bytes [at, at + size) of the record.
bool feed(const Tree& tree, Record& record, const unsigned char* bytes, qint64 at, qint64 size,
          Fault& fault) {
    if (!record.parsed) {
        if (at == 0 &&
            ReadRecordHeaderSize(bytes, bytes + size, record.payload, record.headerSize) == 0)
            return fail(fault, Fault::Kind::Row, record);
        const qint64 wanted = record.headerSize - at;
        if (at == 0 && wanted <= size) {
            if (!parse(tree, record, bytes, bytes + size, fault))
                return false;
        } else {
            // A header longer than the local part: on pages of 1 KB, a wide
            // row's may be.
            record.header.append(reinterpret_cast<const char*>(bytes),
                                 qsizetype(std::min(wanted, size)));
            if (record.header.size() == record.headerSize) {
                const auto* begin =
                    reinterpret_cast<const unsigned char*>(record.header.constData());
                if (!parse(tree, record, begin, begin + record.header.size(), fault))
                    return false;
                record.header = QByteArray();
            }
        }
    }
    if (!record.reals.empty() && !takeReals(record, bytes, at, size, fault))
        return false;
    for (auto text = record.numericTexts.begin(); text != record.numericTexts.end();) {
        const qint64 begin = std::max(at, text->begin);
        const qint64 end = std::min(at + size, text->end);
        if (begin < end)
            text->reading.feed(bytes + (begin - at), end - begin);
        if (at + size < text->end && !text->reading.settled()) {
            ++text;
            continue;
        }
        if (at + size >= text->end && text->reading.number())
            return ruledOut(fault, Fault::Kind::NumericText, record, text->column);
        text = record.numericTexts.erase(text);
    }
    for (auto text = record.texts.begin(); text != record.texts.end();) {
        const qint64 begin = std::max(at, text->begin);
        const qint64 end = std::min(at + size, text->end);
        if (begin < end)
            text->characters +=
                QString(text->decoder.decode(QByteArrayView(bytes + (begin - at), end - begin)))
                    .size();
        if (at + size < text->end) {
            ++text;
            continue;
        }
        if (text->characters > text->bound)
            return tooLong(fault, record, text->column, text->bound);
        text = record.texts.erase(text);
    }
    return true;
}

// The record's payload has all arrived.
bool settle(const Record& record, Fault& fault) {
    if (!record.parsed || !record.reals.empty() || !record.texts.empty() ||
        !record.numericTexts.empty())
        return fail(fault, Fault::Kind::Row, record);
    return true;
}

// A record whose payload lies whole on its page, `size` bytes: as feed()
// then settle(), without the bookkeeping of bytes still to come (a real or
// a text that reads as a number is judged where its bytes are; only a text
// whose characters must be counted is left to feed()).
bool readWhole(const Tree& tree, Record& record, const unsigned char* bytes, qint64 size,
               Fault& fault) {
    if (ReadRecordHeaderSize(bytes, bytes + size, record.payload, record.headerSize) == 0)
        return fail(fault, Fault::Kind::Row, record);
    if (!parse(tree, record, bytes, bytes + size, fault))
        return false;
    if (!record.texts.empty() && !feed(tree, record, bytes, 0, size, fault))
        return false;
    return settle(record, fault);
}

} // namespace

struct PageReading::Found {
    PageRole role;
    BTreePage tree; // its cells point into the bytes read
    Fault fault;    // the page's, or the first failing record's
    size_t faultCell = 0;
    // The entries of the page's records that lie whole on it: a table
    // leaf's by index of its table, an index page's its own.
    std::vector<EntryDigest> digests;
    Record record;                    // scratch
    std::vector<RecordField> earlier; // the fields of the cell before, when it lies whole here
};

PageReading::PageReading() : m(std::make_unique<Found>()) {}
PageReading::~PageReading() = default;
PageReading::PageReading(PageReading&&) noexcept = default;
PageReading& PageReading::operator=(PageReading&&) noexcept = default;

struct PageAccount::State {
    // The bytes of one field of a table's row that an index reads, kept as
    // the row arrives over its overflow pages.
    struct Capture {
        size_t column = 0;
        qint64 begin = 0;
        qint64 end = 0;
        QByteArray bytes;
    };

    struct Chain {
        Record record;
        qint64 received = 0; // payload bytes fed so far
        // An index's record: kept whole, to be ordered and counted once it
        // has arrived.  A table's row: the fields its indexes read.
        std::shared_ptr<IndexKey> key;
        std::vector<Capture> captures;
        bool capturing = false;
    };

    // The rowids a table's subtree may hold: above `low`, at most `high`.
    struct Keys {
        qint64 low = 0;
        qint64 high = 0;
        bool hasLow = false;
        bool hasHigh = false;
        bool holds(qint64 key) const { return (!hasLow || key > low) && (!hasHigh || key <= high); }
        Keys below(qint64 key) const { return {low, key, hasLow, true}; }
        Keys above(qint64 key) const { return {key, high, true, hasHigh}; }
    };

    // What a page referred to is, from what referred to it.
    struct Expected {
        enum class Use : unsigned char { Tree, Overflow };
        Use use = Use::Tree;
        int depth = 1;
        std::uint32_t tree = 0;
        std::unique_ptr<Chain> chain;
        Keys keys;
        // An index's page: the keys its entries lie strictly between.
        std::shared_ptr<IndexKey> low;
        std::shared_ptr<IndexKey> high;
    };

    QString path;
    StoredFile file;
    Limits limits = Limits::Checked;
    std::uint32_t lockPage = 0;
    std::uint32_t firstTrunk = 0;
    std::uint32_t freePages = 0;
    std::vector<Tree> trees;
    std::vector<qint64> treeRows;                         // by tree
    std::vector<int> leafDepth;                           // by tree, 0 until a leaf is taken
    std::vector<unsigned char> used;                      // by page number
    std::unordered_map<std::uint32_t, Expected> expected; // referred to, not yet taken
    std::deque<std::uint32_t> order;                      // referred to, not yet handed out
    std::unordered_map<std::uint32_t, std::vector<unsigned char>> aside;
    std::vector<std::uint32_t> readyAside; // referred to since they were set aside
    PageReading own;                       // a page read here, not by the workers
    std::optional<DbError> problem;
    QString unfitReason;
    std::vector<std::pair<QString, qint64>> rows;
    // Each index's entries as its table's rows give them and as its own
    // pages hold them, by tree; drawn afresh for every account.
    DigestKey digestKey = DigestKey::fresh();
    std::vector<EntryDigest> fromTable;
    std::vector<EntryDigest> fromIndex;
    KeyOrderWatch keyOrder;
    std::vector<RecordField> boundFields; // scratch

    // A copy's records are as the engine copied them from its source's, which
    // were read: a copy's account follows their overflow pages by their
    // sizes alone.
    bool readsRecords() const { return limits == Limits::Checked; }

    // Ties the index of tree `id` to its table's tree: the columns its
    // entries take from each row, and how each compares.  An index whose
    // columns are not all its table's keeps no shape, and no entry of it
    // matches one.
    void describeIndex(std::uint32_t id, const SchemaRow& row) {
        Tree& index = trees[id];
        index.judged = true;
        index.table = row.table;
        const std::optional<QStringList> columns = ProgramIndexColumns(row);
        const auto table = std::find_if(trees.begin(), trees.end(), [&](const Tree& tree) {
            return !tree.index && tree.definition && SameName(tree.name, row.table);
        });
        if (!columns || table == trees.end())
            return;
        IndexShape shape{id, {}};
        for (const QString& name : *columns) {
            const std::vector<ColumnDef>& defined = table->definition->columns;
            const auto column =
                std::find_if(defined.begin(), defined.end(), [&](const ColumnDef& c) {
                    return SameName(QLatin1String(c.name), name);
                });
            if (column == defined.end())
                return;
            const auto position = int(column - defined.begin());
            // A column that is the row id is stored as nothing in the row.
            shape.columns.push_back(column->type == ColumnType::AutoNumber ? -1 : position);
            index.fieldColumns.push_back(position);
            index.collations.push_back(column->type == ColumnType::Text ||
                                               column->type == ColumnType::LongText
                                           ? Collation::NoCase
                                           : Collation::Binary);
            if (limits == Limits::Checked)
                index.bounds.push_back(boundOf(column->type));
        }
        index.table = table->name;
        index.definition = table->definition;
        index.entryFields = shape.columns.size() + 1;
        index.collations.push_back(Collation::Binary);
        if (limits == Limits::Checked)
            index.bounds.push_back(-1);
        for (const int column : shape.columns) {
            if (column >= 0 && std::find(table->keyColumns.begin(), table->keyColumns.end(),
                                         column) == table->keyColumns.end())
                table->keyColumns.push_back(column);
        }
        std::sort(table->keyColumns.begin(), table->keyColumns.end());
        table->indexes.push_back(std::move(shape));
    }

    bool damaged(const QString& what) {
        if (!problem)
            problem.emplace(DbError::Damaged, DamagedMessage(path, what));
        return false;
    }
    bool malformedPage(std::uint32_t page) {
        return damaged(
            QStringLiteral("its page %1 does not hold what the database engine keeps there")
                .arg(page));
    }
    bool unfit(const QString& reason) {
        if (!problem) {
            unfitReason = reason;
            problem.emplace(DbError::Unfit, UnfitDatabaseMessage(path, reason));
        }
        return false;
    }
    bool told(const Fault& fault) {
        switch (fault.kind) {
        case Fault::Kind::None:
            return true;
        case Fault::Kind::Page:
            return malformedPage(fault.page);
        case Fault::Kind::Layout:
            return damaged(fault.layout);
        case Fault::Kind::Row:
            return damaged(QStringLiteral("a row on its page %1 is not laid out as the database "
                                          "engine lays it out")
                               .arg(fault.page));
        case Fault::Kind::Values:
            return damaged(QStringLiteral("a row on its page %1 holds more values than its table "
                                          "has columns")
                               .arg(fault.page));
        case Fault::Kind::Number:
            return damaged(NeverWrittenNumber(fault.page));
        case Fault::Kind::Text: {
            const Tree& tree = trees[fault.tree];
            const size_t column =
                tree.index ? size_t(tree.fieldColumns[size_t(fault.column)]) : size_t(fault.column);
            return unfit(
                QStringLiteral("holds a text longer than %1 characters in the column \"%2\" of "
                               "the table \"%3\", more than the program ever writes there")
                    .arg(QLocale(QLocale::English).toString(fault.bound),
                         QLatin1String(tree.definition->columns[column].name),
                         tree.index ? tree.table : tree.name));
        }
        case Fault::Kind::Order:
            return outOfOrder(fault.page);
        case Fault::Kind::NumberInText:
        case Fault::Kind::NumericText: {
            const Tree& tree = trees[fault.tree];
            const QLatin1String column(tree.definition->columns[size_t(fault.column)].name);
            const QString page = QString::number(fault.page);
            return damaged(fault.kind == Fault::Kind::NumberInText
                               ? QStringLiteral("a row of the table \"%1\" on its page %2 holds "
                                                "a number in the text column \"%3\"")
                                     .arg(tree.name, page, column)
                               : QStringLiteral("a row of the table \"%1\" on its page %2 holds "
                                                "a text in the column \"%3\" that the database "
                                                "engine would keep as a number")
                                     .arg(tree.name, page, column));
        }
        }
        return false;
    }
    bool outOfOrder(std::uint32_t page) {
        return damaged(
            QStringLiteral("its page %1 holds the entries of an index out of their order")
                .arg(page));
    }

    // Marks `page`, to which `from` refers, as used; false when it cannot be.
    bool claim(std::uint32_t from, std::uint32_t page) {
        if (page < 2 || qint64(page) > file.pages || page == lockPage)
            return damaged(QStringLiteral("its page %1 points to page %2, which no table may use")
                               .arg(from)
                               .arg(page));
        if (used[page])
            return damaged(QStringLiteral("its page %1 is used twice").arg(page));
        used[page] = 1;
        return true;
    }

    bool refer(std::uint32_t from, std::uint32_t page, Expected what) {
        if (!claim(from, page))
            return false;
        expected.emplace(page, std::move(what));
        order.push_back(page);
        if (!aside.empty() && aside.contains(page))
            readyAside.push_back(page);
        return true;
    }

    // The work on a page that needs only its bytes and what it is.
    void read(const PageRole& role, const unsigned char* data, PageReading::Found& out) const {
        out.role = role;
        out.fault = Fault{};
        out.faultCell = 0;
        if (role.overflow)
            return;
        const Tree& tree = trees[role.tree];
        if (!ReadBTreePage(role.page, data, file.usableSize, out.tree) ||
            out.tree.index() != tree.index) {
            out.fault.kind = Fault::Kind::Page;
            out.fault.page = role.page;
            return;
        }
        // Cells, free blocks and fragments as the engine's own check wants them.
        if (QString layout = PageLayoutProblem(out.tree, data, role.page, file.usableSize);
            !layout.isEmpty()) {
            out.fault.kind = Fault::Kind::Layout;
            out.fault.page = role.page;
            out.fault.layout = std::move(layout);
            return;
        }
        if (!out.tree.leaf() && !out.tree.index())
            return;
        out.digests.assign(tree.index ? 1 : tree.indexes.size(), EntryDigest{});
        if (!readsRecords())
            return;
        bool earlier = false; // the cell before lies whole on the page
        // Held here: what the loop writes is no business of these.
        const BTreeCell* const cells = out.tree.cells.data();
        const size_t count = out.tree.cells.size();
        const IndexShape* const shapes = tree.indexes.data();
        const size_t shapeCount = tree.indexes.size();
        EntryDigest* const digests = out.digests.data();
        Record& record = out.record;
        // A record that runs on over overflow pages is read as they come.
        for (size_t i = 0; i < count; ++i) {
            const BTreeCell& cell = cells[i];
            if (cell.overflow != 0) {
                earlier = false;
                continue;
            }
            record.start(role.tree, role.page, cell.payloadSize, cell.rowid);
            if (!readWhole(tree, record, cell.local, cell.localSize, out.fault)) {
                out.faultCell = i;
                return;
            }
            if (!tree.index) {
                const RecordField* const fields = record.fields.data();
                for (size_t j = 0; j < shapeCount; ++j)
                    AddRowEntry(
                        digestKey, shapes[j], cell.rowid, record.fields,
                        [&](size_t column) { return cell.local + fields[column].offset; },
                        digests[j]);
                continue;
            }
            if (!tree.judged)
                continue;
            if (!AddIndexEntry(digestKey, cell.local, record.fields, tree.entryFields,
                               digests[0])) {
                fail(out.fault, Fault::Kind::Row, record);
                out.faultCell = i;
                return;
            }
            // Each entry after the one before it; where either spills, the
            // account judges the pair once both have arrived.
            if (earlier && CompareEntries(cells[i - 1].local, out.earlier, cell.local,
                                          record.fields, tree.collations) >= 0) {
                fail(out.fault, Fault::Kind::Order, record);
                out.faultCell = i;
                return;
            }
            std::swap(out.earlier, record.fields);
            earlier = true;
        }
    }

    bool take(std::uint32_t page, const unsigned char* data, const PageReading* reading) {
        const auto found = expected.find(page);
        if (found == expected.end()) {
            // Taken already, a leaf of the free list, or not referred to yet.
            if (page >= 1 && qint64(page) <= file.pages && !used[page] &&
                aside.size() < kMostAside && !aside.contains(page))
                aside.emplace(page, std::vector<unsigned char>(data, data + file.usableSize));
            return true;
        }
        Expected what = std::move(found->second);
        expected.erase(found);
        if (what.use == Expected::Use::Overflow)
            return takeOverflow(page, data, what);
        const PageReading::Found* done = reading ? reading->m.get() : nullptr;
        if (!done || done->role.page != page || done->role.overflow ||
            done->role.tree != what.tree) {
            read(PageRole{page, what.tree, false}, data, *own.m);
            done = own.m.get();
        }
        return takeTreePage(page, data, what, *done);
    }

    bool takeTreePage(std::uint32_t page, const unsigned char* data, const Expected& what,
                      const PageReading::Found& reading) {
        if (what.depth > TableTree::kMaxDepth)
            return malformedPage(page);
        if (reading.fault.kind == Fault::Kind::Page || reading.fault.kind == Fault::Kind::Layout)
            return told(reading.fault);
        if (page == 1) {
            if (const QString header = HeaderProblem(data); !header.isEmpty())
                return damaged(header);
            firstTrunk = qFromBigEndian<quint32>(data + 32);
            freePages = qFromBigEndian<quint32>(data + 36);
        }
        const Tree& tree = trees[what.tree];
        const BTreePage& treePage = reading.tree;
        // The engine leaves no page of a tree empty but the root of an empty
        // one, and finds no row through one.
        if (treePage.cells.empty() && (!treePage.leaf() || what.depth != 1))
            return damaged(QStringLiteral("its page %1 holds nothing, though it is not the first "
                                          "page of an empty table or index")
                               .arg(page));
        // Every leaf of a tree lies at one depth, as the engine's own check wants.
        if (treePage.leaf()) {
            int& depth = leafDepth[what.tree];
            if (depth == 0)
                depth = what.depth;
            else if (depth != what.depth)
                return damaged(QStringLiteral("its page %1 lies deeper or higher in its tree than "
                                              "the tree's other leaves")
                                   .arg(page));
        }
        const bool index = treePage.index();
        const bool ordered = index && tree.judged;
        // An index's entries kept past this page: the bounds of the pages
        // below it and those that spill.
        std::vector<std::shared_ptr<IndexKey>> kept(ordered ? treePage.cells.size() : 0);
        const auto keyOf = [&](size_t i) -> const std::shared_ptr<IndexKey>& {
            const BTreeCell& cell = treePage.cells[i];
            if (!kept[i])
                kept[i] = cell.overflow != 0 ? std::make_shared<IndexKey>()
                                             : KeptKey(cell.local, cell.payloadSize);
            return kept[i];
        };
        // Its cells point into `data`, which the referrals below leave as it is.
        Keys keys = what.keys;
        for (size_t i = 0; i < treePage.cells.size(); ++i) {
            const BTreeCell& cell = treePage.cells[i];
            // A rowid outside the range its parent gives the page would be
            // found by no search: the engine's own check refuses it too.
            if (!index && !keys.holds(cell.rowid))
                return damaged(
                    QStringLiteral("its page %1 holds a row out of its table's order").arg(page));
            if (!treePage.leaf()) {
                Expected child{Expected::Use::Tree, what.depth + 1, what.tree, {}, {}, {}, {}};
                if (ordered) {
                    child.low = i == 0 ? what.low : keyOf(i - 1);
                    child.high = keyOf(i);
                } else if (!index) {
                    child.keys = keys.below(cell.rowid);
                    keys = keys.above(cell.rowid);
                }
                if (!refer(page, cell.child, std::move(child)))
                    return false;
            }
            if (!treePage.leaf() && !index)
                continue;
            if (!index && tree.counted && ++treeRows[what.tree] > StoredLimits::kSessions &&
                tree.sessions && limits == Limits::Checked)
                return unfit(tooManySessions());
            if (reading.fault.kind != Fault::Kind::None && i == reading.faultCell)
                return told(reading.fault);
            if (cell.overflow != 0 &&
                !takeSpilled(page, what.tree, cell, ordered ? keyOf(i) : nullptr))
                return false;
        }
        if (ordered && !takeIndexOrder(page, what, treePage, keyOf))
            return false;
        if (index) {
            fromIndex[what.tree].merge(reading.digests.front());
        } else if (treePage.leaf()) {
            for (size_t j = 0; j < tree.indexes.size(); ++j)
                fromTable[tree.indexes[j].tree].merge(reading.digests[j]);
        }
        if (treePage.leaf())
            return true;
        Expected right{Expected::Use::Tree, what.depth + 1, what.tree, {}, keys, {}, {}};
        if (ordered) {
            right.low = keyOf(treePage.cells.size() - 1);
            right.high = what.high;
        }
        return refer(page, treePage.rightmost, std::move(right));
    }

    // An index page's entries between the bounds its parent gives it, and
    // in order where one of two neighbours spills (the workers compared the
    // others).
    template <typename KeyOf>
    bool takeIndexOrder(std::uint32_t page, const Expected& what, const BTreePage& treePage,
                        const KeyOf& keyOf) {
        if (treePage.cells.empty())
            return true;
        const std::vector<Collation>* collations = &trees[what.tree].collations;
        const size_t last = treePage.cells.size() - 1;
        // A whole bound against a cell that lies whole on the page is
        // compared at once, the cell not kept.
        const auto inOrder = [&](const std::shared_ptr<IndexKey>& bound, size_t cell,
                                 bool boundFirst) {
            if (!bound)
                return true;
            const BTreeCell& near = treePage.cells[cell];
            if (!bound->complete || near.overflow != 0)
                return boundFirst ? keyOrder.ordered(bound, keyOf(cell), collations, page)
                                  : keyOrder.ordered(keyOf(cell), bound, collations, page);
            ReadRecordHeader(near.local, near.local + near.localSize, near.payloadSize,
                             boundFields);
            const auto* key = reinterpret_cast<const unsigned char*>(bound->bytes.constData());
            const int order =
                CompareEntries(key, bound->fields, near.local, boundFields, *collations);
            return boundFirst ? order < 0 : order > 0;
        };
        if (!inOrder(what.low, 0, true) || !inOrder(what.high, last, false))
            return outOfOrder(page);
        for (size_t i = 1; i <= last; ++i) {
            if ((treePage.cells[i - 1].overflow != 0 || treePage.cells[i].overflow != 0) &&
                !keyOrder.ordered(keyOf(i - 1), keyOf(i), collations, page))
                return outOfOrder(page);
        }
        return true;
    }

    // A cell whose record runs on over overflow pages: its local part now,
    // the rest as each page is taken.  `key`: an index's, filled as it arrives.
    bool takeSpilled(std::uint32_t page, std::uint32_t tree, const BTreeCell& cell,
                     std::shared_ptr<IndexKey> key) {
        auto chain = std::make_unique<Chain>();
        Record& record = chain->record;
        record.start(tree, page, cell.payloadSize, cell.rowid);
        chain->key = std::move(key);
        Fault fault;
        if (readsRecords() && !feed(trees[tree], record, cell.local, 0, cell.localSize, fault))
            return told(fault);
        keep(*chain, cell.local, 0, cell.localSize);
        chain->received = cell.localSize;
        return refer(page, cell.overflow,
                     Expected{Expected::Use::Overflow, 0, tree, std::move(chain), {}, {}, {}});
    }

    // Keeps what the chain's indexes will need of payload bytes [at, at + size).
    void keep(Chain& chain, const unsigned char* bytes, qint64 at, qint64 size) {
        if (chain.key) {
            chain.key->bytes.append(reinterpret_cast<const char*>(bytes), qsizetype(size));
            return;
        }
        const Tree& tree = trees[chain.record.tree];
        if (tree.indexes.empty() || !chain.record.parsed)
            return;
        if (!chain.capturing) {
            chain.capturing = true;
            for (const int column : tree.keyColumns) {
                if (size_t(column) < chain.record.fields.size()) {
                    const RecordField& field = chain.record.fields[size_t(column)];
                    chain.captures.push_back(
                        {size_t(column), field.offset, field.offset + field.size, {}});
                }
            }
        }
        for (Capture& capture : chain.captures) {
            const qint64 begin = std::max(at, capture.begin);
            const qint64 end = std::min(at + size, capture.end);
            if (begin < end)
                capture.bytes.append(reinterpret_cast<const char*>(bytes + (begin - at)),
                                     qsizetype(end - begin));
        }
    }

    // The chain's record has all arrived: an index's entry, or a table row's
    // entries in its indexes.
    bool settleEntries(Chain& chain) {
        const Record& record = chain.record;
        const Tree& tree = trees[record.tree];
        if (chain.key) {
            IndexKey& key = *chain.key;
            const auto* payload = reinterpret_cast<const unsigned char*>(key.bytes.constData());
            if (!AddIndexEntry(digestKey, payload, record.fields, tree.entryFields,
                               fromIndex[record.tree])) {
                Fault fault;
                fail(fault, Fault::Kind::Row, record);
                return told(fault);
            }
            key.fields = record.fields;
            key.complete = true;
            std::uint32_t page = 0;
            if (!keyOrder.completed(key, page))
                return outOfOrder(page);
            return true;
        }
        for (const IndexShape& shape : tree.indexes) {
            AddRowEntry(
                digestKey, shape, record.rowid, record.fields,
                [&](size_t column) {
                    const auto found =
                        std::find_if(chain.captures.begin(), chain.captures.end(),
                                     [column](const Capture& c) { return c.column == column; });
                    return reinterpret_cast<const unsigned char*>(found->bytes.constData());
                },
                fromTable[shape.tree]);
        }
        return true;
    }

    bool takeOverflow(std::uint32_t page, const unsigned char* data, Expected& what) {
        Chain& chain = *what.chain;
        const qint64 part = file.usableSize - 4;
        const qint64 here = std::min(part, chain.record.payload - chain.received);
        Fault fault;
        if (readsRecords() &&
            !feed(trees[what.tree], chain.record, data + 4, chain.received, here, fault))
            return told(fault);
        keep(chain, data + 4, chain.received, here);
        chain.received += here;
        const std::uint32_t next = qFromBigEndian<quint32>(data);
        if (chain.received < chain.record.payload) {
            if (next == 0)
                return damaged(
                    QStringLiteral("its page %1 ends the overflow pages of a row before the row "
                                   "ends")
                        .arg(page));
            return refer(page, next, std::move(what));
        }
        if (next != 0)
            return damaged(
                QStringLiteral("its page %1 leads the overflow pages of a row past the row's end")
                    .arg(page));
        if (!readsRecords())
            return true;
        if (!settle(chain.record, fault))
            return told(fault);
        return settleEntries(chain);
    }

    bool takeAside() {
        while (!readyAside.empty() && !problem) {
            const std::uint32_t page = readyAside.back();
            readyAside.pop_back();
            const auto found = aside.find(page);
            if (found == aside.end())
                continue;
            const std::vector<unsigned char> data = std::move(found->second);
            aside.erase(found);
            take(page, data.data(), nullptr);
        }
        return !problem;
    }

    bool readFreeList(PageSource& pages) {
        const std::uint32_t leavesPerTrunk = std::uint32_t(file.usableSize / 4 - 2);
        qint64 listed = 0;
        std::uint32_t from = 1;
        for (std::uint32_t trunk = firstTrunk; trunk != 0;) {
            if (!claim(from, trunk))
                return false;
            const unsigned char* data = pages.page(trunk);
            if (!data)
                return damaged(
                    QStringLiteral("its page %1 does not read back as it was written").arg(trunk));
            const std::uint32_t leaves = qFromBigEndian<quint32>(data + 4);
            if (leaves > leavesPerTrunk)
                return malformedPage(trunk);
            const std::uint32_t next = qFromBigEndian<quint32>(data);
            for (std::uint32_t i = 0; i < leaves; ++i) {
                if (!claim(trunk, qFromBigEndian<quint32>(data + 8 + 4 * i)))
                    return false;
            }
            listed += 1 + qint64(leaves);
            from = trunk;
            trunk = next;
        }
        if (listed != qint64(freePages))
            return damaged(QStringLiteral("its header counts %1 free pages where its free list "
                                          "holds %2")
                               .arg(freePages)
                               .arg(listed));
        return true;
    }
};

PageAccount::PageAccount(const StoredFile& file, const QList<SchemaRow>& schema,
                         const QString& path, Limits limits)
    : m(std::make_unique<State>()) {
    m->path = path;
    m->file = file;
    m->limits = limits;
    m->lockPage =
        LockBytePage(file.pageSize > 0 ? file.pageSize : file.usableSize + FileCipher::kReserve);
    m->used.assign(size_t(std::max<qint64>(file.pages, 1)) + 1, 0);
    Tree master;
    master.name = QStringLiteral("sqlite_master");
    master.columns = 5;
    m->trees.push_back(master);
    m->treeRows.push_back(0);
    m->leafDepth.push_back(0);
    m->used[1] = 1;
    m->expected.emplace(1, State::Expected{});
    m->order.push_back(1);
    std::unordered_map<qint64, QString> roots;
    std::vector<std::pair<std::uint32_t, const SchemaRow*>> trees; // each tree's row
    qint64 sessionTables = 0;
    for (const SchemaRow& row : schema) {
        const bool table = isType(row, "table");
        if (!table && !isType(row, "index"))
            continue; // a view or a trigger has no pages
        if (const auto other = roots.find(row.rootPage); other != roots.end()) {
            m->damaged(QStringLiteral("its page %1 is used twice, by \"%2\" and by \"%3\"")
                           .arg(row.rootPage)
                           .arg(other->second, row.name));
            return;
        }
        roots.emplace(row.rootPage, row.name);
        Tree tree;
        tree.name = row.name;
        tree.index = !table;
        tree.counted = table;
        if (table) {
            tree.sessions = SameName(row.name, QLatin1String("tblsession"));
            tree.definition = StoredTableDefinition(row.name);
            // The engine's sequence table: a name and a number.
            tree.columns = tree.definition ? qsizetype(tree.definition->columns.size()) : 2;
            if (tree.definition && limits == Limits::Checked) {
                for (const ColumnDef& column : tree.definition->columns) {
                    tree.bounds.push_back(boundOf(column.type));
                    tree.ruledKinds.push_back(kindsRuledOut(column.type));
                }
                if (std::all_of(tree.ruledKinds.begin(), tree.ruledKinds.end(),
                                [](unsigned char kinds) { return kinds == 0; }))
                    tree.ruledKinds.clear();
            }
            if (isValidSessionName(row.name))
                ++sessionTables;
        }
        m->trees.push_back(tree);
        m->treeRows.push_back(0);
        m->leafDepth.push_back(0);
        if (row.rootPage < 1 || row.rootPage > file.pages) {
            m->damaged(QStringLiteral("its schema places \"%1\" at page %2, which it does not have")
                           .arg(row.name)
                           .arg(row.rootPage));
            return;
        }
        trees.emplace_back(std::uint32_t(m->trees.size() - 1), &row);
    }
    for (const auto& [id, row] : trees) {
        if (m->trees[id].index && limits == Limits::Checked)
            m->describeIndex(id, *row);
    }
    for (Tree& tree : m->trees) {
        for (const qint64 bound : tree.bounds) {
            if (bound >= 0 && (tree.smallest < 0 || bound < tree.smallest))
                tree.smallest = bound;
        }
    }
    m->fromTable.assign(m->trees.size(), EntryDigest{});
    m->fromIndex.assign(m->trees.size(), EntryDigest{});
    for (const auto& [id, row] : trees) {
        if (!m->refer(1, std::uint32_t(row->rootPage),
                      State::Expected{State::Expected::Use::Tree, 1, id, {}, {}, {}, {}}))
            return;
    }
    if (sessionTables > StoredLimits::kSessions && limits == Limits::Checked)
        m->unfit(tooManySessions());
}

PageAccount::~PageAccount() = default;
PageAccount::PageAccount(PageAccount&&) noexcept = default;

bool PageAccount::take(std::uint32_t page, const unsigned char* data, const PageReading* reading) {
    if (m->problem)
        return false;
    if (!m->take(page, data, reading))
        return false;
    return m->takeAside();
}

std::vector<std::uint32_t> PageAccount::wanted(std::size_t most) {
    std::vector<std::uint32_t> pages;
    for (const PageRole& role : wantedRoles(most))
        pages.push_back(role.page);
    return pages;
}

std::vector<PageRole> PageAccount::wantedRoles(std::size_t most) {
    std::vector<PageRole> pages;
    while (pages.size() < most && !m->order.empty()) {
        const std::uint32_t page = m->order.front();
        m->order.pop_front();
        if (const PageRole role = roleOf(page); role.page != 0)
            pages.push_back(role);
    }
    return pages;
}

PageRole PageAccount::roleOf(std::uint32_t page) const {
    const auto found = m->expected.find(page);
    if (found == m->expected.end())
        return {};
    return PageRole{page, found->second.tree, found->second.use == State::Expected::Use::Overflow};
}

void PageAccount::read(const PageRole& role, const unsigned char* data, PageReading& out) const {
    if (role.page != 0 && role.tree < m->trees.size())
        m->read(role, data, *out.m);
    else
        out.m->role = PageRole{};
}

int PageAccount::pageBytes() const {
    return m->file.usableSize;
}

bool PageAccount::finish(PageSource& pages) {
    if (m->problem)
        return false;
    // Pages referred to that no one took.
    while (!m->expected.empty()) {
        const std::uint32_t page = m->expected.begin()->first;
        const unsigned char* data = pages.page(page);
        if (!data)
            return m->damaged(
                QStringLiteral("its page %1 does not read back as it was written").arg(page));
        if (!take(page, data))
            return false;
    }
    m->order.clear();
    m->aside.clear();
    if (!m->readFreeList(pages))
        return false;
    for (qint64 page = 2; page <= m->file.pages; ++page) {
        if (!m->used[size_t(page)] && page != m->lockPage)
            return m->damaged(
                QStringLiteral("its page %1 is used by no table, no index and not by its free list")
                    .arg(page));
    }
    // Every index holds one entry for each row of its table, and no other.
    for (size_t i = 0; i < m->trees.size(); ++i) {
        const Tree& tree = m->trees[i];
        if (tree.index && m->fromIndex[i] != m->fromTable[i])
            return m->damaged(QStringLiteral("its index \"%1\" does not hold exactly one entry "
                                             "for each row of its table \"%2\"")
                                  .arg(tree.name, tree.table));
    }
    m->rows.clear();
    for (size_t i = 0; i < m->trees.size(); ++i) {
        if (m->trees[i].counted)
            m->rows.emplace_back(m->trees[i].name, m->treeRows[i]);
    }
    return true;
}

bool PageAccount::failed() const {
    return m->problem.has_value();
}

const DbError& PageAccount::problem() const {
    static const DbError none(0, QString());
    return m->problem ? *m->problem : none;
}

void PageAccount::throwProblem() const {
    if (m->problem)
        throw *m->problem;
    throw DbError(DbError::Damaged, QStringLiteral("The database \"%1\" is damaged.").arg(m->path));
}

const QString& PageAccount::unfitReason() const {
    return m->unfitReason;
}

const std::vector<std::pair<QString, qint64>>& PageAccount::rows() const {
    return m->rows;
}

} // namespace qm
