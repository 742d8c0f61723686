#pragma once

#include "db/Connection.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace qm {

// A set of rows read from the connection, addressed by 0-based column
// position as "Select *" gives them.  A row set opened on one table can add,
// change and delete rows (each write goes to the table by rowid); one opened
// on any other query is read only.
//
// Rows are read as the caller moves forward; the first write reads the rest,
// so a write never disturbs the rows still to come.  A new row set stands on
// its first row, or at the end when there is none.
class RowSet {
public:
    // "SELECT * FROM <table> <tail>" with bound parameters; without an ORDER BY
    // in the tail the rows come in the order they were added.
    static RowSet openTable(Connection& connection, const QString& table, const QString& tail = {},
                            const QVariantList& params = {});
    // Any SELECT with bound parameters; read only.
    static RowSet openQuery(Connection& connection, const QString& sql, const QVariantList& params = {});

    RowSet(RowSet&& other) noexcept;
    RowSet& operator=(RowSet&& other) noexcept;
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;
    ~RowSet();

    bool eof();
    void moveFirst();
    void moveNext();
    void moveLast();
    // Every row, read now; moves nothing.
    int recordCount();
    // Reads the rows again from the database and stands on the first.
    void requery();
    // Discards a pending change and releases the statement.
    void close();

    int fieldCount() const { return static_cast<int>(m_columns.size()); }
    QString fieldName(int column) const;
    int fieldIndex(const QString& name) const; // -1 when absent; any letter case
    ColumnType fieldType(int column) const;

    // The current row's value (or the pending one while editing): qint64,
    // double, QString, QDate, bool, QByteArray, or an invalid QVariant for null.
    QVariant field(int column);
    QVariant field(const QString& name);
    bool isNull(int column) { return !field(column).isValid(); }
    QString text(int column) { return field(column).toString(); }
    qint64 whole(int column) { return field(column).toLongLong(); }
    double number(int column) { return field(column).toDouble(); }
    bool yesNo(int column) { return field(column).toBool(); }
    QDate date(int column) { return field(column).toDate(); }
    QByteArray bytes(int column) { return field(column).toByteArray(); }

    bool isWritable() const { return !m_table.isEmpty(); }
    // Converts to the column's type at once: throws DbError(ConversionFailed)
    // and leaves the column unchanged when the value does not fit.
    void setField(int column, const QVariant& value);
    void setField(const QString& name, const QVariant& value);
    void addNew();
    // Writes the pending new row or change; the new row becomes current.
    void update();
    void cancelUpdate();
    // Removes the current row; the caller then moves on.
    void deleteRow();
    qint64 rowId();

private:
    friend class RowSetModel;
    enum class EditMode { None, Editing, Adding };

    RowSet(Connection& connection, QString table, QString sql, QVariantList params);
    void execute();
    bool fetchRow();                 // reads one more row into the cache
    bool ensureRow(int cacheIndex);  // reads until the row is cached
    void fetchAll();
    void skipDeleted();
    void flushEdit();
    void requireCurrentRow();
    void requireWritable() const;
    int checkedColumn(int column) const;
    QVariant storedAt(int cacheIndex, int column) const;

    Connection* m_connection = nullptr;
    QString m_table; // empty: read only
    QString m_sql;
    QVariantList m_params;
    QList<ColumnInfo> m_columns;
    std::optional<Statement> m_statement;
    bool m_exhausted = false;
    int m_offset = 0; // 1 when the statement's column 0 is the rowid

    QVector<QVariant> m_values; // row-major, fieldCount() values a row
    QVector<qint64> m_rowIds;
    QVector<bool> m_deleted;
    int m_rows = 0;
    int m_position = 0;

    EditMode m_mode = EditMode::None;
    QVector<QVariant> m_edit;
    QVector<bool> m_dirty;
};

} // namespace qm
