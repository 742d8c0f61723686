#include "academics/MarksCorrection.h"

#include "academics/ExamLists.h"
#include "academics/MarksSheet.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Money.h"
#include "db/Connection.h"

#include <stdexcept>

namespace qm {

namespace {

bool editable(int column) {
    return column == 0 || column == 2 || column == 5;
}

} // namespace

QString MarkText(const QVariant& stored) {
    if (!stored.isValid())
        return {};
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

QVariant MarksCorrection::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return MarkText(m_values.at(index.row()).at(index.column()));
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
    const QString text = value.toString().trimmed();
    const char* column = kMarkColumns[index.column()];
    QVariant stored;
    if (index.column() == 0) {
        const int vno = StudentNumberFromText(text);
        if (vno == 0) {
            m_lastError =
                QStringLiteral("A student number is a whole number from 1 to 32767; \"%1\" "
                               "was not saved.")
                    .arg(value.toString());
            return false;
        }
        stored = QVariant::fromValue<qint64>(vno);
        const QVector<QVariant>& row = m_values.at(index.row());
        try {
            if (m_connection
                    .scalar(QStringLiteral("SELECT 1 FROM marks WHERE vno = ? AND ecode = ? AND "
                                           "Subject = ? AND Level = ? AND rowid <> ? LIMIT 1"),
                            {stored, row.at(1), row.at(3), row.at(4), m_rowIds.at(index.row())})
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
    } else if (!text.isEmpty()) {
        std::optional<Money> number;
        try {
            number = Money::parse(text);
        } catch (const std::overflow_error&) {
        }
        if (!number || *number < Money()) {
            m_lastError = QStringLiteral("%1 takes a number; \"%2\" was not saved.")
                              .arg(QLatin1String(column), value.toString());
            return false;
        }
        stored = number->toDouble();
    }
    try {
        m_connection.exec(QStringLiteral("UPDATE marks SET \"%1\" = ? WHERE rowid = ?")
                              .arg(QLatin1String(column)),
                          {stored, m_rowIds.at(index.row())});
    } catch (const DbError& error) {
        // Called from the grid's editor: the failure is reported by the window.
        const QString what = QStringLiteral("The correction was not saved.");
        LogFailure(what, error);
        m_lastError = FailureText(what, error);
        return false;
    }
    m_values[index.row()][index.column()] = stored;
    m_lastError.clear();
    Q_EMIT dataChanged(index, index);
    return true;
}

void MarksCorrection::deleteRow(int row) {
    m_connection.exec(QStringLiteral("DELETE FROM marks WHERE rowid = ?"), {m_rowIds.at(row)});
    beginRemoveRows({}, row, row);
    m_rowIds.remove(row);
    m_values.remove(row);
    endRemoveRows();
}

} // namespace qm
