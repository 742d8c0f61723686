/*
 * Writes reproducible examination marks into an open school database. SamplePapersOf maps each
 * class name of the generated school to the papers that class sits. AddSchoolMarks uses it to add
 * the current session's three terms and one whole mark per pupil on roll per paper, each drawn
 * around that pupil's ability. AddSampleMarks instead builds numbered classes, assigns every
 * student to one, and writes a mark for every student, subject and examination of every session.
 * Each function seeds its own generator with a fixed value and does all its writes inside one
 * Transaction, committed at its end.
 */
#include "SampleMarks.h"

#include "academics/ExamLists.h"
#include "db/Connection.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <random>
#include <stdexcept>

namespace qm {

namespace {

// The thirteen subject names AddSampleMarks draws from, taking the first size.subjects of them in
// this order.
constexpr const char* kSubjects[] = {
    "English", "Urdu",     "Maths", "Islamiyat", "Science", "Physics",       "Chemistry",
    "Biology", "Computer", "Arts",  "Arabic",    "Pashto",  "Social Studies"};

// The papers of the generated school's classes, youngest first.
const std::vector<SamplePaper> kEarlyYears = {{"English", 50}, {"Urdu", 50}, {"Maths", 50}};
const std::vector<SamplePaper> kPrimary = {
    {"English", 100},       {"Urdu", 100},   {"Maths", 100}, {"Islamiyat", 50},
    {"Social Studies", 50}, {"Science", 75}, {"Arts", 25}};
const std::vector<SamplePaper> kMiddle = {
    {"English", 100},       {"Urdu", 100},    {"Maths", 100},   {"Islamiyat", 50},
    {"Social Studies", 75}, {"Science", 100}, {"Computer", 50}, {"Arabic", 25}};
const std::vector<SamplePaper> kSecondary = {{"English", 75},   {"Urdu", 75},    {"Maths", 75},
                                             {"Islamiyat", 50}, {"Physics", 75}, {"Chemistry", 75},
                                             {"Biology", 75},   {"Computer", 50}};

} // namespace

// Looks the class name up in a fixed table built once. An unknown name, such as a numbered "Class
// 07", yields an empty list, so a pupil in that class gets no marks. The list is returned by copy.
std::vector<SamplePaper> SamplePapersOf(const QString& level) {
    static const QHash<QString, const std::vector<SamplePaper>*> byClass = {
        {QStringLiteral("Nursery"), &kEarlyYears}, {QStringLiteral("Prep"), &kEarlyYears},
        {QStringLiteral("One"), &kPrimary},        {QStringLiteral("Two"), &kPrimary},
        {QStringLiteral("Three"), &kPrimary},      {QStringLiteral("Four"), &kPrimary},
        {QStringLiteral("Five"), &kPrimary},       {QStringLiteral("Six"), &kMiddle},
        {QStringLiteral("Seven"), &kMiddle},       {QStringLiteral("Eight"), &kMiddle},
        {QStringLiteral("Nine"), &kSecondary},     {QStringLiteral("Ten"), &kSecondary}};
    const auto* papers = byClass.value(level);
    return papers ? *papers : std::vector<SamplePaper>();
}

void AddSchoolMarks(Connection& db) {
    std::mt19937_64 random(20241216);
    Transaction work(db);
    QStringList subjects;
    // Collects each subject once, in first-seen order from the youngest classes up, giving twelve
    // distinct names, and registers each before any mark names it.
    for (const auto* papers : {&kEarlyYears, &kPrimary, &kMiddle, &kSecondary})
        for (const SamplePaper& paper : *papers)
            if (!subjects.contains(QLatin1String(paper.subject)))
                subjects << QLatin1String(paper.subject);
    for (const QString& subject : subjects)
        AddSubject(db, subject);

    const QString session =
        db.scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
    // The current session name read as a year, e.g. "2024" gives terms starting 2024-09-16,
    // 2024-12-09 and 2025-03-04, each lasting ten days.
    const int year = session.toInt();
    struct Term {
        const char* code;
        const char* name;
        QDate from;
    };
    const Term terms[] = {{"FT", "First Term", QDate(year, 9, 16)},
                          {"MT", "Mid Term", QDate(year, 12, 9)},
                          {"AN", "Annual", QDate(year + 1, 3, 4)}};
    struct Pupil {
        qint64 vno;
        QString level;
        // Drawn once per pupil as 0.45 plus 0 to 49 hundredths, so 0.45 to 0.94; it centres every
        // mark of that pupil in every term.
        double ability;
    };
    std::vector<Pupil> pupils;
    {
        // Pupils on roll are read into memory in number order; the read statement ends with its
        // block, before any marks are written.
        Statement rows = db.prepare(
            QStringLiteral("SELECT vno, class FROM school WHERE inschool = 1 ORDER BY vno"));
        while (rows.step())
            pupils.push_back(
                {rows.int64(0), rows.value(1).toString(), 0.45 + double(random() % 50) / 100.0});
    }
    Statement mark = db.prepare(QStringLiteral(
        "INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const Term& term : terms) {
        // The exam code joins the term code and the session, e.g. FT2024.
        const QString code = QLatin1String(term.code) + session;
        // If AddExam returns false, the function throws before the transaction is committed.
        if (!AddExam(db,
                     {code, QLatin1String(term.name), term.from, term.from.addDays(10), session}))
            throw std::runtime_error("marks: the examination codes are taken");
        for (const Pupil& pupil : pupils) {
            for (const SamplePaper& paper : SamplePapersOf(pupil.level)) {
                // Ability is shifted by -0.15 to +0.15 and clamped to 0..1: ability 0.60 with a
                // draw of 3 gives -0.12, so a share of 0.48, and on a 75-mark paper qRound(36.0) =
                // 36.
                const double share =
                    std::clamp(pupil.ability + double(int(random() % 31) - 15) / 100.0, 0.0, 1.0);
                // Resetting before each bind lets one prepared insert serve every mark.
                mark.reset();
                mark.bindAll({pupil.vno, code, double(qRound(share * paper.totalMarks)),
                              QLatin1String(paper.subject), pupil.level, double(paper.totalMarks)});
                mark.run();
            }
        }
    }
    work.commit();
}

SampleMarks AddSampleMarks(Connection& db, const SampleMarksSize& size) {
    std::mt19937_64 random(20241215);
    SampleMarks out;
    Transaction work(db);
    for (int c = 1; c <= size.classes; ++c)
        out.classes << QStringLiteral("Class %1").arg(c, 2, 10, QLatin1Char('0'));
    // Stops at the thirteen known names even if more subjects are asked for.
    for (int s = 0; s < size.subjects && s < int(std::size(kSubjects)); ++s)
        out.subjects << QString::fromLatin1(kSubjects[s]);
    for (const QString& level : out.classes)
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"), {level});
    for (const QString& subject : out.subjects)
        db.exec(QStringLiteral("INSERT INTO subject (subject) VALUES (?)"), {subject});

    // Students on roll (numbered 1 to their count) by number: the big class
    // first, then the small one, then the rest in turn.
    const int students =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM school WHERE inschool = 1")).toInt();
    // One slot per student number plus an unused slot 0, so vno indexes it directly.
    QStringList classOf(students + 1);
    for (int vno = 1; vno <= students; ++vno) {
        // With the defaults, vno 150 goes to Class 01, vno 210 to Class 02, and vno 221 to index 2
        // + 221 % 48 = 31, which is Class 32.
        if (vno <= size.bigClass)
            classOf[vno] = out.classes.at(0);
        else if (vno <= size.bigClass + size.smallClass)
            classOf[vno] = out.classes.at(1);
        else
            classOf[vno] = out.classes.at(2 + (vno % (size.classes - 2)));
    }
    // Writes each assignment back, so the school rows carry the same class names the marks use.
    Statement setClass = db.prepare(QStringLiteral("UPDATE school SET class = ? WHERE vno = ?"));
    for (int vno = 1; vno <= students; ++vno) {
        setClass.reset();
        setClass.bindAll({classOf.at(vno), vno});
        setClass.run();
    }

    QStringList sessions;
    {
        // Every session in tblsession gets its own examinations, taken in name order.
        Statement names =
            db.prepare(QStringLiteral("SELECT sessionName FROM tblsession ORDER BY sessionName"));
        while (names.step())
            sessions << names.value(0).toString();
    }
    out.session = db.scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
    Statement exam = db.prepare(QStringLiteral(
        "INSERT INTO exam (ecode, name, \"From\", \"To\", sess) VALUES (?, ?, ?, ?, ?)"));
    // Total marks are fixed at 100 in the SQL, so only five values are bound per mark.
    Statement mark = db.prepare(QStringLiteral(
        "INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) VALUES (?, ?, ?, ?, ?, 100)"));
    for (const QString& session : sessions) {
        for (int e = 1; e <= size.examsPerSession; ++e) {
            // e.g. session 2023 with e = 2 gives code S2023-T2, named Term 2, dated 2023-07-05 to
            // 2023-07-14.
            const QString code = QStringLiteral("S%1-T%2").arg(session).arg(e);
            const QDate from(session.toInt(), 3 * e + 1, 5);
            exam.reset();
            exam.bindAll({code, QStringLiteral("Term %1").arg(e), from, from.addDays(9), session});
            exam.run();
            // The first examination written for the current session becomes currentExam; later
            // ones leave it as set.
            if (session == out.session && out.currentExam.isEmpty())
                out.currentExam = code;
            for (int vno = 1; vno <= students; ++vno) {
                for (const QString& subject : out.subjects) {
                    // A whole number from 0 to 100, less half a mark one time in four: 73 may
                    // become 72.5, and 0 - 0.5 is raised back to 0 below.
                    const double obtained = double(random() % 101) - (random() % 4 == 0 ? 0.5 : 0);
                    mark.reset();
                    mark.bindAll(
                        {vno, code, obtained < 0 ? 0.0 : obtained, subject, classOf.at(vno)});
                    mark.run();
                    // rows ends as sessions × examsPerSession × students × subjects.
                    ++out.rows;
                }
            }
        }
    }
    work.commit();
    return out;
}

} // namespace qm
