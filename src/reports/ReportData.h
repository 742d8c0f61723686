#pragma once

#include "core/Money.h"
#include "reports/ReportTemplate.h"
#include "reports/SelectionFormula.h"
#include "schema/ColumnType.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class Connection;
class Statement;

// The rows a report prints, held by column position: one typed array per
// column (whole numbers, amounts as exact Money, dates as day numbers, texts
// back to back in one buffer of UTF-8), so a row costs little more than its values.
// The rows are kept in blocks of kBlockRows, so that growing moves nothing
// and rows read elsewhere can be taken over whole.
class ReportRows {
public:
    static constexpr int kBlockBits = 12;
    static constexpr qsizetype kBlockRows = qsizetype(1) << kBlockBits;

    struct Column {
        QString field; // lower-case "table.column"
        ColumnType type = ColumnType::Unknown;
    };

    ReportRows() = default;
    explicit ReportRows(QList<Column> columns);

    const QList<Column>& columns() const { return m_columns; }
    // The position of a field, or -1 when the rows do not hold it.
    int columnOf(const QString& field) const;
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Appends a row from values as the row sets give them (qint64, double,
    // QString, QDate, bool, QByteArray; invalid for null), one per column.
    void append(const QVariantList& values);
    // Room for `rows` rows in all, so that appending them moves nothing.
    void reserve(qsizetype rows);
    // Appends the current row of a statement whose result columns are these
    // columns, in order.
    void appendFrom(const Statement& statement);
    // One value as the database engine stored it: its storage class, and
    // for a text or bytes where they are.
    struct Stored {
        int type = 0;
        qint64 whole = 0;
        double real = 0;
        const char* bytes = nullptr;
        qsizetype size = 0;
    };
    // Appends a row of stored values, one per column, as appendFrom does.
    void appendStored(const Stored* values);
    // No rows, the same columns, and room for `rows` rows whose texts are as
    // long as this one's last block's.
    ReportRows emptyLike(qsizetype rows) const;
    // Appends the rows of `more`, which holds the same columns; its blocks
    // are taken over when this one's rows fill whole blocks.
    void append(ReportRows&& more);

    bool isNull(qsizetype row, int column) const;
    // A number column's value: exact for whole numbers and amounts; nullopt
    // for null, for a value too large for Money and for a non-number.
    std::optional<Money> money(qsizetype row, int column) const;
    QString text(qsizetype row, int column) const; // a text column's value
    // The value as the row sets give it; invalid for null.
    QVariant value(qsizetype row, int column) const;
    // True when both rows hold the same value in the column.
    bool same(qsizetype a, qsizetype b, int column) const;
    // The bytes the rows hold, roughly: what a report needs for its rows.
    qsizetype memoryUse() const;

private:
    struct Data {
        std::vector<qint64> numbers; // whole numbers, Money units, day numbers, 0/1
        QByteArray texts;            // text columns: every value back to back, as UTF-8
        std::vector<qsizetype> ends; // text columns: where each row's text ends
        std::vector<QByteArray> bytes;
        std::vector<bool> nulls;
        QHash<qsizetype, QVariant> odd; // values the column's type does not hold
    };
    using Block = std::vector<Data>; // one per column
    void put(Data& data, ColumnType type, const QVariant& value);
    void putNull(Data& data, ColumnType type);
    // The block the next row goes into, started when the last one is full.
    Block& blockForNewRow();
    void appendRow(const ReportRows& from, qsizetype row);
    const Data& data(qsizetype row, int column) const {
        return m_blocks[size_t(row >> kBlockBits)][size_t(column)];
    }
    static qsizetype inBlock(qsizetype row) { return row & (kBlockRows - 1); }
    // A text as it is kept; odd ones are not.
    QByteArrayView utf8(qsizetype row, int column) const;

    QList<Column> m_columns;
    std::vector<Block> m_blocks; // every block but the last holds kBlockRows rows
    qsizetype m_size = 0;
    qsizetype m_expected = 0;          // rows reserve() made room for
    std::vector<qsizetype> m_textRoom; // characters a new block's texts make room for
};

// Reads the rows a template prints: only the columns the template uses, from
// its tables joined as it says, chosen by the formula (as SQL with bound
// values), sorted by the group keys and then the sort keys.  nullopt with
// `error` set when the formula names a field the report does not read or
// compares values of different kinds.
std::optional<ReportRows> SelectReportRows(Connection& connection, const ReportTemplate& report,
                                           const SelectionFormula& formula, const QDate& today,
                                           QString* error);

// The same rows read on a thread of their own, one statement at a time on
// the connection, and handed to `take` on the calling thread in their order,
// in batches, while the next are read.  `take` may throw; the reading then
// stops.  False with `error` set as for SelectReportRows.
bool ReadReportRowsInBatches(Connection& connection, const ReportTemplate& report,
                             const SelectionFormula& formula, const QDate& today,
                             const std::function<void(ReportRows&& batch)>& take, QString* error);

// The fields of the report's own tables that a template prints, sums or
// groups by, each once, in the order it first uses them.
QList<ReportRows::Column> UsedColumns(const ReportTemplate& report);

// The first row of a one-row table (`basic`, a scratch table), "table.column"
// keys; an empty row when the table has none.
FormulaRow ReadOneRow(Connection& connection, const QString& table);
// The school's own row (`basic`), or an empty row when there is none.
FormulaRow ReadBasicRow(Connection& connection);

} // namespace qm
