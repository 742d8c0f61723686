#include "db/RowSet.h"

#include "db/DbError.h"
#include "db/Identifiers.h"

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
    if (!hasOrderBy(tail))
        sql += QStringLiteral(" ORDER BY rowid");
    RowSet rows(connection, table, sql, params);
    rows.m_columns = connection.tableColumns(table);
    rows.m_offset = 1;
    rows.execute();
    return rows;
}

RowSet RowSet::openQuery(Connection& connection, const QString& sql, const QVariantList& params) {
    RowSet rows(connection, QString(), sql, params);
    rows.execute();
    const int count = rows.m_statement->columnCount();
    for (int i = 0; i < count; ++i)
        rows.m_columns.append(ColumnInfo{rows.m_statement->columnName(i),
                                         typeFromDeclared(rows.m_statement->columnDeclaredType(i))});
    return rows;
}

RowSet::RowSet(Connection& connection, QString table, QString sql, QVariantList params)
    : m_connection(&connection), m_table(std::move(table)), m_sql(std::move(sql)),
      m_params(std::move(params)) {}

RowSet::RowSet(RowSet&& other) noexcept = default;
RowSet& RowSet::operator=(RowSet&& other) noexcept = default;
RowSet::~RowSet() = default;

void RowSet::execute() {
    m_statement.reset();
    m_statement.emplace(m_connection->prepare(m_sql));
    m_statement->bindAll(m_params);
    m_exhausted = false;
    m_values.clear();
    m_rowIds.clear();
    m_deleted.clear();
    m_rows = 0;
    m_position = 0;
    m_mode = EditMode::None;
}

bool RowSet::fetchRow() {
    if (m_exhausted || !m_statement)
        return false;
    if (!m_statement->step()) {
        m_exhausted = true;
        m_statement.reset(); // releases the read as soon as the rows are in
        return false;
    }
    const int count = fieldCount();
    m_values.reserve(m_values.size() + count);
    for (int i = 0; i < count; ++i)
        m_values.append(m_statement->value(i + m_offset));
    m_rowIds.append(m_offset ? m_statement->int64(0) : -1);
    m_deleted.append(false);
    ++m_rows;
    return true;
}

bool RowSet::ensureRow(int cacheIndex) {
    while (cacheIndex >= m_rows) {
        if (!fetchRow())
            return false;
    }
    return true;
}

void RowSet::fetchAll() {
    while (fetchRow()) {
    }
}

void RowSet::skipDeleted() {
    while (ensureRow(m_position) && m_deleted.at(m_position))
        ++m_position;
}

bool RowSet::eof() {
    if (m_mode == EditMode::Adding)
        return false;
    return !ensureRow(m_position);
}

void RowSet::moveFirst() {
    flushEdit();
    m_position = 0;
    skipDeleted();
}

void RowSet::moveNext() {
    flushEdit();
    if (!ensureRow(m_position))
        throw DbError(DbError::NoCurrentRow, QStringLiteral("There is no next row: the end was reached."));
    ++m_position;
    skipDeleted();
}

void RowSet::moveLast() {
    flushEdit();
    fetchAll();
    int last = m_rows - 1;
    while (last >= 0 && m_deleted.at(last))
        --last;
    m_position = last >= 0 ? last : m_rows;
}

int RowSet::recordCount() {
    fetchAll();
    return static_cast<int>(std::count(m_deleted.cbegin(), m_deleted.cend(), false));
}

void RowSet::requery() {
    execute();
}

void RowSet::close() {
    m_mode = EditMode::None;
    m_statement.reset();
    m_exhausted = true;
}

QString RowSet::fieldName(int column) const {
    return m_columns.at(checkedColumn(column)).name;
}

int RowSet::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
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

QVariant RowSet::storedAt(int cacheIndex, int column) const {
    return m_values.at(cacheIndex * fieldCount() + column);
}

void RowSet::requireCurrentRow() {
    if (!ensureRow(m_position) || m_deleted.at(m_position))
        throw DbError(DbError::NoCurrentRow,
                      QStringLiteral("There is no current row (the end was reached or the row was deleted)."));
}

void RowSet::requireWritable() const {
    if (!isWritable())
        throw DbError(DbError::ReadOnly, QStringLiteral("These rows cannot be changed: %1").arg(m_sql));
}

QVariant RowSet::field(int column) {
    checkedColumn(column);
    const ColumnType type = m_columns.at(column).type;
    if (m_mode != EditMode::None && m_dirty.at(column))
        return fromStorage(type, m_edit.at(column));
    if (m_mode == EditMode::Adding)
        return {};
    requireCurrentRow();
    return fromStorage(type, storedAt(m_position, column));
}

QVariant RowSet::field(const QString& name) {
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(DbError::NoCurrentRow, QStringLiteral("No column named %1.").arg(name));
    return field(index);
}

void RowSet::setField(int column, const QVariant& value) {
    requireWritable();
    checkedColumn(column);
    const QVariant stored = toStorage(m_columns.at(column).type, value);
    if (m_mode == EditMode::None) {
        requireCurrentRow();
        m_mode = EditMode::Editing;
        m_edit = QVector<QVariant>(fieldCount());
        m_dirty = QVector<bool>(fieldCount(), false);
    }
    m_edit[column] = stored;
    m_dirty[column] = true;
}

void RowSet::setField(const QString& name, const QVariant& value) {
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(DbError::NoCurrentRow, QStringLiteral("No column named %1.").arg(name));
    setField(index, value);
}

void RowSet::addNew() {
    requireWritable();
    flushEdit();
    m_mode = EditMode::Adding;
    m_edit = QVector<QVariant>(fieldCount());
    m_dirty = QVector<bool>(fieldCount(), false);
}

void RowSet::cancelUpdate() {
    m_mode = EditMode::None;
}

void RowSet::flushEdit() {
    if (m_mode != EditMode::None)
        update();
}

void RowSet::update() {
    if (m_mode == EditMode::None)
        return;
    requireWritable();
    // The rest of the rows are read first, so the write cannot change them.
    fetchAll();
    const QString table = quoteIdentifier(m_table);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_dirty.at(i)) {
            names << quoteIdentifier(m_columns.at(i).name);
            values << m_edit.at(i);
        }
    }
    const EditMode mode = m_mode;
    m_mode = EditMode::None;
    if (mode == EditMode::Adding) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            marks.fill(QStringLiteral("?"), names.size());
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        Statement insert = m_connection->cached(sql);
        insert.bindAll(values);
        insert.run();
        const qint64 rowId = m_connection->lastInsertRowId();
        for (int i = 0; i < fieldCount(); ++i) {
            QVariant v = m_edit.at(i);
            if (!m_dirty.at(i) && m_columns.at(i).type == ColumnType::AutoNumber)
                v = QVariant::fromValue<qint64>(rowId);
            m_values.append(v);
        }
        m_rowIds.append(rowId);
        m_deleted.append(false);
        m_position = m_rows++;
        return;
    }
    requireCurrentRow();
    if (names.isEmpty())
        return;
    QStringList sets;
    for (const QString& name : std::as_const(names))
        sets << name + QStringLiteral("=?");
    Statement change = m_connection->cached(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(table, sets.join(QLatin1Char(','))));
    change.bindAll(values);
    change.bind(values.size() + 1, QVariant::fromValue<qint64>(m_rowIds.at(m_position)));
    change.run();
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_dirty.at(i))
            m_values[m_position * fieldCount() + i] = m_edit.at(i);
    }
}

void RowSet::deleteRow() {
    requireWritable();
    if (m_mode == EditMode::Adding) {
        m_mode = EditMode::None;
        return;
    }
    m_mode = EditMode::None;
    requireCurrentRow();
    fetchAll();
    Statement remove = m_connection->cached(
        QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_table)));
    remove.bind(1, QVariant::fromValue<qint64>(m_rowIds.at(m_position)));
    remove.run();
    m_deleted[m_position] = true;
}

qint64 RowSet::rowId() {
    requireCurrentRow();
    return m_rowIds.at(m_position);
}

} // namespace qm
