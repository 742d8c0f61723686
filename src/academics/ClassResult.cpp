/*
 * Builds a class's result for one examination in two scratch tables. The first query collects each
 * student who has a mark in the class, and the second fills each student's thirteen subject cells
 * from every mark of that examination. The totals are then ranked by RankTotals, and the code
 * writes one `result` row per student and a single heading row to `tmpresult`. The transaction is
 * committed only at the end, after both tables are written.
 */
#include "academics/ClassResult.h"

#include "db/Connection.h"
#include "db/SchemaSetup.h"
#include "schema/Schema.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace qm {

namespace {

// The subjects of the class result, in the order of their column pairs.
constexpr std::array<const char*, 13> kSubjects = {
    "English",  "Urdu",    "Maths",     "Islamiyat", "Social Studies", "Science", "Arts",
    "Computer", "Physics", "Chemistry", "Biology",   "Arabic",         "Pashto"};

// `found` separates a subject with no row from a row whose marks are null: a missing cell is
// written as 0, while a found cell keeps its stored value, null included.
struct Cell {
    bool found = false;
    QVariant marks; // as stored: a number, or null
    QVariant tm;
};

// `storedVno` stays invalid for the one student that gathers rows with a null number, so that
// student's row is written with a null number; only numbered students are keyed by `vno`.
struct Student {
    qint64 vno = 0;
    QVariant storedVno; // as stored, a row without a number included
    std::array<Cell, 13> cells;
    Money total;
};

// Matching ignores case, so "english" fills the English column; any other subject gives -1, and
// its marks are left out.
int subjectIndex(const QString& subject) {
    for (std::size_t i = 0; i < kSubjects.size(); ++i)
        if (subject.compare(QLatin1String(kSubjects[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A null or non-numeric mark adds nothing to the total instead of failing.
Money markValue(const QVariant& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return stored.isValid() && ok ? Money::fromDouble(value) : Money();
}

} // namespace

std::vector<int> RankTotals(const std::vector<Money>& totals) {
    std::vector<std::size_t> order(totals.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // A stable sort keeps equal totals in input order; this changes only the walk order, not the
    // positions they receive.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
    std::vector<int> positions(totals.size(), 0);
    int position = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The position is raised to k+1 only when the total differs from the one before. For
        // example, {250, 300, 280, 280} gives order 1, 2, 3, 0 and positions {4, 1, 2, 2}. Empty
        // input gives an empty result.
        if (k == 0 || totals[order[k]] != totals[order[k - 1]])
            position = int(k) + 1;
        positions[order[k]] = position;
    }
    return positions;
}

void BuildClassResult(Connection& connection, const QString& level, const QString& ecode,
                      const QString& session) {
    Transaction work(connection);
    UseScratchTable(connection, QStringLiteral("result"));
    UseScratchTable(connection, QStringLiteral("tmpresult"));

    // The students: each once, in the order of their first mark in the class.
    std::vector<Student> students;
    QHash<qint64, std::size_t> byVno;
    std::optional<std::size_t> noNumber;
    {
        Statement rows = connection.prepare(
            QStringLiteral("SELECT vno FROM marks WHERE Level = ? AND ecode = ? ORDER BY rowid"));
        rows.bindAll({level, ecode});
        while (rows.step()) {
            if (rows.isNull(0)) {
                // Every row with a null number is merged into one student, placed where the first
                // such row appears. NULL never matches the IN of the next query, so that student's
                // cells stay unfound and are written as zeros with a total of 0.
                if (!noNumber) {
                    noNumber = students.size();
                    students.push_back({});
                }
                continue;
            }
            const qint64 vno = rows.int64(0);
            // A repeated number is skipped, so each student keeps the place of their first mark.
            if (byVno.contains(vno))
                continue;
            byVno.insert(vno, students.size());
            Student s;
            s.vno = vno;
            s.storedVno = vno;
            students.push_back(s);
        }
    }

    // Every mark of the examination of these students, whatever its class:
    // the first row of each subject counts.
    {
        Statement rows = connection.prepare(
            QStringLiteral("SELECT vno, Subject, Marks, TM FROM marks WHERE ecode = ? AND vno IN "
                           "(SELECT vno FROM marks WHERE Level = ? AND ecode = ?) ORDER BY rowid"));
        rows.bindAll({ecode, level, ecode});
        while (rows.step()) {
            // A row whose student was not collected above is skipped.
            const auto it = byVno.constFind(rows.int64(0));
            if (it == byVno.constEnd())
                continue;
            const int subject = subjectIndex(rows.value(1).toString());
            if (subject < 0)
                continue;
            Cell& cell = students[*it].cells[std::size_t(subject)];
            if (cell.found)
                continue;
            cell.found = true;
            cell.marks = rows.value(2);
            cell.tm = rows.value(3);
        }
    }

    std::vector<Money> totals;
    totals.reserve(students.size());
    // `totals` is filled in student order, so positions[i] from RankTotals belongs to students[i].
    for (Student& s : students) {
        for (const Cell& cell : s.cells)
            if (cell.found)
                s.total += markValue(cell.marks);
        totals.push_back(s.total);
    }
    const std::vector<int> positions = RankTotals(totals);

    connection.exec(QStringLiteral("DELETE FROM result"));
    QString insert = QStringLiteral("INSERT INTO result VALUES (?");
    // The row has 29 values: the number, 13 subjects times two cells, the total and the position.
    // That is the first "?" plus 28 more.
    for (int i = 0; i < 28; ++i)
        insert += QStringLiteral(", ?");
    insert += QLatin1Char(')');
    Statement add = connection.prepare(insert);
    // Absent cells are bound as an integer zero.
    const QVariant zero = QVariant::fromValue<qint64>(0);
    for (std::size_t i = 0; i < students.size(); ++i) {
        const Student& s = students[i];
        QVariantList values;
        values.reserve(29);
        values << s.storedVno;
        for (const Cell& cell : s.cells) {
            values << (cell.found ? cell.marks : zero);
            values << (cell.found ? cell.tm : zero);
        }
        values << s.total.toDouble() << positions[i];
        // The one prepared statement is reset and rebound for each student.
        add.reset();
        add.bindAll(values);
        add.run();
    }

    connection.exec(QStringLiteral("DELETE FROM tmpresult"));
    Statement exam = connection.prepare(QStringLiteral(
        "SELECT name, ecode, \"From\", \"To\" FROM exam WHERE ecode = ? AND sess = ? "
        "ORDER BY rowid LIMIT 1"));
    exam.bindAll({ecode, session});
    // The heading starts as four nulls and the class. When the session has no examination with
    // that code, the row still names the class and leaves the examination fields null.
    QVariantList heading{QVariant(), QVariant(), QVariant(), QVariant(), level};
    if (exam.step())
        for (int c = 0; c < 4; ++c)
            heading[c] = exam.value(c);
    connection.exec(QStringLiteral("INSERT INTO tmpresult (ExamName, ecode, \"From\", \"To\", "
                                   "Level) VALUES (?, ?, ?, ?, ?)"),
                    heading);
    work.commit();
}

} // namespace qm
