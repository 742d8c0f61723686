#pragma once

#include "db/RowSet.h"

#include <QAbstractTableModel>

namespace qm {

// A data grid's rows: all rows of a row set, read once and held while the
// grid shows them.  Edits in the grid are written back to the row's table by
// rowid at once; a value that does not fit its column is refused and the
// cell keeps its old value.
class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowSetModel(RowSet rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Reads the rows again from the database.
    void requery();
    // The message of the last refused edit, empty when the last edit was written.
    QString lastError() const { return m_lastError; }

private:
    void readRows();

    RowSet m_rows;
    QVector<QVector<QVariant>> m_values; // as read: each row's values
    QVector<qint64> m_rowIds;
    QString m_lastError;
};

} // namespace qm
