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
// Rows are read from the database as the caller moves forward; going back to
// the first row reads them again, so it shows what the database holds then.
// The first write notes the keys of the rows still to come, so that writing
// never changes which rows the caller visits next; rows deleted meanwhile are
// skipped.  A new row set stands on its first row, or at the end when empty.
class RowSet {
public:
    // "SELECT * FROM <table> <tail>" with bound parameters; without an ORDER BY
    // in the tail the rows come in the order they were added.
    static RowSet openTable(Connection& connection, const QString& table, const QString& tail = {},
                            const QVariantList& params = {});
    // Any SELECT with bound parameters; read only.
    static RowSet openQuery(Connection& connection, const QString& sql,
                            const QVariantList& params = {});

    RowSet(RowSet&& other) noexcept;
    RowSet& operator=(RowSet&& other) noexcept;
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;
    ~RowSet();

    bool eof();
    void moveFirst();
    void moveNext();
    void moveLast();
    // The number of rows; moves nothing.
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
    QString text(int column);
    qint64 whole(int column);
    double number(int column);
    bool yesNo(int column) { return field(column).toBool(); }
    QDate date(int column) { return field(column).toDate(); }
    QByteArray bytes(int column) { return field(column).toByteArray(); }

    bool isWritable() const { return !m_table.isEmpty(); }
    // Converts to the column's type at once: throws DbError(ConversionFailed)
    // and leaves the column unchanged when the value does not fit.
    void setField(int column, const QVariant& value);
    void setField(const QString& name, const QVariant& value);
    void addNew();
    // Writes the pending new row or change; a new row becomes current.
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
    bool step();           // moves the statement to its next row
    void captureCurrent(); // copies the statement's row into the buffer
    const QVariant storedAt(int column) const;
    bool readsLive(int column, ColumnType a, ColumnType b);
    bool loadCurrent(); // the row at m_position in the buffer, if there is one
    bool loadByKey(qint64 rowId);
    void noteRemainingKeys();      // switches to visiting by key
    void standOnKey(qint64 rowId); // visits this one row by key
    void resetEdit();
    void flushEdit();
    void requireCurrentRow();
    void requireWritable() const;
    int checkedColumn(int column) const;
    int namedColumn(const QString& name) const; // throws when absent
    int bindPending(Statement& statement);
    Statement& writeStatement(std::optional<Statement>& slot, QVector<bool>& slotMask, bool insert);

    Connection* m_connection = nullptr;
    QString m_table; // empty: read only
    QString m_sql;
    QVariantList m_params;
    QList<ColumnInfo> m_columns;
    int m_offset = 0; // 1 when the statement's column 0 is the rowid

    std::optional<Statement> m_statement;
    bool m_exhausted = false;
    int m_streamed = -1; // index of the last row the statement gave, -1 before the first

    // Visiting by key, from the first write on: m_keys[i] is row m_keyBase + i.
    bool m_keyed = false;
    int m_keyBase = 0;
    QVector<qint64> m_keys;
    QVector<qint64> m_deletedKeys;

    int m_position = 0;
    int m_loaded = -1;   // the row whose values are at hand
    bool m_live = false; // ...in the statement itself, else in the buffer
    QVector<StoredValue> m_buffer;
    qint64 m_bufferRowId = -1;

    EditMode m_mode = EditMode::None;
    QVector<StoredValue> m_edit;
    QVector<bool> m_dirty;
    std::optional<Statement> m_insert;
    QVector<bool> m_insertMask;
    std::optional<Statement> m_change;
    QVector<bool> m_changeMask;
};

} // namespace qm
