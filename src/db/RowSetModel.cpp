/*
 * Copies a row set into memory as a Qt table model and writes grid edits back through that row
 * set. readRows fills m_values and m_rowIds together, one entry each per row. requery re-reads
 * them inside a model reset, and setData finds a row by its saved rowid, updates it, then
 * refreshes only that cell.
 */
#include "db/RowSetModel.h"

#include "core/DbError.h"

namespace qm {

RowSetModel::RowSetModel(RowSet rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows)) {
    readRows();
}

void RowSetModel::readRows() {
    m_values.clear();
    m_rowIds.clear();
    const int columns = m_rows.fieldCount();
    for (m_rows.moveFirst(); !m_rows.eof(); m_rows.moveNext()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = m_rows.field(c);
        m_values.append(row);
        // -1 marks a row that cannot be edited; setData never uses it, because it refuses every
        // edit when the row set is not writable.
        m_rowIds.append(m_rows.isWritable() ? m_rows.rowId() : -1);
    }
}

void RowSetModel::requery() {
    // The reset brackets both the requery and the re-read, so views drop their indexes before the
    // vectors are replaced.
    beginResetModel();
    m_rows.requery();
    readRows();
    endResetModel();
}

int RowSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_values.size());
}

int RowSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.fieldCount();
}

QVariant RowSetModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_values.at(idx.row()).at(idx.column());
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_rows.fieldName(section);
    // Rows are numbered from one, so section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex& idx) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(idx);
    if (m_rows.isWritable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowSetModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (!idx.isValid() || role != Qt::EditRole || !m_rows.isWritable())
        return false;
    try {
        m_rows.standOnKey(m_rowIds.at(idx.row()));
        m_rows.setField(idx.column(), value);
        m_rows.update();
        // Reads the field back after update instead of storing value, so the cell shows what the
        // row set holds.
        m_values[idx.row()][idx.column()] = m_rows.field(idx.column());
    } catch (const DbError& error) {
        // m_values is left as it was, so the cell keeps its old value.
        m_rows.cancelUpdate();
        m_lastError = error.message();
        return false;
    }
    m_lastError.clear();
    Q_EMIT dataChanged(idx, idx);
    return true;
}

} // namespace qm
