// Creating a new session on generated schools of 400 and 4,000 students, and
// a plain copy of the same fee table in the same run.  It prints each goal as
// met or missed and exits with 1 when one is missed:
//   - 4,000 students cost at most 1.5 times as much per student as 400;
//   - a new session of 4,000 students costs at most 3 times the plain copy.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/TableCopy.h"
#include "schema/Identifiers.h"
#include "setup/Sessions.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kRepeats = 5;
const QString kKey = QStringLiteral("bench-key");
const QString kCopy = QStringLiteral("9998");
const QString kSession = QStringLiteral("9999");

using Clock = std::chrono::steady_clock;

// The fastest of several runs, each followed by `undo` outside the timing.
double bestOf(const std::function<void()>& work, const std::function<void()>& undo) {
    double best = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        undo();
    }
    return best;
}

struct Timing {
    int students;
    double copy;    // seconds
    double session; // seconds
};

Timing measure(const QTemporaryDir& folder, int students) {
    const QString path = folder.filePath(QStringLiteral("school-%1.mdb").arg(students));
    SampleSchoolSize size;
    size.students = students;
    size.sessions = 2;
    size.cashBookRows = 3000;
    Connection db;
    const QString current = bench::openSampleSchool(db, path, kKey, size);
    Shared().CurrentSession = current;
    Timing timing{students, 0, 0};
    timing.copy = bestOf([&] { SelectInto(db, kCopy, current); },
                         [&] { db.exec(QStringLiteral("DROP TABLE \"9998\"")); });
    timing.session = bestOf(
        [&] {
            SessionCreator creator(db, {});
            if (creator.create(kSession, false) != SessionCreator::Result::Created)
                throw std::runtime_error("the new session was not created");
        },
        [&] {
            db.exec(QStringLiteral("DROP TABLE \"9999\"; DELETE FROM tblsession WHERE "
                                   "sessionName = '9999'"));
            db.forgetSchema();
        });
    // What the new session cannot avoid beyond the copy: each student's rates
    // stand after the photograph in the master row.
    const double rates = bestOf(
        [&] {
            db.scalar(QStringLiteral("SELECT SUM(tuition_fee) + SUM(transport_fee) FROM school"));
        },
        [] {});
    const qint64 carried = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE inschool <> 0")
                                         .arg(sessionTable(current)))
                               .toLongLong();
    std::printf("%5d students (%lld on roll): plain copy %8.4f s, new session %8.4f s "
                "(%.1f us a student); reading the master rows' rates alone %8.4f s\n",
                students, static_cast<long long>(carried), timing.copy, timing.session,
                1e6 * timing.session / students, rates);
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runInTemporaryFolder(argc, argv, [](const QTemporaryDir& folder) {
        const Timing small = measure(folder, 400);
        const Timing large = measure(folder, 4000);
        const double perStudent =
            (large.session / large.students) / (small.session / small.students);
        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("cost a student, 4,000 students against 400"), perStudent,
                          1.5);
        goals.ratioAtMost(QStringLiteral("new session of 4,000 students against a plain copy"),
                          large.session / large.copy, 3.0);
        return goals.finish();
    });
}
