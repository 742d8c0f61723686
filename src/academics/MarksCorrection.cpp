/*
 * A table model over one paper's marks rows (examination, class and subject), loaded once in the
 * constructor and kept with their rowids. setData validates each edit and holds the edits of a
 * single row in m_pending and m_changed, which shown() lays over the stored values. Editing
 * another row first writes the held row through writePending, which updates only the changed
 * columns and copies them into m_values when the update succeeds. Refusals and failures leave
 * their text in m_lastError for the window, and deleteRow removes a row from the database and the
 * model at once.
 */
#include "academics/MarksCorrection.h"

#include "academics/ExamLists.h"
#include "academics/MarkReading.h"
#include "academics/MarksSheet.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Money.h"
#include "db/Connection.h"

#include <stdexcept>

namespace qm {

namespace {

// Only these three columns accept edits; the rest are shown read-only.
bool editable(int column) {
    return column == MarksCorrection::kStudentColumn ||
           column == MarksCorrection::kObtainedColumn || column == MarksCorrection::kTotalColumn;
}

} // namespace

QString MarkText(const QVariant& stored) {
    if (!stored.isValid())
        return {};
    // Doubles are shown in Money's format; if that throws, the plain number is shown. Other values
    // use their own text, and an invalid value shows blank.
    if (stored.typeId() == QMetaType::Double) {
        try {
            return Money::fromDouble(stored.toDouble()).toString();
        } catch (const std::exception&) {
            return QString::number(stored.toDouble());
        }
    }
    return stored.toString();
}

MarksCorrection::MarksCorrection(Connection& connection, const QString& ecode, const QString& level,
                                 const QString& subject, QObject* parent)
    : QAbstractTableModel(parent), m_connection(connection) {
    Statement rows = connection.prepare(
        QStringLiteral("SELECT rowid, vno, ecode, Marks, Subject, Level, TM FROM marks "
                       "WHERE ecode = ? AND Level = ? AND Subject = ? ORDER BY vno, rowid"));
    rows.bindAll({ecode, level, subject});
    while (rows.step()) {
        m_rowIds.append(rows.int64(0));
        QVector<QVariant> values(6);
        // m_values holds vno, ecode, Marks, Subject, Level and TM at indices 0 to 5; the rowid is
        // kept apart in m_rowIds at the same row.
        for (int c = 0; c < 6; ++c)
            values[c] = rows.value(c + 1);
        m_values.append(values);
    }
}

int MarksCorrection::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_values.size());
}

int MarksCorrection::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::size(kMarkColumns));
}

QVariant MarksCorrection::shown(int row, int column) const {
    // Unsaved edits of the held row show in place of the stored values.
    if (row == m_pendingRow && m_changed.at(column))
        return m_pending.at(column);
    return m_values.at(row).at(column);
}

QVariant MarksCorrection::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Display and edit both return the formatted text, so an editor opens with what the grid
    // shows.
    return MarkText(shown(index.row(), index.column()));
}

QVariant MarksCorrection::headerData(int section, Qt::Orientation orientation, int role) const {
    return MarkGridHeader(section, orientation, role);
}

Qt::ItemFlags MarksCorrection::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && editable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool MarksCorrection::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !editable(index.column()))
        return false;
    const int row = index.row();
    const QString text = value.toString().trimmed();
    QVariant stored;
    if (index.column() == kStudentColumn) {
        const int vno = StudentNumberFromText(text);
        if (vno == 0) {
            m_lastError =
                QStringLiteral("A student number is a whole number from 1 to 32767; \"%1\" "
                               "was not saved.")
                    .arg(value.toString());
            return false;
        }
        stored = QVariant::fromValue<qint64>(vno);
        const QVector<QVariant>& values = m_values.at(row);
        try {
            // The rowid exclusion lets a row keep its own number. The check uses the row's stored
            // examination, subject and class (indices 1, 3 and 4).
            if (m_connection
                    .scalar(QStringLiteral("SELECT 1 FROM marks WHERE vno = ? AND ecode = ? AND "
                                           "Subject = ? AND Level = ? AND rowid <> ? LIMIT 1"),
                            {stored, values.at(1), values.at(3), values.at(4), m_rowIds.at(row)})
                    .isValid()) {
                m_lastError = QStringLiteral("The marks of student %1 in this paper are already "
                                             "stored; the number was not changed.")
                                  .arg(vno);
                return false;
            }
        } catch (const DbError& error) {
            const QString what = QStringLiteral("The correction was not saved.");
            LogFailure(what, error);
            m_lastError = FailureText(what, error);
            return false;
        }
    } else {
        // Read as marks entry reads them, against the row's other figure.
        const bool obtained = index.column() == kObtainedColumn;
        std::optional<QString> refusal =
            obtained ? ObtainedMarksRefusal(text) : TotalMarksRefusal(text);
        if (!refusal) {
            // The other figure includes any held edit. For example, with a held total of 50,
            // typing 60 as the marks obtained is refused. If the other figure is null, no limit
            // applies.
            const QVariant other = shown(row, obtained ? kTotalColumn : kObtainedColumn);
            // Dereferencing is sound here because no refusal means ReadMarks could read the text.
            const double marks = *ReadMarks(text);
            if (other.isValid() && !other.isNull())
                refusal = obtained ? MarksLimitRefusal(marks, other.toDouble())
                                   : MarksLimitRefusal(other.toDouble(), marks);
            stored = marks;
        }
        if (refusal) {
            m_lastError = *refusal;
            return false;
        }
    }
    // Only one row is held at a time: another row's changes are written first.
    if (m_pendingRow >= 0 && m_pendingRow != row && !writePending())
        return false;
    if (m_pendingRow != row) {
        // A newly held row starts as a copy of its stored values with no change flags set.
        m_pendingRow = row;
        m_pending = m_values.at(row);
        m_changed = QVector<bool>(m_pending.size(), false);
    }
    m_pending[index.column()] = stored;
    m_changed[index.column()] = true;
    m_lastError.clear();
    Q_EMIT dataChanged(index, index);
    return true;
}

bool MarksCorrection::writePending() {
    if (m_pendingRow < 0)
        return true;
    const int row = m_pendingRow;
    QStringList assignments;
    QVariantList values;
    // Only changed columns become assignments, with the rowid bound last. Two changed columns give
    // two assignments and three values. A held row always has at least one change, because setData
    // sets one.
    for (int c = 0; c < m_pending.size(); ++c) {
        if (!m_changed.at(c))
            continue;
        assignments << QStringLiteral("\"%1\" = ?").arg(QLatin1String(kMarkColumns[c]));
        values << m_pending.at(c);
    }
    values << m_rowIds.at(row);
    try {
        m_connection.exec(QStringLiteral("UPDATE marks SET %1 WHERE rowid = ?")
                              .arg(assignments.join(QStringLiteral(", "))),
                          values);
    } catch (const DbError& error) {
        // Called when the grid leaves the row: the failure is reported by the window.
        const QString what = QStringLiteral("The correction was not saved.");
        LogFailure(what, error);
        m_lastError = FailureText(what, error);
        // On failure the held edits are dropped, so the grid goes back to the stored values.
        dropPending();
        return false;
    }
    for (int c = 0; c < m_pending.size(); ++c) {
        if (m_changed.at(c))
            m_values[row][c] = m_pending.at(c);
    }
    m_pendingRow = -1;
    m_lastError.clear();
    return true;
}

void MarksCorrection::dropPending() {
    if (m_pendingRow < 0)
        return;
    const int row = m_pendingRow;
    m_pendingRow = -1;
    // The whole row is signalled because any of its columns may have shown a held value.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QString MarksCorrection::deleteQuestion(int row) const {
    const QVector<QVariant>& values = m_values.at(row);
    QString name;
    try {
        // If the name cannot be read, the question names the student by number only.
        name = m_connection
                   .scalar(QStringLiteral("SELECT name FROM school WHERE vno = ? LIMIT 1"),
                           {values.at(0)})
                   .toString()
                   .trimmed();
    } catch (const DbError& error) {
        // The question still names the student by number.
        LogFailure(QStringLiteral("The student's name could not be read."), error);
    }
    return QStringLiteral("Delete the marks of student %1%2 in the paper %3, %4, %5?")
        .arg(MarkText(values.at(0)), name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name),
             values.at(1).toString(), values.at(4).toString(), values.at(3).toString());
}

void MarksCorrection::deleteRow(int row) {
    // The delete runs before the model changes, so if it throws the model keeps the row. A held
    // row after the deleted one moves up by one index.
    m_connection.exec(QStringLiteral("DELETE FROM marks WHERE rowid = ?"), {m_rowIds.at(row)});
    if (m_pendingRow == row)
        m_pendingRow = -1;
    else if (m_pendingRow > row)
        --m_pendingRow;
    beginRemoveRows({}, row, row);
    m_rowIds.remove(row);
    m_values.remove(row);
    endRemoveRows();
}

} // namespace qm
