/*
 * Reads report rows out of SQLite into a compact column store and converts stored values to the
 * column types the schema declares. ReportRows keeps rows in blocks; each block holds, per column,
 * a null flag per row plus one entry in numbers, bytes or a shared UTF-8 buffer with end offsets.
 * A value that fits none of these stays a QVariant in odd, keyed by its row. rowQuery turns a
 * template and a selection formula into one SELECT over the used columns. SelectReportRows reads
 * it all on the calling thread; ReadReportRowsInBatches has a reader thread copy raw rows into
 * StoredRows batches and pass them through BatchQueue, and the caller converts each batch into a
 * ReportRows for the take callback.
 */
#include "reports/ReportData.h"

#include "db/ColumnValues.h"
#include "db/Connection.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"

#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace qm {

namespace {

// Text and LongText share one storage form, bytes in texts with end offsets in ends, so every
// storage branch below tests both through this.
bool isTextType(ColumnType type) {
    return type == ColumnType::Text || type == ColumnType::LongText;
}

// "yyyy-MM-dd" as the database stores days; nullopt for anything else.
std::optional<qint64> dayNumber(QLatin1StringView text) {
    // Only the first ten characters are read, so a day followed by a time still gives a day;
    // shorter text or dashes out of place give nullopt at once.
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    // Reads count digits starting at from; a non-digit makes that part -1, and the result is left
    // to QDate to judge.
    auto digits = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = text[i].toLatin1();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    // An impossible day, such as month 13 or day 32, is caught here by QDate.
    if (!date.isValid())
        return std::nullopt;
    // The Julian day number is what Date columns keep in numbers, so days parsed from stored text
    // and QDate values handed in end up in the same form.
    return date.toJulianDay();
}

// The UTF-8 a text is kept as: decoded, it gives the text back (a leading
// byte order mark, which decoding drops, is written twice).
QByteArray keptUtf8(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // Example: a text of BOM plus "ab" encodes as EF BB BF 61 62; with the extra mark it becomes
    // EF BB BF EF BB BF 61 62, and decoding drops only the first mark, giving the BOM plus "ab"
    // back.
    if (text.startsWith(QChar(0xFEFF)))
        utf8.prepend("\xEF\xBB\xBF");
    return utf8;
}

// Splits "table.column" at the first dot, looks the table up in the schema and matches the column
// ignoring case; Unknown when nothing matches, which sends every non-null value of that column to
// odd in put.
ColumnType columnType(const QString& field) {
    const QString table = field.section(QLatin1Char('.'), 0, 0);
    const QString column = field.section(QLatin1Char('.'), 1);
    for (const ColumnDef& c : schemaTable(table).columns) {
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.type;
    }
    return ColumnType::Unknown;
}

} // namespace

ReportRows::ReportRows(QList<Column> columns) : m_columns(std::move(columns)) {}

// Only raises the expected count and allocates nothing; the room is reserved per block when
// blockForNewRow opens one.
void ReportRows::reserve(qsizetype rows) {
    m_expected = std::max(m_expected, rows);
}

ReportRows::Block& ReportRows::blockForNewRow() {
    // inBlock(m_size) is the new row's place within its block; nonzero means the last block still
    // has room, zero means the row starts a new block, which is also the case when no row exists
    // yet.
    if (inBlock(m_size) != 0)
        return m_blocks.back();
    Block& block = m_blocks.emplace_back(size_t(m_columns.size()));
    // Room is the rows still expected, capped at one block: with 1000 rows expected and none
    // stored it is min(1000, kBlockRows); once m_size reaches m_expected it is 0 and nothing is
    // reserved.
    const size_t room = size_t(std::clamp(m_expected - m_size, qsizetype(0), kBlockRows));
    if (room == 0)
        return block;
    for (int i = 0; i < m_columns.size(); ++i) {
        Data& data = block[size_t(i)];
        const ColumnType type = m_columns[i].type;
        data.nulls.reserve(room);
        // m_textRoom, filled only by emptyLike, gives each text column a byte count to reserve;
        // columns past its end reserve no text bytes.
        if (isTextType(type) && size_t(i) < m_textRoom.size())
            data.texts.reserve(m_textRoom[size_t(i)]);
        // Each row later adds exactly one entry to nulls and one to the single store its type
        // uses, so reserving only that store is enough.
        if (isTextType(type))
            data.ends.reserve(room);
        else if (type == ColumnType::Bytes)
            data.bytes.reserve(room);
        else
            data.numbers.reserve(room);
    }
    return block;
}

// Makes an empty set with the same columns, sized for rows rows, with text room estimated from
// this set's last block, so a next block of similar rows seldom has to grow its text buffers.
ReportRows ReportRows::emptyLike(qsizetype rows) const {
    ReportRows like(m_columns);
    like.reserve(rows);
    if (!m_blocks.empty()) {
        // The rows held by the last block, e.g. 40 when it holds 40 rows.
        const qsizetype lastRows = inBlock(m_size - 1) + 1;
        for (const Data& data : m_blocks.back()) {
            // A little over, so that a block of somewhat longer texts still fits.
            const qsizetype perRow = data.texts.size() / lastRows + 1;
            like.m_textRoom.push_back(std::min(perRow, qsizetype(1) << 12) *
                                      std::min(rows, kBlockRows));
        }
    }
    return like;
}

// Exact, case-sensitive match on the field as listed in the columns; -1 when absent.
int ReportRows::columnOf(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field == field)
            return i;
    }
    return -1;
}

// Keeps the stores in step for a missing value: a true null flag plus an empty entry in the
// column's own store, so row indexes stay aligned; an empty text entry repeats the previous end,
// giving a zero-length span.
void ReportRows::putNull(Data& data, ColumnType type) {
    data.nulls.push_back(true);
    if (isTextType(type))
        data.ends.push_back(data.texts.size());
    else if (type == ColumnType::Bytes)
        data.bytes.emplace_back();
    else
        data.numbers.push_back(0);
}

// Stores one value into a column's data. A value whose type does not fit the column's storage form
// goes to odd as it came: a placeholder is written as for null, then the flag is cleared and the
// QVariant kept under its row.
void ReportRows::put(Data& data, ColumnType type, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        putNull(data, type);
        return;
    }
    // Taken before anything is pushed, so it is the index of the row being added.
    const qsizetype row = qsizetype(data.nulls.size());
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
    case ColumnType::YesNo:
        // Only integral and boolean values are stored as numbers here; a double or a string in
        // such a column falls through to odd below.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
            value.typeId() == QMetaType::Bool) {
            data.numbers.push_back(value.toLongLong());
            data.nulls.push_back(false);
            return;
        }
        break;
    case ColumnType::Number:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            const qint64 whole = value.toLongLong();
            // Whole numbers become minor units by multiplying by kUnitsPerWhole, so 7 is kept as 7
            // * kUnitsPerWhole; the bounds keep that product from overflowing, and a value outside
            // them goes to odd.
            if (whole <= std::numeric_limits<qint64>::max() / Money::kUnitsPerWhole &&
                whole >= std::numeric_limits<qint64>::min() / Money::kUnitsPerWhole) {
                data.numbers.push_back(whole * Money::kUnitsPerWhole);
                data.nulls.push_back(false);
                return;
            }
        } else if (value.typeId() == QMetaType::Double) {
            // The argument is computed before push_back, so when Money::fromDouble throws nothing
            // has been pushed and the odd path below still adds the row exactly once.
            try {
                data.numbers.push_back(Money::fromDouble(value.toDouble()).minorUnits());
                data.nulls.push_back(false);
                return;
            } catch (const std::exception&) {
                // Too large for Money (or not a number): kept as it came.
            }
        }
        break;
    case ColumnType::Text:
    case ColumnType::LongText: {
        const QString text = value.toString();
        const QByteArray utf8 = keptUtf8(text);
        // The round trip keeps a text as bytes only when decoding them gives the same text back.
        if (QString::fromUtf8(utf8) == text) {
            data.texts += utf8;
            data.ends.push_back(data.texts.size());
            data.nulls.push_back(false);
            return;
        }
        // A text UTF-8 cannot carry (a lone surrogate): kept as it came.
        putNull(data, type);
        // Clearing the flag marks the row as present; the readers look in odd before the typed
        // stores.
        data.nulls[size_t(row)] = false;
        data.odd.insert(row, text);
        return;
    }
    case ColumnType::Date:
        // Only a valid QDate is stored as a day number; any other value, text included, goes to
        // odd. Days stored as text are parsed earlier, in appendStored.
        if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) {
            data.numbers.push_back(value.toDate().toJulianDay());
            data.nulls.push_back(false);
            return;
        }
        break;
    case ColumnType::Bytes:
        // Any value is taken through toByteArray, so nothing in a Bytes column reaches odd.
        data.bytes.push_back(value.toByteArray());
        data.nulls.push_back(false);
        return;
    case ColumnType::Unknown:
        break;
    }
    putNull(data, type);
    data.nulls[size_t(row)] = false;
    data.odd.insert(row, value);
}

// Missing trailing values count as null, so a short list still fills every column; m_size rises
// only after all columns are written, which is what blockForNewRow reads next time.
void ReportRows::append(const QVariantList& values) {
    Block& block = blockForNewRow();
    for (int i = 0; i < m_columns.size(); ++i)
        put(block[size_t(i)], m_columns[i].type, i < values.size() ? values[i] : QVariant());
    ++m_size;
}

namespace {

// Reads one column of the statement's current row in its stored form, unconverted; the type is
// read first. The text and blob pointers belong to SQLite and stay valid only until the statement
// steps again, so callers use or copy them before the next step.
ReportRows::Stored storedAt(sqlite3_stmt* stmt, int column) {
    ReportRows::Stored value;
    value.type = sqlite3_column_type(stmt, column);
    switch (value.type) {
    case SQLITE_INTEGER:
        value.whole = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        value.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
        value.bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        value.size = sqlite3_column_bytes(stmt, column);
        break;
    case SQLITE_BLOB:
        value.bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        value.size = sqlite3_column_bytes(stmt, column);
        break;
    default:
        break;
    }
    return value;
}

// The value as the row sets give it.
QVariant variantOf(const ReportRows::Stored& value) {
    // Builds the QVariant the shared conversion takes: a 64-bit integer, a double, decoded text or
    // bytes; NULL and any other type give an invalid QVariant.
    switch (value.type) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(value.whole);
    case SQLITE_FLOAT:
        return value.real;
    case SQLITE_TEXT:
        return QString::fromUtf8(value.bytes, value.size);
    case SQLITE_BLOB:
        // A zero-length blob may come with a null pointer, so none is passed then, giving an empty
        // array.
        return QByteArray(value.size > 0 ? value.bytes : nullptr, value.size);
    default:
        return {};
    }
}

} // namespace

// Takes the statement's current row; up to 16 columns stay on the stack. The selected columns must
// match m_columns in order, as rowQuery builds them.
void ReportRows::appendFrom(const Statement& st) {
    sqlite3_stmt* const stmt = st.handle();
    QVarLengthArray<Stored, 16> values(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        values[i] = storedAt(stmt, i);
    appendStored(values.constData());
}

// Converts one row of stored values column by column. Text into a text or Date column, an integer
// into Whole or AutoNumber and a real into Number are stored directly; every other pair goes
// through fromStorage and put.
void ReportRows::appendStored(const Stored* values) {
    Block& block = blockForNewRow();
    for (int i = 0; i < m_columns.size(); ++i) {
        Data& data = block[size_t(i)];
        const ColumnType type = m_columns[i].type;
        const Stored& value = values[i];
        if (value.type == SQLITE_NULL) {
            putNull(data, type);
            continue;
        }
        // The common stored forms go straight in; anything else through the
        // row sets' own conversion.
        if (value.type == SQLITE_TEXT && (isTextType(type) || type == ColumnType::Date)) {
            if (isTextType(type)) {
                // Plain ASCII, most texts, is kept as it is; else as decoded.
                if (std::all_of(value.bytes, value.bytes + value.size,
                                [](char c) { return uchar(c) < 0x80; }))
                    data.texts.append(value.bytes, value.size);
                else
                    data.texts.append(keptUtf8(QString::fromUtf8(value.bytes, value.size)));
                data.ends.push_back(data.texts.size());
                data.nulls.push_back(false);
                continue;
            }
            // A Date column stored as text becomes a day number; text that is not a day falls
            // through to the shared conversion below.
            if (const auto day = dayNumber(QLatin1StringView(value.bytes, value.size))) {
                data.numbers.push_back(*day);
                data.nulls.push_back(false);
                continue;
            }
        } else if (value.type == SQLITE_INTEGER &&
                   (type == ColumnType::Whole || type == ColumnType::AutoNumber)) {
            data.numbers.push_back(value.whole);
            data.nulls.push_back(false);
            continue;
        } else if (value.type == SQLITE_FLOAT && type == ColumnType::Number) {
            try {
                data.numbers.push_back(Money::fromDouble(value.real).minorUnits());
                data.nulls.push_back(false);
                continue;
            } catch (const std::exception&) {
                // Too large for Money: kept as it came, below.
            }
        }
        put(data, type, fromStorage(type, variantOf(value)));
    }
    ++m_size;
}

// Copies one row of from onto the end of this set, which has the same columns. Odd values are
// copied as QVariants and texts as their bytes, so no text is decoded or re-encoded.
void ReportRows::appendRow(const ReportRows& from, qsizetype row) {
    Block& block = blockForNewRow();
    const qsizetype at = inBlock(row);
    for (int i = 0; i < m_columns.size(); ++i) {
        const Data& source = from.data(row, i);
        Data& data = block[size_t(i)];
        const ColumnType type = m_columns[i].type;
        const auto odd = source.odd.constFind(at);
        if (odd != source.odd.constEnd()) {
            putNull(data, type);
            data.nulls.back() = false;
            // The odd key is the new row's place in this block, the last index nulls has just
            // grown to.
            data.odd.insert(qsizetype(data.nulls.size()) - 1, *odd);
        } else if (source.nulls[size_t(at)]) {
            putNull(data, type);
        } else if (isTextType(type)) {
            data.texts += from.utf8(row, i);
            data.ends.push_back(data.texts.size());
            data.nulls.push_back(false);
        } else if (type == ColumnType::Bytes) {
            data.bytes.push_back(source.bytes[size_t(at)]);
            data.nulls.push_back(false);
        } else {
            data.numbers.push_back(source.numbers[size_t(at)]);
            data.nulls.push_back(false);
        }
    }
    ++m_size;
}

// When this set ends on a block boundary, the other set's blocks are moved over whole and no value
// is copied; otherwise each row is copied, so a partly filled block is never followed by another.
// Either way more is left empty with its columns.
void ReportRows::append(ReportRows&& more) {
    if (inBlock(m_size) == 0) {
        m_blocks.insert(m_blocks.end(), std::make_move_iterator(more.m_blocks.begin()),
                        std::make_move_iterator(more.m_blocks.end()));
        m_size += more.m_size;
    } else {
        for (qsizetype row = 0; row < more.m_size; ++row)
            appendRow(more, row);
    }
    more = ReportRows(more.m_columns);
}

// Odd values have their flag cleared, so they count as present here.
bool ReportRows::isNull(qsizetype row, int column) const {
    return data(row, column).nulls[size_t(inBlock(row))];
}

// Nulls and odd values give nullopt; Number columns already hold minor units, while Whole and
// AutoNumber are scaled up and give nullopt where the product would overflow. Other types give
// nullopt.
std::optional<Money> ReportRows::money(qsizetype row, int column) const {
    const Data& data = this->data(row, column);
    const qsizetype at = inBlock(row);
    if (data.nulls[size_t(at)] || (!data.odd.isEmpty() && data.odd.contains(at)))
        return std::nullopt;
    const qint64 n = data.numbers[size_t(at)];
    switch (m_columns[column].type) {
    case ColumnType::Number:
        return Money::fromMinorUnits(n);
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        if (n > std::numeric_limits<qint64>::max() / Money::kUnitsPerWhole ||
            n < std::numeric_limits<qint64>::min() / Money::kUnitsPerWhole)
            return std::nullopt;
        return Money::fromMinorUnits(n * Money::kUnitsPerWhole);
    default:
        return std::nullopt;
    }
}

// Offsets in ends are cumulative within the block: with texts "abcde" and ends 2, 2, 5, row 0 is
// "ab", row 1 is empty and row 2 is "cde". The view points into the block's buffer.
QByteArrayView ReportRows::utf8(qsizetype row, int column) const {
    const Data& data = this->data(row, column);
    const qsizetype at = inBlock(row);
    const qsizetype end = data.ends[size_t(at)];
    const qsizetype begin = at > 0 ? data.ends[size_t(at - 1)] : 0;
    return QByteArrayView(data.texts.constData() + begin, end - begin);
}

// Empty for non-text columns and nulls; an odd value gives its own string.
QString ReportRows::text(qsizetype row, int column) const {
    const Data& data = this->data(row, column);
    const qsizetype at = inBlock(row);
    if (!isTextType(m_columns[column].type) || data.nulls[size_t(at)])
        return {};
    if (!data.odd.isEmpty()) {
        const auto odd = data.odd.constFind(at);
        if (odd != data.odd.constEnd())
            return odd->toString();
    }
    return QString::fromUtf8(utf8(row, column));
}

// Rebuilds the QVariant from storage: Number gives a double through Money, YesNo a bool, Date a
// QDate from the Julian day, and an odd value is returned as it was kept.
QVariant ReportRows::value(qsizetype row, int column) const {
    const Data& data = this->data(row, column);
    const qsizetype at = inBlock(row);
    if (data.nulls[size_t(at)])
        return {};
    const auto odd = data.odd.constFind(at);
    if (odd != data.odd.constEnd())
        return *odd;
    switch (m_columns[column].type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        return data.numbers[size_t(at)];
    case ColumnType::Number:
        return Money::fromMinorUnits(data.numbers[size_t(at)]).toDouble();
    case ColumnType::YesNo:
        return data.numbers[size_t(at)] != 0;
    case ColumnType::Date:
        return QDate::fromJulianDay(data.numbers[size_t(at)]);
    case ColumnType::Text:
    case ColumnType::LongText:
        return text(row, column);
    case ColumnType::Bytes:
        return data.bytes[size_t(at)];
    case ColumnType::Unknown:
        break;
    }
    return {};
}

// Compares one column between two rows, using the stored bytes or numbers where it can: the null
// flags first, then raw data. Rows with an odd value on either side are compared as QVariants.
bool ReportRows::same(qsizetype a, qsizetype b, int column) const {
    const Data& da = data(a, column);
    const Data& db = data(b, column);
    const qsizetype ia = inBlock(a), ib = inBlock(b);
    if (da.nulls[size_t(ia)] != db.nulls[size_t(ib)])
        return false;
    if (da.nulls[size_t(ia)])
        return true;
    if ((!da.odd.isEmpty() && da.odd.contains(ia)) || (!db.odd.isEmpty() && db.odd.contains(ib)))
        return value(a, column) == value(b, column);
    const ColumnType type = m_columns[column].type;
    if (isTextType(type))
        return utf8(a, column) == utf8(b, column);
    if (type == ColumnType::Bytes)
        return da.bytes[size_t(ia)] == db.bytes[size_t(ib)];
    return da.numbers[size_t(ia)] == db.numbers[size_t(ib)];
}

// An estimate from capacities: nulls counted at one bit each, byte arrays at their size plus the
// QByteArray object; the odd map and the block objects are not counted.
qsizetype ReportRows::memoryUse() const {
    qsizetype total = 0;
    for (const Block& block : m_blocks) {
        for (const Data& data : block) {
            total +=
                qsizetype(data.numbers.capacity() * sizeof(qint64) +
                          data.ends.capacity() * sizeof(qsizetype) + data.nulls.capacity() / 8);
            total += data.texts.capacity();
            for (const QByteArray& b : data.bytes)
                total += qsizetype(sizeof(QByteArray)) + b.size();
        }
    }
    return total;
}

// Lists the fields a template reads from its tables, once each: group keys first, then each band
// item's field and minus, in the order met.
QList<ReportRows::Column> UsedColumns(const ReportTemplate& report) {
    QSet<QString> sources;
    for (const QString& table : report.tables())
        sources.insert(table.toLower());
    QList<ReportRows::Column> out;
    auto use = [&](const QString& field) {
        // The table names are lower-cased but the field's table part is not, so a field counts
        // only when its prefix is already in lower case.
        if (field.isEmpty() || !sources.contains(field.section(QLatin1Char('.'), 0, 0)))
            return;
        for (const ReportRows::Column& c : out) {
            if (c.field == field)
                return;
        }
        out << ReportRows::Column{field, columnType(field)};
    };
    for (const GroupBands& g : report.groups)
        use(g.key);
    for (const Band* band : report.bands()) {
        for (const TemplateItem& item : band->items) {
            use(item.field);
            use(item.minus);
        }
    }
    return out;
}

namespace {

// The statement that reads a template's rows, with its values.
struct RowQuery {
    QString sql;
    QVariantList params;
    QList<ReportRows::Column> columns;
};

// Builds the row SELECT: the used columns, the template's joins, the formula's WHERE clause with
// its bound values, and an order that puts each group's rows together.
std::optional<RowQuery> rowQuery(const ReportTemplate& report, const SelectionFormula& formula,
                                 const QDate& today, QString* error) {
    // Every column of the tables read can be named by the formula; only the
    // used ones are selected.
    QHash<QString, FieldSql> byKey;
    for (const QString& table : report.tables()) {
        for (const ColumnDef& c : schemaTable(table).columns) {
            const QString column = QLatin1String(c.name);
            byKey.insert(
                (table + QLatin1Char('.') + column).toLower(),
                FieldSql{quoteIdentifier(table) + QLatin1Char('.') + quoteIdentifier(column),
                         c.type});
        }
    }
    // Looks fields up ignoring case, giving the quoted table and column expression with its type;
    // nullopt for names outside the tables read.
    const FieldResolver resolve = [&](const QString& field) -> std::optional<FieldSql> {
        const auto it = byKey.constFind(field.toLower());
        return it == byKey.constEnd() ? std::nullopt : std::optional<FieldSql>(*it);
    };

    // A formula that cannot be turned into SQL stops here, with error passed to toSql to fill.
    const auto where = formula.toSql(resolve, today, error);
    if (!where)
        return std::nullopt;

    RowQuery query;
    query.columns = UsedColumns(report);
    QStringList select;
    for (const ReportRows::Column& c : query.columns)
        select << resolve(c.field)->expression;
    if (select.isEmpty())
        select << QStringLiteral("NULL"); // rows are still counted and laid out
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + quoteIdentifier(report.table);
    for (const JoinSpec& join : report.joins) {
        QStringList on;
        for (const auto& pair : join.on)
            on << resolve(pair.first)->expression + QStringLiteral(" = ") +
                      resolve(pair.second)->expression;
        // An inner join drops rows without a match; a left join keeps them with nulls in the
        // joined columns. Several pairs in one join are combined with AND.
        sql += (join.inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ")) +
               quoteIdentifier(join.table) + QStringLiteral(" ON ") +
               on.join(QStringLiteral(" AND "));
    }
    if (!where->where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where->where;
    QStringList order;
    // Group keys come first, so each group's rows are adjacent; e.g. group key k and a descending
    // sort on d give ORDER BY k, d DESC and then the rowid.
    for (const GroupBands& g : report.groups)
        order << resolve(g.key)->expression;
    for (const SortKey& s : report.sort)
        order << resolve(s.field)->expression +
                     (s.descending ? QStringLiteral(" DESC") : QString());
    // The order of rows the keys do not decide is the order they were added.
    order << quoteIdentifier(report.table) + QStringLiteral(".rowid");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    query.sql = sql;
    // The formula's values are bound to the statement separately, never written into the SQL text.
    query.params = where->params;
    return query;
}

// Rows as the engine stored them, copied out of the statement by the
// reading thread for the taking thread to convert: the reading thread does
// no more than it must.
struct StoredRows {
    // One value: a whole number, a real's bits, or where a text or bytes
    // begin in `bytes`.
    struct Cell {
        // A real's bit pattern is copied in with memcpy, so it comes back unchanged.
        qint64 value;
        qint32 size;
        qint32 type;
    };
    // The cell of row r, column i is at r * columns + i.
    std::vector<Cell> cells; // row by row
    std::string bytes;       // the texts and bytes, back to back
    qsizetype rows = 0;

    void clear() {
        cells.clear();
        bytes.clear();
        rows = 0;
    }

    void appendFrom(sqlite3_stmt* stmt, int columns) {
        for (int i = 0; i < columns; ++i) {
            const ReportRows::Stored value = storedAt(stmt, i);
            Cell cell{value.whole, 0, value.type};
            if (value.type == SQLITE_FLOAT) {
                std::memcpy(&cell.value, &value.real, sizeof cell.value);
            } else if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
                // An offset, not a pointer, is kept because bytes may move as it grows; pointers
                // are made only in appendTo, once the batch is complete.
                cell.value = qint64(bytes.size());
                cell.size = qint32(value.size);
                // A null pointer with size zero appends nothing.
                bytes.append(value.bytes ? value.bytes : "", size_t(value.size));
            }
            cells.push_back(cell);
        }
        ++rows;
    }

    // Rebuilds each row's Stored values, pointing texts and blobs into this batch's bytes, and
    // hands them to appendStored; the batch must outlive the call.
    void appendTo(ReportRows& to, int columns) const {
        QVarLengthArray<ReportRows::Stored, 16> row(columns);
        for (qsizetype r = 0; r < rows; ++r) {
            for (int i = 0; i < columns; ++i) {
                const Cell& cell = cells[size_t(r * columns + i)];
                ReportRows::Stored& value = row[i];
                value = ReportRows::Stored{cell.type, cell.value, 0, nullptr, cell.size};
                if (cell.type == SQLITE_FLOAT)
                    std::memcpy(&value.real, &cell.value, sizeof value.real);
                else if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)
                    value.bytes = bytes.data() + cell.value;
            }
            to.appendStored(row.constData());
        }
    }
};

// Batches handed from the reading thread to the one that takes them, and
// handed back for their room to be used again.
class BatchQueue {
public:
    // Waits for room; false when the taker has stopped.
    bool put(StoredRows&& batch) {
        std::unique_lock lock(m_mutex);
        // Blocks the reader while kMostWaiting batches wait untaken; stop wakes it so it can end.
        m_changed.wait(lock, [&] { return m_stopped || m_batches.size() < kMostWaiting; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    // An empty batch, one handed back when there is one.
    StoredRows empty() {
        std::lock_guard lock(m_mutex);
        // clear keeps capacity, so a handed-back batch gives the reader its reserved cells and
        // bytes again.
        if (m_used.empty())
            return {};
        StoredRows batch = std::move(m_used.back());
        m_used.pop_back();
        batch.clear();
        return batch;
    }
    void handBack(StoredRows&& batch) {
        std::lock_guard lock(m_mutex);
        m_used.push_back(std::move(batch));
    }
    // The reader is done, with its failure if it failed.
    void finish(std::exception_ptr failure) {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        // Also ends the taker's wait: take returns nullopt or rethrows once the waiting batches
        // are gone.
        m_failure = std::move(failure);
        m_changed.notify_all();
    }
    // The next batch; nullopt when the reader is done and all were taken.
    std::optional<StoredRows> take() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished || !m_batches.empty(); });
        // Every batch already put is taken before a reader failure is raised, so rows read before
        // the failure still reach the taker first.
        if (m_batches.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return std::nullopt;
        }
        StoredRows batch = std::move(m_batches.front());
        m_batches.pop_front();
        // Wakes a reader waiting for room.
        m_changed.notify_all();
        return batch;
    }
    void stop() {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    // Enough to keep the reader busy, few enough to hold little memory.
    static constexpr size_t kMostWaiting = 8;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<StoredRows> m_batches;
    std::vector<StoredRows> m_used;
    std::exception_ptr m_failure;
    bool m_finished = false;
    bool m_stopped = false;
};

} // namespace

// Reads every row on the calling thread into one set; nullopt when rowQuery cannot build the
// query.
std::optional<ReportRows> SelectReportRows(Connection& connection, const ReportTemplate& report,
                                           const SelectionFormula& formula, const QDate& today,
                                           QString* error) {
    const auto query = rowQuery(report, formula, today, error);
    if (!query)
        return std::nullopt;
    Statement st = connection.prepare(query->sql);
    st.bindAll(query->params);
    ReportRows rows(query->columns);
    while (st.step())
        rows.appendFrom(st);
    return rows;
}

// Streams rows: a reader thread steps the statement and copies raw rows into batches while this
// thread converts each batch and hands it to take. A reader exception is rethrown here through
// queue.take; false only when the query cannot be built.
bool ReadReportRowsInBatches(Connection& connection, const ReportTemplate& report,
                             const SelectionFormula& formula, const QDate& today,
                             const std::function<void(ReportRows&& batch)>& take, QString* error) {
    const auto query = rowQuery(report, formula, today, error);
    if (!query)
        return false;
    Statement st = connection.prepare(query->sql);
    st.bindAll(query->params);
    BatchQueue queue;
    const int columns = int(query->columns.size());
    // The connection is the reader's alone until it is joined.
    std::thread reader([&] {
        try {
            sqlite3_stmt* const stmt = st.handle();
            // A batch holds at most kBlockRows rows, so the cells for a full batch are reserved at
            // once; texts get the previous batch's byte count plus an eighth.
            const size_t cells = size_t(ReportRows::kBlockRows) * size_t(columns);
            size_t bytes = 0;
            bool more = true;
            while (more) {
                StoredRows batch = queue.empty();
                batch.cells.reserve(cells);
                batch.bytes.reserve(bytes + bytes / 8);
                // more keeps its true value when the batch fills and turns false only when the
                // statement has no more rows, which ends the outer loop after this batch is put.
                while (batch.rows < ReportRows::kBlockRows && (more = st.step()))
                    batch.appendFrom(stmt, columns);
                // An empty batch means the last step found no row; it is not put.
                if (batch.rows == 0)
                    break;
                bytes = batch.bytes.size();
                // put fails only after stop, that is when the taking side is leaving.
                if (!queue.put(std::move(batch)))
                    break;
            }
            queue.finish(nullptr);
        } catch (...) {
            queue.finish(std::current_exception());
        }
    });
    // Runs on every way out of this function, a return or an exception from take or queue.take:
    // stop releases a reader blocked in put, then join waits for it, so the statement and queue
    // outlive the thread.
    struct Joined {
        std::thread& thread;
        BatchQueue& queue;
        ~Joined() {
            queue.stop();
            thread.join();
        }
    } joined{reader, queue};
    // Each taken batch fills a fresh set and, holding at most kBlockRows rows, makes one block.
    // The next set is sized from the filled one before it is handed over, so its texts get room
    // from this batch's sizes.
    ReportRows rows = ReportRows(query->columns).emptyLike(ReportRows::kBlockRows);
    while (auto batch = queue.take()) {
        batch->appendTo(rows, columns);
        // Handed back after conversion, when the Stored pointers into its bytes are no longer
        // used.
        queue.handBack(std::move(*batch));
        ReportRows next = rows.emptyLike(ReportRows::kBlockRows);
        take(std::move(rows));
        rows = std::move(next);
    }
    return true;
}

// The first row of a table as a formula row, keyed by lower-cased "table.column"; an empty table
// gives an empty row. Each column's type is matched ignoring case, and a column not in the schema
// stays Unknown.
FormulaRow ReadOneRow(Connection& connection, const QString& table) {
    const TableDef& def = schemaTable(table);
    const QString name = QLatin1String(def.name);
    Statement st =
        connection.prepare(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(quoteIdentifier(name)));
    FormulaRow row;
    if (!st.step())
        return row;
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString column = st.columnName(i);
        ColumnType type = ColumnType::Unknown;
        for (const ColumnDef& c : def.columns) {
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                type = c.type;
        }
        row.insert(name.toLower() + QLatin1Char('.') + column.toLower(),
                   fromStorage(type, st.value(i)));
    }
    return row;
}

// The first row of the basic table, in the same form.
FormulaRow ReadBasicRow(Connection& connection) {
    return ReadOneRow(connection, QStringLiteral("basic"));
}

} // namespace qm
