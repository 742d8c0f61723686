// The student records on generated schools of 500 and 5,000 students with
// photographs, in one run.  It prints each goal as met or missed and exits
// with 1 when one is missed:
//   - loading a student (the `school` row with its photograph and the
//     session row), admitting one (the whole unit of work), filling a picker
//     (per number listed) and a partial name search (per student searched)
//     each cost at most 1.5 times as much per item at 5,000 students as at 500;
//   - the partial name search costs at most 1.5 times a plain SQLCipher
//     SELECT ... LIKE ? over the same rows.
// The searches are timed in turn with what they are compared with, medians;
// the rest takes the best of its runs.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "db/Connection.h"
#include "db/StudentNumbers.h"
#include "schema/Identifiers.h"
#include "students/StudentRecords.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kRepeats = 5;
constexpr int kLoads = 2000;
constexpr int kAdmissions = 200;
const QString kKey = QStringLiteral("bench-key");
const QString kPattern = QStringLiteral("al");

struct School {
    Connection db;
    int students = 0;
    QString session;
};

void openSchool(School& school, const QTemporaryDir& folder, int students) {
    const QString path = folder.filePath(QStringLiteral("school-%1.mdb").arg(students));
    SampleSchoolSize size;
    size.students = students;
    size.sessions = 1;
    size.cashBookRows = 3000;
    school.session = bench::openSampleSchool(school.db, path, kKey, size);
    school.students = students;
}

// Seconds per student loaded, as the record window loads one.
double loadCost(School& school) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(1, school.students);
    const QString sessionRow =
        QStringLiteral("SELECT * FROM %1 WHERE vno = ?").arg(sessionTable(school.session));
    qint64 bytes = 0;
    const double best = bench::bestOf(kRepeats, [&] {
        for (int i = 0; i < kLoads; ++i) {
            const int vno = pick(random);
            const std::optional<StudentRow> row = ReadStudent(school.db, vno);
            if (!row)
                throw std::runtime_error("a generated student is missing");
            bytes += row->value(QStringLiteral("picture")).toByteArray().size();
            Statement fees = school.db.cached(sessionRow);
            fees.bind(1, QVariant(vno));
            fees.step();
        }
    });
    if (bytes == 0)
        throw std::runtime_error("no photograph was read");
    return best / kLoads;
}

// Seconds per admission: numbers, account, master row and session row, committed.
double admissionCost(School& school) {
    StudentDetails details;
    details.name = QStringLiteral("BENCH STUDENT");
    details.fname = QStringLiteral("Father");
    details.birthDate = QDate(2015, 3, 5);
    details.admissionDate = QDate(2024, 4, 1);
    details.tuitionFee = Money::fromDouble(1500);
    details.transportFee = Money::fromDouble(500);
    details.picture = QByteArray(9000, '\x5a');
    return bench::bestOf(kRepeats,
                         [&] {
                             for (int i = 0; i < kAdmissions / kRepeats; ++i) {
                                 Transaction unit(school.db);
                                 AdmitStudent(school.db, school.session, details, 0);
                                 unit.commit();
                             }
                         }) /
           (kAdmissions / kRepeats);
}

// Seconds per number listed in a picker of the session's students.
double pickerCost(School& school) {
    qsizetype listed = 0;
    const double best = bench::bestOf(kRepeats * 4, [&] {
        listed = StudentNumbers(school.db, StudentList::Session, school.session).size();
    });
    return best / double(listed);
}

// One search by a part of the name, as the search window runs it.
qsizetype search(School& school) {
    return SearchStudents(school.db, SearchField::Name, kPattern, true)->size();
}

// The same rows through the engine alone.
qsizetype rawSearch(School& school) {
    const QByteArray sql = "SELECT vno, name, fname, location, class FROM school WHERE name "
                           "LIKE ? ORDER BY vno";
    const QByteArray pattern = ("%" + kPattern + "%").toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(school.db.handle(), sql.constData(), -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    qsizetype rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 5; ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runInTemporaryFolder(argc, argv, [](const QTemporaryDir& folder) {
        School small, large;
        openSchool(small, folder, 500);
        openSchool(large, folder, 5000);
        bench::Goals goals;
        const auto compare = [&](const char* what, const char* unit, double scale, double at500,
                                 double at5000) {
            std::printf("%-28s at 500: %9.2f %s; at 5,000: %9.2f %s\n", what, scale * at500, unit,
                        scale * at5000, unit);
            goals.ratioAtMost(QStringLiteral("%1 per item, 5,000 students against 500")
                                  .arg(QString::fromLatin1(what)),
                              at5000 / at500, 1.5);
        };
        compare("loading a student", "us", 1e6, loadCost(small), loadCost(large));
        compare("filling a picker", "ns", 1e9, pickerCost(small), pickerCost(large));
        // Each pair timed in turn, medians: a burst of other work falls on both alike.
        qsizetype foundSmall = 0, foundLarge = 0, rawLarge = 0;
        const bench::Medians sizes = bench::medianInTurn(
            kRepeats * 4, [&] { foundSmall = search(small); }, [&] { foundLarge = search(large); });
        const double searchSmall = sizes.first / small.students;
        const double searchLarge = sizes.second / large.students;
        compare("partial name search", "ns", 1e9, searchSmall, searchLarge);
        const bench::Medians raw = bench::medianInTurn(
            kRepeats * 4, [&] { foundLarge = search(large); },
            [&] { rawLarge = rawSearch(large); });
        if (foundSmall == 0 || rawLarge != foundLarge)
            throw std::runtime_error("the two searches found different rows");
        std::printf("partial name search at 5,000: %9.2f us against plain LIKE %9.2f us (%lld "
                    "rows, medians)\n",
                    1e6 * raw.first, 1e6 * raw.second, static_cast<long long>(foundLarge));
        goals.ratioAtMost(QStringLiteral("partial name search against a plain SELECT ... LIKE ?"),
                          raw.first / raw.second, 1.5);
        // Last: admissions add rows.
        compare("admitting a student", "us", 1e6, admissionCost(small), admissionCost(large));
        return goals.finish();
    });
}
