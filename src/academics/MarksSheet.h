#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <optional>

namespace qm {

class Connection;

// The columns of `marks`, in their order; the marks grids show them all.
inline constexpr const char* kMarkColumns[] = {"vno", "ecode", "Marks", "Subject", "Level", "TM"};

// A marks grid's header: the column names across, row numbers down.
QVariant MarkGridHeader(int section, Qt::Orientation orientation, int role);

// One mark as marks entry takes it: the columns of `marks`, in their order.
struct MarkRow {
    qint64 vno = 0;
    QString ecode;
    double marks = 0;
    QString subject;
    QString level;
    double tm = 0;
};

// What the user typed and picked for one mark, as the window's boxes hold it.
struct MarkInput {
    QString ecode;   // empty: nothing picked
    QString level;   // empty: nothing picked
    QString subject; // empty: nothing picked
    QString vno;
    QString obtained;
    QString total;
};

// The box of marks entry a refusal is about.
enum class MarkBox { Exam, Level, Subject, RollNo, Obtained, Total };

// Why a mark was not added, and the box to correct.
struct MarkRefusal {
    QString text;
    MarkBox box;
    friend bool operator==(const MarkRefusal&, const MarkRefusal&) = default;
};

// The marks typed but not yet saved, shown in the marks-entry grid.  They are
// the window's own: nothing else reads or empties them.
class MarksSheet : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MarksSheet(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<MarkRow>& rows() const { return m_rows; }
    bool holds(qint64 vno, const QString& ecode, const QString& subject,
               const QString& level) const;

    // Checks the input in order and adds it; otherwise returns the message
    // that says why not, with the box it is about, and adds nothing.  Throws
    // DbError when a lookup fails.
    std::optional<MarkRefusal> add(Connection& connection, const MarkInput& input);

    // Copies every row into `marks` in one transaction, checking again that
    // none of them is stored already.  Returns the refusal's message, writing
    // nothing, when one is; throws DbError (nothing written) on a failure.
    std::optional<QString> save(Connection& connection) const;

private:
    QList<MarkRow> m_rows;
};

// True when `marks` holds a mark of this student for this paper.
bool MarkStored(Connection& connection, qint64 vno, const QString& ecode, const QString& subject,
                const QString& level);

} // namespace qm
