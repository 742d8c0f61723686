// The results of the examinations on a generated school (5,000 students in 50
// classes, 10 subjects, 3 examinations a session, 3 sessions of marks), in
// one run.  Each result is timed in turn with its baseline, one direct
// hand-written query that computes the same rows and is read to the end
// (the fastest of the plain ways to write it, where there are two), and the
// medians are compared.  It prints each goal as met or missed and exits with
// 1 when one is missed:
//   - the class result (both scratch tables rebuilt in their unit of work),
//     the subject-wise result's feed and the class academic-year result's
//     feed each cost at most 2 times their query;
//   - the class result costs at most 1.5 times as much per student for a
//     class of 200 as for a class of 20.
#include "BenchSupport.h"
#include "SampleMarks.h"
#include "SampleSchool.h"
#include "academics/ClassResult.h"
#include "academics/ResultFeeds.h"
#include "db/Connection.h"
#include "schema/Identifiers.h"

#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kRepeats = 31;
const QString kKey = QStringLiteral("bench-key");

// The class result's rows as one query: the thirteen pairs and the total, of
// every student with a mark of the examination in the class (`students`
// picks them).
QString classResultQuery(const QString& students) {
    const char* subjects[][2] = {{"English", "English"},
                                 {"Urdu", "Urdu"},
                                 {"Maths", "Maths"},
                                 {"Islamiyat", "Islamiyat"},
                                 {"Social Studies", "SocialStudies"},
                                 {"Science", "Science"},
                                 {"Arts", "Arts"},
                                 {"Computer", "Computer"},
                                 {"Physics", "Physics"},
                                 {"Chemistry", "Chemistry"},
                                 {"Biology", "Biology"},
                                 {"Arabic", "Arabic"},
                                 {"Pashto", "Pashto"}};
    QStringList pairs;
    QStringList names;
    for (const auto& s : subjects) {
        pairs << QStringLiteral("MAX(CASE WHEN Subject = '%1' THEN Marks END) AS \"%2\", "
                                "MAX(CASE WHEN Subject = '%1' THEN TM END) AS \"%2TM\"")
                     .arg(QLatin1String(s[0]), QLatin1String(s[1]));
        names << QStringLiteral("'%1'").arg(QLatin1String(s[0]));
    }
    // The engine has no window functions: the rows come highest total first
    // and the reader numbers them.
    return QStringLiteral("SELECT m.vno, %1, SUM(CASE WHEN Subject IN (%2) THEN Marks ELSE 0 END) "
                          "AS total FROM %3 GROUP BY m.vno ORDER BY total DESC")
        .arg(pairs.join(QStringLiteral(", ")), names.join(QLatin1Char(',')), students);
}

// Of a result timed in turn with each form of its query, the pair with the
// fastest form.
bench::Medians fastestForm(const bench::Medians& a, const bench::Medians& b) {
    return a.second <= b.second ? a : b;
}

struct Pair {
    double ours = 0;
    double query = 0;
};

} // namespace

int main(int argc, char** argv) {
    return bench::runInTemporaryFolder(argc, argv, [](const QTemporaryDir& folder) {
        const QString path = folder.filePath(QStringLiteral("school.mdb"));
        SampleSchoolSize size;
        size.students = 5000;
        size.photoBytes = 200;
        size.sessions = 3;
        size.cashBookRows = 3000;
        WriteSampleSchool(path, kKey, size);
        Connection db;
        db.open(path, kKey);
        const SampleMarks sample = AddSampleMarks(db);
        std::printf("%lld marks rows, %lld in all; session %s, examination %s\n",
                    static_cast<long long>(sample.rows),
                    static_cast<long long>(
                        db.scalar(QStringLiteral("SELECT COUNT(*) FROM marks")).toLongLong()),
                    qPrintable(sample.session), qPrintable(sample.currentExam));

        const QString level = sample.classes.at(10); // about 100 students
        const QString code = sample.currentExam;
        const QString subject = sample.subjects.at(2);

        Pair cls, subj, year;
        // The class result against its query, in two plain forms: the
        // students picked by a subquery, or by a join with them.
        const QString byIn = classResultQuery(QStringLiteral(
            "marks m WHERE m.ecode = ?1 AND m.vno IN (SELECT vno FROM marks WHERE Level = ?2 "
            "AND ecode = ?1)"));
        const QString byJoin = classResultQuery(QStringLiteral(
            "(SELECT DISTINCT vno FROM marks WHERE Level = ?2 AND ecode = ?1) c JOIN marks m ON "
            "m.vno = c.vno AND m.ecode = ?1"));
        qint64 rowsQuery = 0;
        auto runQuery = [&](const QString& sql) {
            Statement rows = db.prepare(sql);
            rows.bindAll({code, level});
            rowsQuery = 0;
            double previous = 0;
            qint64 position = 0;
            const int totalColumn = 27;
            while (rows.step()) {
                for (int c = 0; c < rows.columnCount(); ++c)
                    (void)rows.value(c);
                const double total = rows.real(totalColumn);
                if (rowsQuery == 0 || total != previous)
                    position = rowsQuery + 1;
                previous = total;
                ++rowsQuery;
            }
            (void)position;
        };
        auto buildClass = [&] { BuildClassResult(db, level, code, sample.session); };
        const bench::Medians clsIn =
            bench::medianInTurn(kRepeats, buildClass, [&] { runQuery(byIn); });
        const bench::Medians clsJoin =
            bench::medianInTurn(kRepeats, buildClass, [&] { runQuery(byJoin); });
        cls.ours = fastestForm(clsIn, clsJoin).first;
        cls.query = fastestForm(clsIn, clsJoin).second;
        const qint64 rowsOurs =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM result")).toLongLong();
        if (rowsOurs != rowsQuery)
            throw std::runtime_error("the class result and its query disagree on the rows");

        const bench::Medians subjectWise = bench::medianInTurn(
            kRepeats, [&] { FillSubjectMarks(db, level, code, subject); },
            [&] {
                bench::readAll(
                    db,
                    QStringLiteral("SELECT vno, ecode, Marks, Subject, Level, TM FROM marks "
                                   "WHERE ecode = ? AND Level = ? AND Subject = ? ORDER BY "
                                   "rowid"),
                    {code, level, subject});
            });
        subj.ours = subjectWise.first;
        subj.query = subjectWise.second;

        // The academic-year result against its query, the session's
        // examinations picked by a subquery or by a join.
        const QString yearIn =
            QStringLiteral("SELECT s.vno, m.ecode, SUM(m.Marks), SUM(m.TM) FROM %1 s JOIN marks m "
                           "ON m.vno = s.vno WHERE m.Level = ?1 AND m.ecode IN (SELECT ecode FROM "
                           "exam WHERE sess = ?2) GROUP BY s.vno, m.ecode "
                           "HAVING SUM(m.Marks) IS NOT NULL")
                .arg(sessionTable(sample.session));
        const QString yearJoin =
            QStringLiteral("SELECT s.vno, m.ecode, SUM(m.Marks), SUM(m.TM) FROM exam e JOIN marks "
                           "m ON m.ecode = e.ecode AND m.Level = ?1 JOIN %1 s ON s.vno = m.vno "
                           "WHERE e.sess = ?2 GROUP BY s.vno, m.ecode "
                           "HAVING SUM(m.Marks) IS NOT NULL")
                .arg(sessionTable(sample.session));
        qint64 yearRows = 0;
        qint64 yearJoinRows = 0;
        auto buildYear = [&] { FillClassYear(db, level, sample.session); };
        const bench::Medians yIn = bench::medianInTurn(kRepeats, buildYear, [&] {
            yearRows = bench::readAll(db, yearIn, {level, sample.session});
        });
        const bench::Medians yJoin = bench::medianInTurn(kRepeats, buildYear, [&] {
            yearJoinRows = bench::readAll(db, yearJoin, {level, sample.session});
        });
        year.ours = fastestForm(yIn, yJoin).first;
        year.query = fastestForm(yIn, yJoin).second;
        if (yearRows != yearJoinRows ||
            yearRows != db.scalar(QStringLiteral("SELECT COUNT(*) FROM acdresult")).toLongLong())
            throw std::runtime_error("the academic-year result and its query disagree on the rows");
        std::printf("baselines: class result by subquery %.2f ms, by join %.2f ms; academic year "
                    "by subquery %.2f ms, by join %.2f ms\n",
                    1e3 * clsIn.second, 1e3 * clsJoin.second, 1e3 * yIn.second, 1e3 * yJoin.second);

        const double big = bench::medianOf(
            kRepeats, [&] { BuildClassResult(db, sample.classes.at(0), code, sample.session); });
        const qint64 bigRows =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM result")).toLongLong();
        const double small = bench::medianOf(
            kRepeats, [&] { BuildClassResult(db, sample.classes.at(1), code, sample.session); });
        const qint64 smallRows =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM result")).toLongLong();

        std::printf("medians of %d runs each\n", kRepeats);
        std::printf("class result of %lld students: %8.2f ms; one query: %8.2f ms\n",
                    static_cast<long long>(rowsOurs), 1e3 * cls.ours, 1e3 * cls.query);
        std::printf("subject-wise result: %8.2f ms; one query: %8.2f ms\n", 1e3 * subj.ours,
                    1e3 * subj.query);
        std::printf("class academic-year result (%lld rows): %8.2f ms; one query: %8.2f ms\n",
                    static_cast<long long>(yearRows), 1e3 * year.ours, 1e3 * year.query);
        std::printf("class result per student: %lld students %8.1f us, %lld students %8.1f us\n",
                    static_cast<long long>(bigRows), 1e6 * big / double(bigRows),
                    static_cast<long long>(smallRows), 1e6 * small / double(smallRows));

        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("class result against one query"), cls.ours / cls.query,
                          2.0);
        goals.ratioAtMost(QStringLiteral("subject-wise result against one query"),
                          subj.ours / subj.query, 2.0);
        goals.ratioAtMost(QStringLiteral("class academic-year result against one query"),
                          year.ours / year.query, 2.0);
        goals.ratioAtMost(QStringLiteral("class result per student, 200 students against 20"),
                          (big / double(bigRows)) / (small / double(smallRows)), 1.5);
        return goals.finish();
    });
}
