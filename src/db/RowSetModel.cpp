#include "db/RowSetModel.h"

#include "db/DbError.h"

namespace qm {

RowSetModel::RowSetModel(RowSet rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows)) {
    rebuildIndex();
}

void RowSetModel::rebuildIndex() {
    m_rows.fetchAll();
    m_visible.clear();
    for (int i = 0; i < m_rows.m_rows; ++i) {
        if (!m_rows.m_deleted.at(i))
            m_visible.append(i);
    }
}

void RowSetModel::requery() {
    beginResetModel();
    m_rows.requery();
    rebuildIndex();
    endResetModel();
}

int RowSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int RowSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.fieldCount();
}

QVariant RowSetModel::valueAt(int row, int column) const {
    return fromStorage(m_rows.fieldType(column), m_rows.storedAt(m_visible.at(row), column));
}

QVariant RowSetModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return valueAt(idx.row(), idx.column());
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_rows.fieldName(section);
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
    m_rows.m_position = m_visible.at(idx.row());
    try {
        m_rows.setField(idx.column(), value);
        m_rows.update();
    } catch (const DbError& error) {
        m_rows.cancelUpdate();
        m_lastError = error.message();
        return false;
    }
    m_lastError.clear();
    Q_EMIT dataChanged(idx, idx);
    return true;
}

} // namespace qm
