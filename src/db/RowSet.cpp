/*
 * Implements a cursor over a Connection that reads rows forward and edits them in place. Rows
 * stream from one prepared statement, and the current row is read straight from it while m_live is
 * set, else from m_buffer. The first write, or a count on a writable set, switches to keyed mode:
 * the rowids still ahead go into m_keys, and each row is then fetched by rowid. Edits gather in
 * m_edit/m_dirty until update writes them, and moving or adding calls update first.
 */
#include "db/RowSet.h"

#include "core/DbError.h"
#include "db/ColumnValues.h"
#include "schema/Identifiers.h"

#include <QRegularExpression>

namespace qm {

namespace {

bool hasOrderBy(const QString& tail) {
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return orderBy.match(tail).hasMatch();
}

} // namespace

RowSet RowSet::openTable(Connection& connection, const QString& table, const QString& tail,
                         const QVariantList& params) {
    QString sql = QStringLiteral("SELECT rowid, * FROM %1").arg(quoteIdentifier(table));
    if (!tail.trimmed().isEmpty())
        sql += QLatin1Char(' ') + tail.trimmed();
    // With no order given, rows come by rowid: tail "WHERE vno=?" becomes "... WHERE vno=? ORDER
    // BY rowid".
    if (!hasOrderBy(tail))
        sql += QStringLiteral(" ORDER BY rowid");
    RowSet rows(connection, table, sql, params);
    // Statement column 0 is the rowid, so m_offset is 1 and the table's own columns start at
    // statement column 1.
    rows.m_columns = connection.tableColumns(table);
    rows.m_offset = 1;
    rows.execute();
    return rows;
}

RowSet RowSet::openQuery(Connection& connection, const QString& sql, const QVariantList& params) {
    RowSet rows(connection, QString(), sql, params);
    rows.execute();
    // For a query the columns come from the prepared statement, so execute must run first;
    // m_offset stays 0 as there is no rowid column.
    const int count = rows.m_statement->columnCount();
    for (int i = 0; i < count; ++i)
        rows.m_columns.append(
            ColumnInfo{rows.m_statement->columnName(i),
                       typeFromDeclared(rows.m_statement->columnDeclaredType(i))});
    return rows;
}

RowSet::RowSet(Connection& connection, QString table, QString sql, QVariantList params)
    : m_connection(&connection), m_table(std::move(table)), m_sql(std::move(sql)),
      m_params(std::move(params)) {}

RowSet::RowSet(RowSet&& other) noexcept = default;
RowSet& RowSet::operator=(RowSet&& other) noexcept = default;
RowSet::~RowSet() = default;

// Prepares and binds afresh and forgets every position, key and edit state, so the set stands at
// row 0 with nothing loaded; loadCurrent reads that row on first access.
void RowSet::execute() {
    m_statement.reset();
    m_statement.emplace(m_connection->prepare(m_sql));
    m_statement->bindAll(m_params);
    m_exhausted = false;
    m_streamed = -1;
    m_keyed = false;
    m_keyBase = 0;
    m_keys.clear();
    m_deletedKeys.clear();
    m_position = 0;
    m_loaded = -1;
    m_live = false;
    m_mode = EditMode::None;
}

bool RowSet::step() {
    if (m_exhausted || !m_statement)
        return false;
    if (!m_statement->step()) {
        m_exhausted = true;
        m_statement.reset(); // releases the read as soon as the last row is in
        // A row still live in the statement is lost when it resets, so it must be loaded again; a
        // row already in the buffer stays readable.
        if (m_live)
            m_loaded = -1;
        m_live = false;
        return false;
    }
    ++m_streamed;
    // Query row sets have no rowid column and keep -1 here.
    m_bufferRowId = m_offset ? m_statement->int64(0) : -1;
    m_loaded = m_streamed;
    m_live = true;
    return true;
}

// Values are read from the statement while it stands on the row; they are
// copied only when the statement must move on while the row stays current.
void RowSet::captureCurrent() {
    if (!m_live)
        return;
    const int count = fieldCount();
    if (m_buffer.size() != count)
        m_buffer.resize(count);
    for (int i = 0; i < count; ++i)
        m_buffer[i] = m_statement->stored(i + m_offset);
    m_live = false;
}

const QVariant RowSet::storedAt(int column) const {
    return m_live ? m_statement->value(column + m_offset) : m_buffer.at(column).toVariant();
}

// Fills the buffer for the current position by rowid. It returns false for a key this set deleted
// or a row gone from the table, which lets callers skip it.
bool RowSet::loadByKey(qint64 rowId) {
    if (m_deletedKeys.contains(rowId))
        return false;
    Statement row = m_connection->cached(
        QStringLiteral("SELECT * FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_table)));
    row.bind(1, QVariant::fromValue<qint64>(rowId));
    if (!row.step())
        return false; // deleted meanwhile
    const int count = fieldCount();
    if (m_buffer.size() != count)
        m_buffer.resize(count);
    for (int i = 0; i < count; ++i)
        m_buffer[i] = row.stored(i);
    m_bufferRowId = rowId;
    m_loaded = m_position;
    m_live = false;
    return true;
}

// In streaming mode it steps until the statement reaches m_position: position 3 with m_streamed 1
// steps twice. In keyed mode it fetches m_keys[m_position - m_keyBase].
bool RowSet::loadCurrent() {
    if (m_loaded == m_position && m_loaded >= 0)
        return true;
    if (!m_keyed) {
        while (m_streamed < m_position) {
            if (!step())
                return false;
        }
        return m_loaded == m_position;
    }
    const int index = m_position - m_keyBase;
    if (index < 0 || index >= m_keys.size())
        return false;
    return loadByKey(m_keys.at(index));
}

// Collects the rowid of the current row and of every row after it, then drops the statement. With
// rows 0..4 and the set on row 2, m_keyBase is 2 and m_keys holds the rowids of rows 2, 3 and 4.
void RowSet::noteRemainingKeys() {
    if (m_keyed)
        return;
    m_keyBase = m_position;
    m_keys.clear();
    if (loadCurrent()) {
        // The current row is copied first because stepping on overwrites its live values.
        captureCurrent();
        m_keys.append(m_bufferRowId);
        while (!m_exhausted && m_statement) {
            if (!m_statement->step()) {
                m_exhausted = true;
                break;
            }
            ++m_streamed;
            m_keys.append(m_statement->int64(0));
        }
    }
    m_statement.reset();
    m_exhausted = true;
    m_keyed = true;
}

// Abandons the statement and leaves a single key at position 0, so the next read fetches only that
// row.
void RowSet::standOnKey(qint64 rowId) {
    flushEdit();
    m_statement.reset();
    m_exhausted = true;
    m_keyed = true;
    m_keyBase = 0;
    m_keys = {rowId};
    m_position = 0;
    m_loaded = -1;
    m_live = false;
}

bool RowSet::eof() {
    // While adding, the pending new row counts as current, even past the last row.
    if (m_mode == EditMode::Adding)
        return false;
    if (m_keyed)
        return m_position - m_keyBase >= m_keys.size();
    return !loadCurrent();
}

void RowSet::moveFirst() {
    flushEdit();
    // No row yet given, or only the first one and it is still loaded: rewinding needs no new
    // query. Otherwise the rows are read again to show the database as it is now.
    const bool stillAtFirst = m_streamed == -1 || (m_streamed == 0 && m_loaded == 0);
    if (!m_keyed && stillAtFirst) {
        m_position = 0;
        return;
    }
    execute();
}

void RowSet::moveNext() {
    flushEdit();
    if (eof())
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("There is no next row: the end was reached."));
    ++m_position;
    if (m_keyed) {
        // Rows deleted since their keys were noted are passed over.
        while (m_position - m_keyBase < m_keys.size() && !loadCurrent())
            ++m_position;
    }
}

void RowSet::moveLast() {
    flushEdit();
    if (m_keyed) {
        // Walks back to the last key whose row still exists; if none remains the set stands at the
        // end.
        for (int pos = m_keyBase + static_cast<int>(m_keys.size()) - 1; pos >= m_keyBase; --pos) {
            m_position = pos;
            if (loadCurrent())
                return;
        }
        m_position = m_keyBase + static_cast<int>(m_keys.size());
        return;
    }
    if (isWritable()) {
        // Only the keys are read on the way; the last row is fetched by its key.
        captureCurrent();
        qint64 last = -1;
        while (!m_exhausted && m_statement && m_statement->step()) {
            ++m_streamed;
            last = m_statement->int64(0);
        }
        m_statement.reset();
        m_exhausted = true;
        if (m_streamed < 0)
            return;
        m_position = m_streamed;
        // last stays -1 when nothing followed the current row; the row m_bufferRowId names is then
        // refetched unless it is the one loaded.
        if (last >= 0)
            loadByKey(last);
        else if (m_loaded != m_streamed)
            loadByKey(m_bufferRowId);
        return;
    }
    // A read-only set that ran out without keeping its last row must read all rows again to reach
    // it.
    if (m_exhausted && m_loaded != m_streamed)
        execute();
    do {
        captureCurrent(); // the last row must outlive the step past it
    } while (step());
    if (m_streamed >= 0)
        m_position = m_streamed;
}

int RowSet::recordCount() {
    // Counts by running the query again on a separate statement, which leaves the current read
    // untouched.
    if (!isWritable()) {
        Statement count = m_connection->prepare(m_sql);
        count.bindAll(m_params);
        int rows = 0;
        while (count.step())
            ++rows;
        return rows;
    }
    // Rows already passed plus keys ahead, less those deleted here: base 2, 5 keys and 1 deletion
    // give 6.
    noteRemainingKeys();
    return m_keyBase + static_cast<int>(m_keys.size() - m_deletedKeys.size());
}

void RowSet::requery() {
    execute();
}

// Keyed with no keys, so eof is true and every read throws until requery.
void RowSet::close() {
    m_mode = EditMode::None;
    m_statement.reset();
    m_exhausted = true;
    m_keyed = true;
    m_keys.clear();
    m_keyBase = m_position;
    m_loaded = -1;
    m_live = false;
}

QString RowSet::fieldName(int column) const {
    return m_columns.at(checkedColumn(column)).name;
}

int RowSet::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (SameName(m_columns.at(i).name, name))
            return i;
    }
    return -1;
}

ColumnType RowSet::fieldType(int column) const {
    return m_columns.at(checkedColumn(column)).type;
}

int RowSet::checkedColumn(int column) const {
    if (column < 0 || column >= m_columns.size())
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("Column %1 does not exist in this row set.").arg(column));
    return column;
}

void RowSet::requireCurrentRow() {
    if (!loadCurrent())
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral(
                          "There is no current row (the end was reached or the row was deleted)."));
}

void RowSet::requireWritable() const {
    if (!isWritable())
        throw DbError(DbError::ReadOnly, QStringLiteral("These rows cannot be changed."), m_sql);
}

QVariant RowSet::field(int column) {
    checkedColumn(column);
    const ColumnType type = m_columns.at(column).type;
    // A column set during an edit or an add reads back its converted pending value.
    if (m_mode != EditMode::None && m_dirty.at(column))
        return fromStorage(type, m_edit.at(column).toVariant());
    // An unset column of a row being added reads as null.
    if (m_mode == EditMode::Adding)
        return {};
    requireCurrentRow();
    return fromStorage(type, storedAt(column));
}

// The common reads skip the general conversion while the statement stands
// on the current row and the column holds its own type.
bool RowSet::readsLive(int column, ColumnType a, ColumnType b) {
    // The fast path applies only when no edit is pending and the statement itself holds the
    // current row.
    if (m_mode != EditMode::None || !m_live || m_loaded != m_position || column < 0 ||
        column >= m_columns.size())
        return false;
    const ColumnType type = m_columns.at(column).type;
    return type == a || type == b;
}

QString RowSet::text(int column) {
    QString out;
    if (readsLive(column, ColumnType::Text, ColumnType::LongText) &&
        m_statement->textAt(column + m_offset, &out))
        return out;
    return field(column).toString();
}

qint64 RowSet::whole(int column) {
    qint64 out = 0;
    if (readsLive(column, ColumnType::Whole, ColumnType::AutoNumber) &&
        m_statement->int64At(column + m_offset, &out))
        return out;
    return field(column).toLongLong();
}

double RowSet::number(int column) {
    double out = 0;
    if (readsLive(column, ColumnType::Number, ColumnType::Number) &&
        m_statement->realAt(column + m_offset, &out))
        return out;
    return field(column).toDouble();
}

int RowSet::namedColumn(const QString& name) const {
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(DbError::NoCurrentRow, QStringLiteral("No column named %1.").arg(name));
    return index;
}

QVariant RowSet::field(const QString& name) {
    return field(namedColumn(name));
}

void RowSet::resetEdit() {
    const int count = fieldCount();
    if (m_edit.size() != count) {
        m_edit.resize(count);
        m_dirty.resize(count);
    }
    // Unset columns are never read from here, so stale values may stay.
    m_dirty.fill(false);
}

void RowSet::setField(int column, const QVariant& value) {
    requireWritable();
    checkedColumn(column);
    // Converting first means a value that fails throws before any edit state changes.
    StoredValue stored = toStored(m_columns.at(column).type, value);
    // The first change of a row notes the keys ahead, so the later UPDATE cannot alter which rows
    // come next.
    if (m_mode == EditMode::None) {
        requireCurrentRow();
        noteRemainingKeys();
        m_mode = EditMode::Editing;
        resetEdit();
    }
    m_edit[column] = std::move(stored);
    m_dirty[column] = true;
}

void RowSet::setField(const QString& name, const QVariant& value) {
    setField(namedColumn(name), value);
}

void RowSet::addNew() {
    requireWritable();
    // A pending change on the current row is written first, and the keys ahead are noted so the
    // new row can be appended after them.
    flushEdit();
    noteRemainingKeys();
    m_mode = EditMode::Adding;
    resetEdit();
}

void RowSet::cancelUpdate() {
    m_mode = EditMode::None;
}

void RowSet::flushEdit() {
    if (m_mode != EditMode::None)
        update();
}

// The prepared INSERT or UPDATE is reused while the same columns are dirty; any other set of
// columns prepares a new statement and stores its mask.
Statement& RowSet::writeStatement(std::optional<Statement>& slot, QVector<bool>& slotMask,
                                  bool insert) {
    if (slot && slotMask == m_dirty)
        return *slot;
    const QString table = quoteIdentifier(m_table);
    QStringList names;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_dirty.at(i))
            names << quoteIdentifier(m_columns.at(i).name);
    }
    QString sql;
    if (!insert) {
        // For dirty columns a and b the join gives a=?,b, which the template completes to SET
        // a=?,b=? WHERE rowid=?.
        sql = QStringLiteral("UPDATE %1 SET %2=? WHERE rowid=?")
                  .arg(table, names.join(QStringLiteral("=?,")));
    } else if (names.isEmpty()) {
        // An add with no column set still inserts a row, and the engine assigns its rowid.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        QStringList marks;
        marks.fill(QStringLiteral("?"), names.size());
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }
    slot.reset();
    slot.emplace(m_connection->prepare(sql));
    slotMask = m_dirty;
    return *slot;
}

// Binds the changed columns in order; returns how many were bound.
int RowSet::bindPending(Statement& statement) {
    statement.reset();
    int parameter = 0;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_dirty.at(i))
            statement.bind(++parameter, m_edit.at(i));
    }
    return parameter;
}

void RowSet::update() {
    if (m_mode == EditMode::None)
        return;
    requireWritable();
    const EditMode mode = m_mode;
    // The mode is cleared before writing, so a write that throws leaves no edit pending.
    m_mode = EditMode::None;
    const int count = fieldCount();
    if (mode == EditMode::Adding) {
        Statement& insert = writeStatement(m_insert, m_insertMask, true);
        bindPending(insert);
        insert.run();
        const qint64 rowId = m_connection->lastInsertRowId();
        // The new row's values are the pending ones; unset columns are null
        // (the schema has no defaults) but for the automatic number.
        m_buffer.swap(m_edit);
        for (int i = 0; i < count; ++i) {
            if (m_dirty.at(i))
                continue;
            StoredValue& unset = m_buffer[i];
            unset = StoredValue();
            if (m_columns.at(i).type == ColumnType::AutoNumber) {
                unset.kind = StoredValue::Kind::Integer;
                unset.integer = rowId;
            }
        }
        m_live = false;
        // The new row joins the end of the key list and becomes current, already loaded in the
        // buffer.
        m_keys.append(rowId);
        m_position = m_keyBase + static_cast<int>(m_keys.size()) - 1;
        m_loaded = m_position;
        m_bufferRowId = rowId;
        return;
    }
    requireCurrentRow();
    if (!m_dirty.contains(true))
        return;
    Statement& change = writeStatement(m_change, m_changeMask, false);
    const int parameter = bindPending(change);
    // The rowid binds after the changed columns, matching the trailing WHERE rowid=?.
    change.bind(parameter + 1, QVariant::fromValue<qint64>(m_bufferRowId));
    change.run();
    // A row still live is copied out first, then the written values are laid over it, so showing
    // it again needs no query.
    captureCurrent();
    for (int i = 0; i < count; ++i) {
        if (m_dirty.at(i))
            m_buffer[i] = m_edit.at(i);
    }
}

void RowSet::deleteRow() {
    requireWritable();
    // A row still being added was never written, so deleting it only discards it.
    if (m_mode == EditMode::Adding) {
        m_mode = EditMode::None;
        return;
    }
    m_mode = EditMode::None;
    requireCurrentRow();
    noteRemainingKeys();
    Statement remove = m_connection->cached(
        QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_table)));
    remove.bind(1, QVariant::fromValue<qint64>(m_bufferRowId));
    remove.run();
    // The key stays in m_keys but is marked deleted, so moves skip it and recordCount subtracts
    // it. The position stays on the gap until the caller moves.
    m_deletedKeys.append(m_bufferRowId);
    m_loaded = -1;
    m_live = false;
}

qint64 RowSet::rowId() {
    requireCurrentRow();
    return m_bufferRowId;
}

} // namespace qm
