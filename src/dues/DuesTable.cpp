#include "dues/DuesTable.h"

#include "core/DbError.h"
#include "core/Money.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/OneTimeDues.h"
#include "db/SchemaSetup.h"
#include "db/SessionMonths.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"
#include "words/NumberWords.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <sqlite3.h>
#include <stdexcept>

namespace qm {

namespace {

// Positions of the `dues` columns.
constexpr int kVno = 0;
constexpr int kAdmDue = 1;
constexpr int kAnnualDue = 2;
constexpr int kTot = 39;
constexpr int kTotWords = 40;
constexpr int kRegDue = 41;
constexpr int kColumns = 42;
constexpr int tuitionDue(int month) {
    return 3 + 3 * month;
}
constexpr int transportDue(int month) {
    return 4 + 3 * month;
}
constexpr int hostelDue(int month) {
    return 5 + 3 * month;
}

// The columns the total adds, in the order it adds them: every tuition and
// transport column of the year (0 in the months a run does not fill), never
// a hostel column.
constexpr std::array<int, 27> kTotalColumns = {
    kAdmDue,          kAnnualDue,      tuitionDue(0),   transportDue(0),  tuitionDue(1),
    transportDue(1),  tuitionDue(2),   transportDue(2), tuitionDue(3),    transportDue(3),
    tuitionDue(4),    transportDue(4), tuitionDue(5),   transportDue(5),  tuitionDue(6),
    transportDue(6),  tuitionDue(7),   transportDue(7), tuitionDue(8),    transportDue(8),
    tuitionDue(9),    transportDue(9), tuitionDue(10),  transportDue(10), tuitionDue(11),
    transportDue(11), kRegDue};

// The one read: every student on roll with the fee columns the run needs.
// Students without a master row still owe their monthly fees, so the master
// row is joined, not required; a number given twice in the master table
// still gives one row, from the first of them.
QString studentsQuery(const QString& table, int monthsFilled, bool hostel) {
    QStringList columns{QStringLiteral("f.vno"), OneTimeDues::selectList()};
    const auto& months = SchoolYearMonths();
    for (int k = 0; k < monthsFilled; ++k) {
        const SessionMonth& month = months[size_t(k)];
        for (const char* column :
             {month.tuition, month.tuitionPaid, month.transport, month.transportPaid})
            columns << QLatin1String("f.") + quoteIdentifier(QLatin1String(column));
    }
    if (hostel) {
        for (const SessionMonth& month : months) {
            columns << QLatin1String("f.") + quoteIdentifier(QLatin1String(month.hostel))
                    << QLatin1String("f.") + quoteIdentifier(QLatin1String(month.hostelPaid));
        }
    }
    return QStringLiteral("SELECT %1 FROM %2 AS f LEFT JOIN school AS s ON s.rowid = "
                          "(SELECT rowid FROM school WHERE vno = f.vno ORDER BY rowid LIMIT 1) "
                          "WHERE f.inschool = 1")
        .arg(columns.join(QLatin1String(", ")), table);
}

QString insertStatement() {
    QStringList names;
    QStringList marks;
    for (const ColumnDef& column : schemaTable(QStringLiteral("dues")).columns) {
        names << quoteIdentifier(QLatin1String(column.name));
        marks << QStringLiteral("?");
    }
    Q_ASSERT(names.size() == kColumns);
    return QStringLiteral("INSERT INTO dues (%1) VALUES (%2)")
        .arg(names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

// The session's fee table, quoted; DbError naming the session when there is none.
QString checkedSessionTable(Connection& connection, const QString& sessionName) {
    if (sessionName.isEmpty())
        throw DbError(DbError::InvalidName, QStringLiteral("No session has been made yet."));
    const QString table = sessionTable(sessionName);
    if (!connection.tableExists(sessionName))
        throw DbError(SQLITE_ERROR,
                      QStringLiteral("The fee table of session %1 is missing.").arg(sessionName));
    return table;
}

// The students' query; a table that is not a fee table fails it, which is
// told by the session's name.
Statement readStudents(Connection& connection, const QString& sessionName, const QString& table,
                       int monthsFilled, bool hostel) {
    try {
        return connection.prepare(studentsQuery(table, monthsFilled, hostel));
    } catch (const DbError& error) {
        throw DbError(error.code(),
                      QStringLiteral("The fee table of session %1 cannot be read (%2).")
                          .arg(sessionName, error.message()),
                      error.statement());
    }
}

struct StudentDues {
    std::array<Money, kColumns> amounts{}; // only the amount positions are used
    qint64 total = 0;
};

StudentDues duesOf(const Statement& row, int monthsFilled, bool hostel) {
    StudentDues dues;
    const OneTimeDues oneTime = OneTimeDues::fromRow(row, 1);
    dues.amounts[kAdmDue] = oneTime.admission;
    dues.amounts[kAnnualDue] = oneTime.annual;
    dues.amounts[kRegDue] = oneTime.registration;
    int column = 1 + OneTimeDues::kColumnCount;
    for (int k = 0; k < monthsFilled; ++k, column += 4) {
        dues.amounts[size_t(tuitionDue(k))] = AmountAt(row, column) - AmountAt(row, column + 1);
        dues.amounts[size_t(transportDue(k))] =
            AmountAt(row, column + 2) - AmountAt(row, column + 3);
    }
    if (hostel) {
        for (int k = 0; k < 12; ++k, column += 2)
            dues.amounts[size_t(hostelDue(k))] = AmountAt(row, column) - AmountAt(row, column + 1);
    }
    Money sum;
    for (int c : kTotalColumns)
        sum += dues.amounts[size_t(c)];
    dues.total = sum.roundedToWhole().minorUnits() / Money::kUnitsPerWhole;
    return dues;
}

// The words of each total, spelled once per run: fees come in round sums, so
// totals repeat across a school.  A total in credit has no words.
class TotalWords {
public:
    const QString& of(qint64 total) {
        auto it = m_words.constFind(total);
        if (it == m_words.constEnd())
            it = m_words.insert(total, total > 0 ? AmountToWords(Money::fromMinorUnits(
                                                       total * Money::kUnitsPerWhole))
                                                 : QString());
        return *it;
    }

private:
    QHash<qint64, QString> m_words;
};

QString studentText(const StoredValue& vno) {
    return vno.kind == StoredValue::Kind::Integer ? QString::number(vno.integer)
                                                  : vno.toVariant().toString();
}

} // namespace

void BuildDuesTable(Connection& connection, const QString& sessionName, DuesLastMonth lastMonth,
                    bool hostel) {
    if (lastMonth && (*lastMonth < 0 || *lastMonth > 11))
        throw std::invalid_argument("dues: last month out of range");
    const int monthsFilled = lastMonth ? *lastMonth + 1 : 0;

    Transaction work(connection);
    UseScratchTable(connection, QStringLiteral("dues"));
    const QString table = checkedSessionTable(connection, sessionName);
    connection.exec(QStringLiteral("DELETE FROM dues"));

    Statement students = readStudents(connection, sessionName, table, monthsFilled, hostel);
    Statement insert = connection.prepare(insertStatement());
    TotalWords words;
    while (students.step()) {
        const StoredValue vno = students.stored(0);
        StudentDues dues;
        try {
            dues = duesOf(students, monthsFilled, hostel);
        } catch (const std::overflow_error&) {
            // Money refuses an amount beyond its range.
            throw DbError(DbError::ConversionFailed,
                          QStringLiteral("An amount of student %1 is too large to be added up.")
                              .arg(studentText(vno)));
        }
        // A row whose total is 0 would only be deleted again.
        if (dues.total == 0)
            continue;
        insert.bind(kVno + 1, vno);
        for (int c = 1; c < kColumns; ++c) {
            if (c == kTot || c == kTotWords)
                continue;
            const int rc =
                sqlite3_bind_double(insert.handle(), c + 1, dues.amounts[size_t(c)].toDouble());
            if (rc != SQLITE_OK)
                connection.raise(rc, QString::fromUtf8(sqlite3_sql(insert.handle())));
        }
        insert.bind(kTot + 1, QVariant(dues.total));
        insert.bind(kTotWords + 1, QVariant(words.of(dues.total)));
        insert.run();
        insert.reset();
    }
    work.commit();
}

void BuildDuesTable(DuesLastMonth lastMonth, bool hostel) {
    BuildDuesTable(DbConnection(), Shared().CurrentSession, lastMonth, hostel);
}

void FillDuesList(int lastMonth) {
    BuildDuesTable(lastMonth, false);
}

} // namespace qm
