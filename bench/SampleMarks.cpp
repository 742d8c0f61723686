#include "SampleMarks.h"

#include "db/Connection.h"

#include <QDate>
#include <random>

namespace qm {

namespace {

constexpr const char* kSubjects[] = {
    "English", "Urdu",     "Maths", "Islamiyat", "Science", "Physics",       "Chemistry",
    "Biology", "Computer", "Arts",  "Arabic",    "Pashto",  "Social Studies"};

} // namespace

SampleMarks AddSampleMarks(Connection& db, const SampleMarksSize& size) {
    std::mt19937_64 random(20241215);
    SampleMarks out;
    Transaction work(db);
    for (int c = 1; c <= size.classes; ++c)
        out.classes << QStringLiteral("Class %1").arg(c, 2, 10, QLatin1Char('0'));
    for (int s = 0; s < size.subjects && s < int(std::size(kSubjects)); ++s)
        out.subjects << QString::fromLatin1(kSubjects[s]);
    for (const QString& level : out.classes)
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"), {level});
    for (const QString& subject : out.subjects)
        db.exec(QStringLiteral("INSERT INTO subject (subject) VALUES (?)"), {subject});

    // Students by number: the big class first, then the small one, then the rest in turn.
    const int students = db.scalar(QStringLiteral("SELECT COUNT(*) FROM school")).toInt();
    QStringList classOf(students + 1);
    for (int vno = 1; vno <= students; ++vno) {
        if (vno <= size.bigClass)
            classOf[vno] = out.classes.at(0);
        else if (vno <= size.bigClass + size.smallClass)
            classOf[vno] = out.classes.at(1);
        else
            classOf[vno] = out.classes.at(2 + (vno % (size.classes - 2)));
    }
    Statement setClass = db.prepare(QStringLiteral("UPDATE school SET class = ? WHERE vno = ?"));
    for (int vno = 1; vno <= students; ++vno) {
        setClass.reset();
        setClass.bindAll({classOf.at(vno), vno});
        setClass.run();
    }

    QStringList sessions;
    {
        Statement names =
            db.prepare(QStringLiteral("SELECT sessionName FROM tblsession ORDER BY sessionName"));
        while (names.step())
            sessions << names.value(0).toString();
    }
    out.session = db.scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
    Statement exam = db.prepare(QStringLiteral(
        "INSERT INTO exam (ecode, name, \"From\", \"To\", sess) VALUES (?, ?, ?, ?, ?)"));
    Statement mark = db.prepare(QStringLiteral(
        "INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) VALUES (?, ?, ?, ?, ?, 100)"));
    for (const QString& session : sessions) {
        for (int e = 1; e <= size.examsPerSession; ++e) {
            const QString code = QStringLiteral("S%1-T%2").arg(session).arg(e);
            const QDate from(session.toInt(), 3 * e + 1, 5);
            exam.reset();
            exam.bindAll({code, QStringLiteral("Term %1").arg(e), from, from.addDays(9), session});
            exam.run();
            if (session == out.session && out.currentExam.isEmpty())
                out.currentExam = code;
            for (int vno = 1; vno <= students; ++vno) {
                for (const QString& subject : out.subjects) {
                    const double obtained = double(random() % 101) - (random() % 4 == 0 ? 0.5 : 0);
                    mark.reset();
                    mark.bindAll(
                        {vno, code, obtained < 0 ? 0.0 : obtained, subject, classOf.at(vno)});
                    mark.run();
                    ++out.rows;
                }
            }
        }
    }
    work.commit();
    return out;
}

} // namespace qm
