/*
 * Keeps the marks typed in marks entry as MarkRow values and shows them as a six-column table. add
 * checks one input in a fixed order, returns the first refusal, and appends a row only when every
 * check passes. save copies all rows into `marks` in one transaction. isStudent and MarkStored are
 * the database lookups those checks use.
 */
#include "academics/MarksSheet.h"

#include "academics/MarkReading.h"
#include "core/Money.h"
#include "db/Connection.h"

namespace qm {

namespace {

// For example, "Maths" and "MATHS" count as the same subject.
bool sameText(const QString& a, const QString& b) {
    // As the database compares its text columns.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isStudent(Connection& connection, const QString& digits) {
    // Text that is not a whole number, or that overflows qint64, fails the conversion and is
    // refused without a query.
    bool ok = false;
    const qint64 vno = digits.toLongLong(&ok);
    return ok &&
           connection.scalar(QStringLiteral("SELECT 1 FROM school WHERE vno = ? LIMIT 1"), {vno})
               .isValid();
}

} // namespace

MarksSheet::MarksSheet(QObject* parent) : QAbstractTableModel(parent) {}

int MarksSheet::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MarksSheet::columnCount(const QModelIndex& parent) const {
    // Six columns, one for each name in kMarkColumns.
    return parent.isValid() ? 0 : int(std::size(kMarkColumns));
}

QVariant MarksSheet::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const MarkRow& row = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        return QString::number(row.vno);
    case 1:
        return row.ecode;
    case 2:
        return Money::fromDouble(row.marks).toString();
    case 3:
        return row.subject;
    case 4:
        return row.level;
    case 5:
        return Money::fromDouble(row.tm).toString();
    default:
        return {};
    }
}

QVariant MarksSheet::headerData(int section, Qt::Orientation orientation, int role) const {
    return MarkGridHeader(section, orientation, role);
}

bool MarksSheet::holds(qint64 vno, const QString& ecode, const QString& subject,
                       const QString& level) const {
    for (const MarkRow& row : m_rows)
        if (row.vno == vno && sameText(row.ecode, ecode) && sameText(row.subject, subject) &&
            sameText(row.level, level))
            return true;
    return false;
}

std::optional<MarkRefusal> MarksSheet::add(Connection& connection, const MarkInput& in) {
    auto refuse = [](const char* text, MarkBox box) {
        return MarkRefusal{QString::fromLatin1(text), box};
    };
    // The order of the checks decides which box is reported: the three lists, then the roll
    // number, obtained marks, total, the limit, whether the student exists, and last the
    // duplicates.
    if (in.ecode.isEmpty())
        return refuse("Please Select An Examination Name.", MarkBox::Exam);
    if (in.level.isEmpty())
        return refuse("Please Select A Class/Level.", MarkBox::Level);
    if (in.subject.isEmpty())
        return refuse("Please Select A Subject.", MarkBox::Subject);
    if (in.vno.isEmpty())
        return refuse("Please Enter a Valid Vendle Number.", MarkBox::RollNo);
    // Marks over the total are the obtained marks' fault: the total is picked.
    if (std::optional<QString> why = ObtainedMarksRefusal(in.obtained))
        return MarkRefusal{*why, MarkBox::Obtained};
    if (std::optional<QString> why = TotalMarksRefusal(in.total))
        return MarkRefusal{*why, MarkBox::Total};
    // Both texts have passed their own checks by here. For example, obtained "60" with total "50"
    // reaches this check and is laid on the obtained box.
    if (std::optional<QString> why =
            MarksLimitRefusal(*ReadMarks(in.obtained), *ReadMarks(in.total)))
        return MarkRefusal{*why, MarkBox::Obtained};
    if (!isStudent(connection, in.vno))
        return refuse("There is no student with this number.", MarkBox::RollNo);
    const qint64 vno = in.vno.toLongLong();
    // A duplicate is refused whether it is waiting in this sheet or already stored in `marks`.
    if (holds(vno, in.ecode, in.subject, in.level) ||
        MarkStored(connection, vno, in.ecode, in.subject, in.level))
        return refuse("The marks of this student in this paper are already entered.",
                      MarkBox::RollNo);

    // The new row goes at the end: with three rows held, it becomes row 3.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(MarkRow{vno, in.ecode, *ReadMarks(in.obtained), in.subject, in.level,
                          *ReadMarks(in.total)});
    endInsertRows();
    return std::nullopt;
}

std::optional<QString> MarksSheet::save(Connection& connection) const {
    // A return or a throw before commit leaves the transaction uncommitted.
    Transaction work(connection);
    for (const MarkRow& row : m_rows) {
        // Each row is checked again because `marks` may have gained it since it was added here.
        if (MarkStored(connection, row.vno, row.ecode, row.subject, row.level))
            return QStringLiteral("The marks of student %1 in this paper are already saved; "
                                  "nothing was saved.")
                .arg(row.vno);
        connection.exec(QStringLiteral("INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {row.vno, row.ecode, row.marks, row.subject, row.level, row.tm});
    }
    work.commit();
    return std::nullopt;
}

QVariant MarkGridHeader(int section, Qt::Orientation orientation, int role) {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return QString::fromLatin1(kMarkColumns[section]);
    // Rows are numbered from 1: section 0 is shown as 1.
    return section + 1;
}

bool MarkStored(Connection& connection, qint64 vno, const QString& ecode, const QString& subject,
                const QString& level) {
    // Any one matching row is enough; LIMIT 1 stops the search there.
    return connection
        .scalar(QStringLiteral("SELECT 1 FROM marks WHERE vno = ? AND ecode = ? AND Subject = ? "
                               "AND Level = ? LIMIT 1"),
                {vno, ecode, subject, level})
        .isValid();
}

} // namespace qm
