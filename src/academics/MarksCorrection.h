#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace qm {

class Connection;

// The stored marks of one paper (examination, class and subject), ordered by
// student number, for correction in a grid.  The student number, the marks
// and the paper's total can be changed; every change is written to its row of
// `marks` at once.  A value the column cannot hold is refused, the cell keeps
// its stored value and the refusal's message is kept.
class MarksCorrection : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads the paper's rows; throws DbError.
    MarksCorrection(Connection& connection, const QString& ecode, const QString& level,
                    const QString& subject, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Deletes the row from `marks` and from the grid; throws DbError.
    void deleteRow(int row);

    // Why the last change was refused; empty when it was written.
    QString lastError() const { return m_lastError; }

private:
    Connection& m_connection;
    QVector<qint64> m_rowIds;
    QVector<QVector<QVariant>> m_values; // vno, ecode, Marks, Subject, Level, TM as stored
    QString m_lastError;
};

// How a stored number shows in a grid: "45.5", "12"; empty for null.
QString MarkText(const QVariant& stored);

} // namespace qm
