#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace qm {

class Connection;

// The stored marks of one paper (examination, class and subject), ordered by
// student number, for correction in a grid.  The student number, the marks
// and the paper's total can be changed.  The changes of one row are held until
// the user leaves the row (writePending) or drops them (dropPending); a change
// to another row writes the held row first.  Marks and the paper's total are
// read as marks entry reads them (whole marks in digits, the marks no more
// than the total); a value refused leaves the cell and the row as they were
// and the refusal's message is kept.
class MarksCorrection : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns that can be changed.
    static constexpr int kStudentColumn = 0;
    static constexpr int kObtainedColumn = 2;
    static constexpr int kTotalColumn = 5;

    // Reads the paper's rows; throws DbError.
    MarksCorrection(Connection& connection, const QString& ecode, const QString& level,
                    const QString& subject, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Writes the changes held for a row to `marks`; nothing when none are held.
    // On failure the changes are dropped and false returned, with lastError.
    bool writePending();
    // Forgets the changes held; the cells show the stored values again.
    void dropPending();
    bool hasPending() const { return m_pendingRow >= 0; }

    // The question asked before a row is deleted: it names the student and the paper.
    QString deleteQuestion(int row) const;
    // Deletes the row from `marks` and from the grid, with any change held
    // for it; throws DbError.
    void deleteRow(int row);

    // Why the last change was refused; empty when it was written.
    QString lastError() const { return m_lastError; }

private:
    QVariant shown(int row, int column) const;

    Connection& m_connection;
    QVector<qint64> m_rowIds;
    QVector<QVector<QVariant>> m_values; // vno, ecode, Marks, Subject, Level, TM as stored
    int m_pendingRow = -1;
    QVector<QVariant> m_pending; // the held row's values, as they will be stored
    QVector<bool> m_changed;     // which of them were changed
    QString m_lastError;
};

// How a stored number shows in a grid: "45.5", "12"; empty for null.
QString MarkText(const QVariant& stored);

} // namespace qm
