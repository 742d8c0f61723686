// The generated school a newcomer tries the program on and every benchmark
// measures: it can be logged into, it names itself, and it keeps the rules
// the program keeps (fees, the roll, photographs, marks).
#include "SampleSchool.h"

#include "SampleMarks.h"
#include "app/MainReports.h"
#include "app/Startup.h"
#include "app/UserAccounts.h"
#include "cashbook/ChartOfAccounts.h"
#include "cashbook/Posting.h"
#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/SessionMonths.h"
#include "reports/PrintLog.h"
#include "reports/ReportControl.h"
#include "schema/Identifiers.h"
#include "students/StudentRecords.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A 120-pupil school of one session, with office data added, is checked for its roll, its classes,
// its settings row and its logins. The number of leavers is left at its default, so the test takes
// it from size.leaverCount() rather than setting it.
TEST(SampleSchoolTest, CanBeLoggedIntoAndHasTheClassesOfItsStudents) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("main.mdb"));
    const QString key = QStringLiteral("sample key");
    SampleSchoolSize size;
    size.students = 120;
    size.photoBytes = 64;
    size.sessions = 1;
    size.cashBookRows = 30;
    WriteSampleSchool(path, key, size);
    AddSampleOffice(path, key);

    Connection db;
    db.open(path, key);
    // Every pupil written has a row in school, whether on roll or not, so the total is the 120
    // asked for plus the leavers SampleSchoolSize works out itself.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM school")).toLongLong(),
              120 + size.leaverCount());
    // With one session, the pupils who left are in no fee table.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM school WHERE inschool = 1")).toLongLong(),
        120);
    // The fee table of the one session, "2024", holds exactly the 120 pupils on roll. sessionTable
    // gives the name of that session's table.
    EXPECT_EQ(
        db.scalar(
              QStringLiteral("SELECT COUNT(*) FROM %1").arg(sessionTable(QStringLiteral("2024"))))
            .toLongLong(),
        120);
    // Twelve rows with twelve distinct levels means no class name is repeated in lClass.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM lClass")).toLongLong(), 12);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT lLevel) FROM lClass")).toLongLong(),
              12);
    // No pupil has a class that is missing or outside lClass. The IS NULL test is needed because
    // NOT IN on a NULL class yields NULL, not true, so such a row would otherwise not be counted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM school WHERE class IS NULL OR "
                                       "class NOT IN (SELECT lLevel FROM lClass)"))
                  .toLongLong(),
              0);
    // The title reads "<school>:  Session <year>", printed headers name the
    // school and the student windows label the student number.
    RowSet basic = OpenSettingsRow(db);
    // The settings row is read by column position: 0 is the school's name, 1 its address, 8 the
    // current session and 9 the label for the student number.
    EXPECT_EQ(basic.text(0), QLatin1String(kSampleSchoolName));
    EXPECT_EQ(basic.text(1), QLatin1String(kSampleSchoolAddress));
    EXPECT_EQ(basic.text(8), QLatin1String("2024"));
    EXPECT_EQ(basic.text(9), QLatin1String("Roll No"));
    basic.close();
    // Each case pairs a user and a password with the result LoginCheck must give. The sample user
    // with the right password logs in, with a wrong one is refused, and a name with no account is
    // reported as unknown.
    struct Case {
        const char* user;
        const char* password;
        LoginCheck::Result result;
    };
    const Case cases[] = {
        {kSampleUser, kSamplePassword, LoginCheck::Result::LoggedIn},
        {kSampleUser, "Sample", LoginCheck::Result::WrongPassword},
        {"admin", kSamplePassword, LoginCheck::Result::UnknownUser},
    };
    // SCOPED_TRACE puts the user's name in any failure so the cases can be told apart. Each case
    // runs a fresh LoginCheck on the same connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(LoginCheck(db).run(QString::fromLatin1(c.user), QString::fromLatin1(c.password)),
                  c.result);
    }
}

// Runs a one-value query and reads the value as a 64-bit count. The params fill the query's ?
// marks in order.
qint64 count(Connection& db, const QString& sql, const QVariantList& params = {}) {
    return db.scalar(sql, params).toLongLong();
}

// A small school of several years, with pupils who left in each of them.
class SampleSchoolRules : public ::testing::Test {
protected:
    // The school is written once for the whole suite into a temporary folder, which lasts until
    // TearDownTestSuite deletes it. It has 150 pupils on roll, 40 leavers, four sessions and
    // photographs of 700 bytes. Every test reads this same file, so none may rely on changes
    // another test makes.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        path = folder->filePath(QStringLiteral("main.mdb"));
        SampleSchoolSize size;
        size.students = 150;
        size.leavers = 40;
        size.photoBytes = 700;
        size.sessions = 4;
        size.cashBookRows = 30;
        WriteSampleSchool(path, key(), size);
        AddSampleOffice(path, key());
    }
    // Deleting the QTemporaryDir removes the folder, and the shared database with it.
    static void TearDownTestSuite() { delete folder; }
    static QString key() { return QStringLiteral("sample key"); }

    // Each test opens its own connection to the suite's shared file before it runs.
    void SetUp() override { db.open(path, key()); }

    // Returns the session names from tblsession, sorted as text. With four-digit years this is
    // also year order, so the last name is the current session.
    QStringList sessions() {
        QStringList names;
        Statement rows =
            db.prepare(QStringLiteral("SELECT sessionName FROM tblsession ORDER BY sessionName"));
        while (rows.step())
            names << rows.value(0).toString();
        return names;
    }

    // The static inline members keep the suite's folder and file path from SetUpTestSuite through
    // to the tests. The connection db belongs to each test's own fixture object.
    static inline QTemporaryDir* folder = nullptr;
    static inline QString path;
    Connection db;
};

// In every session's fee table, each paid column for tuition, transport and hostel, month by
// month, must lie between zero and its charge.
TEST_F(SampleSchoolRules, NoPaymentIsAboveItsCharge) {
    const QStringList names = sessions();
    // Asking for four sessions yields 2021 to 2024.
    ASSERT_EQ(names, QStringList({"2021", "2022", "2023", "2024"}));
    struct Pair {
        QString charge;
        QString paid;
    };
    std::vector<Pair> pairs;
    // The column names come from SchoolYearMonths, three charge-and-paid pairs for each month it
    // lists.
    for (const SessionMonth& m : SchoolYearMonths()) {
        pairs.push_back({QLatin1String(m.tuition), QLatin1String(m.tuitionPaid)});
        pairs.push_back({QLatin1String(m.transport), QLatin1String(m.transportPaid)});
        pairs.push_back({QLatin1String(m.hostel), QLatin1String(m.hostelPaid)});
    }
    for (const QString& session : names) {
        SCOPED_TRACE(session.toStdString());
        const QString table = sessionTable(session);
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(pair.paid.toStdString());
            // The column names are quoted with quoteIdentifier before they are put into the SQL. A
            // row is counted if it pays more than its charge or pays a negative sum. For example,
            // a charge of 500 with 600 paid is counted, and so is -1 paid.
            EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 > %3 OR %2 < 0")
                                    .arg(table, quoteIdentifier(pair.paid),
                                         quoteIdentifier(pair.charge))),
                      0);
        }
        // The one-time fees against the pupil's own.
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM %1 AS f JOIN school AS s ON "
                                           "s.vno = f.vno WHERE f.AdmPaid > s.admission_fee OR "
                                           "f.AnnualPaid > s.annual_fee OR f.RegPaid > "
                                           "IFNULL(s.registration_fee, 0) OR f.HAdmPaid > "
                                           "IFNULL(s.hostel_admission_fee, 0)")
                                .arg(table)),
                  0);
        // Something is owed and something paid, as in any school.
        EXPECT_GT(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE AprPaid > 0").arg(table)),
                  0);
    }
    // In the current session at least one pupil still owes part of January, so the data is not
    // entirely paid up.
    EXPECT_GT(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE JanPaid < Jan")
                            .arg(sessionTable(names.last()))),
              0);
}

// Checks that the roll and the fee tables agree: 150 on roll, 40 leavers, and which session's
// table holds whom.
TEST_F(SampleSchoolRules, OneFeeRowForEveryPupilOnRoll) {
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM school WHERE inschool = 1")), 150);
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM school WHERE inschool = 0")), 40);
    const QStringList names = sessions();
    // The last name from sessions() is the current session.
    const QString current = sessionTable(names.last());
    // The current session: the pupils on roll, each once, and no one else.
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM %1").arg(current)), 150);
    // This counts distinct vno among rows that are marked on roll both in the fee table and in
    // school. A result of 150 means each pupil on roll appears exactly once there and is marked as
    // on roll.
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(DISTINCT vno) FROM %1 WHERE inschool = 1 "
                                       "AND vno IN (SELECT vno FROM school WHERE inschool = 1)")
                            .arg(current)),
              150);
    // The dashboard's count of students and the dues list's agree.
    EXPECT_EQ(count(db, QStringLiteral("SELECT StudentCount FROM totals")),
              count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE inschool = 1").arg(current)));
    // Earlier sessions: each pupil of the school at most once; a pupil who
    // left was dropped in its last session and is in none after it.
    qint64 droppedRows = 0;
    // In each session table, count(*) minus count(DISTINCT vno) is zero only if no vno repeats.
    // Every vno must also belong to a pupil in school.
    for (const QString& session : names) {
        SCOPED_TRACE(session.toStdString());
        const QString table = sessionTable(session);
        EXPECT_EQ(
            count(db, QStringLiteral("SELECT count(*) - count(DISTINCT vno) FROM %1").arg(table)),
            0);
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE vno NOT IN (SELECT vno "
                                           "FROM school)")
                                .arg(table)),
                  0);
        // Rows marked off roll are summed over all the sessions. The total must equal the 40
        // leavers, one dropped row for each.
        droppedRows +=
            count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE inschool = 0").arg(table));
    }
    EXPECT_EQ(droppedRows, 40);
}

// Each of the 150 + 40 = 190 pupils has a photograph that QImage can decode. Each one is taller
// than it is wide, and no two have the same bytes.
TEST_F(SampleSchoolRules, EveryPhotographIsAPicture) {
    Statement rows = db.prepare(QStringLiteral("SELECT vno, picture FROM school"));
    int pictures = 0;
    QSet<QByteArray> distinct;
    while (rows.step()) {
        const QByteArray bytes = rows.value(1).toByteArray();
        const QImage image = QImage::fromData(bytes);
        // rows.int64(0) names the student in the failure message.
        EXPECT_FALSE(image.isNull()) << "student " << rows.int64(0);
        EXPECT_GT(image.height(), image.width()) << "a portrait, student " << rows.int64(0);
        distinct.insert(bytes);
        ++pictures;
    }
    // With 190 rows and 190 distinct byte strings in the set, no two photographs are the same.
    EXPECT_EQ(pictures, 190);
    EXPECT_EQ(distinct.size(), 190);
}

// For each of the current session's three exams, every pupil on roll must have exactly one mark
// for every paper of their class. Each mark must be a whole number between 0 and the paper's
// total.
TEST_F(SampleSchoolRules, MarksOfEveryClassSubjectWithinTheirPapers) {
    const QString session = sessions().last();
    // The bind index 1 is the query's first ? mark.
    Statement exams = db.prepare(QStringLiteral("SELECT ecode FROM exam WHERE sess = ?"));
    exams.bind(1, session);
    QStringList codes;
    while (exams.step())
        codes << exams.value(0).toString();
    ASSERT_EQ(codes.size(), 3);
    // The test Marks <> CAST(Marks AS INTEGER) catches any fractional mark, such as 40.5.
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM marks WHERE Marks < 0 OR Marks > TM "
                                       "OR Marks <> CAST(Marks AS INTEGER)")),
              0);
    Statement pupils =
        db.prepare(QStringLiteral("SELECT vno, class FROM school WHERE inschool = 1"));
    qint64 expected = 0;
    QSet<QString> classes;
    while (pupils.step()) {
        const qint64 vno = pupils.int64(0);
        const QString level = pupils.value(1).toString();
        // SamplePapersOf gives a class's papers, each with its subject and total marks. If a class
        // on the roll has no papers, the test stops at once.
        const std::vector<SamplePaper> papers = SamplePapersOf(level);
        ASSERT_FALSE(papers.empty()) << level.toStdString();
        classes.insert(level);
        for (const QString& code : codes) {
            for (const SamplePaper& paper : papers) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(vno)
                                 .arg(code, QLatin1String(paper.subject))
                                 .toStdString());
                // Exactly one row must match the vno, exam, subject, class and total together. A
                // second row for the same paper, or one with a different total, makes the count
                // differ from 1.
                EXPECT_EQ(count(db,
                                QStringLiteral("SELECT count(*) FROM marks WHERE vno = ? AND "
                                               "ecode = ? AND Subject = ? AND Level = ? AND "
                                               "TM = ? AND Marks <= TM"),
                                {vno, code, QLatin1String(paper.subject), level, paper.totalMarks}),
                          1);
                // expected grows by pupils times exams times papers. If the marks table has
                // exactly this many rows, it holds no marks beyond those checked here.
                ++expected;
            }
        }
    }
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM marks")), expected);
    // The pupils on roll between them cover all 12 classes.
    EXPECT_EQ(classes.size(), 12);
    // Each subject studied is one the subject list offers.
    EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM marks WHERE Subject NOT IN (SELECT "
                                       "subject FROM subject)")),
              0);
}

// A school of a thousand pupils: under a numbering of its own (1000 plus the
// student number) the program's next account would be pupil 9's.
class SampleSchoolAccounts : public ::testing::Test {
protected:
    // With 1000 pupils and the 8 fee-head accounts first, the pupils' accounts run from 9 to 1008.
    static constexpr int kPupils = 1000;

    // The school is written once, as school.mdb, with DatabaseKey() so the program's own opening
    // can read it. Each test then copies it into a program folder of its own.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        SampleSchoolSize size;
        size.students = kPupils;
        size.leavers = 0;
        size.photoBytes = 64;
        size.sessions = 1;
        size.cashBookRows = 30;
        WriteSampleSchool(folder->filePath(QStringLiteral("school.mdb")), DatabaseKey(), size);
    }
    static void TearDownTestSuite() { delete folder; }

    // A program folder of this test's own holding the school as main.mdb,
    // opened as the program's database.
    void openAsProgram() {
        // ProgramFolder must point at this test's folder before the copy, because
        // ProgramFolder::database() gives the path inside it. QFile::copy does not overwrite an
        // existing file, so this can run only once per test.
        ProgramFolder::setPath(program.path());
        ASSERT_TRUE(
            QFile::copy(folder->filePath(QStringLiteral("school.mdb")), ProgramFolder::database()));
        // OpenDatabase opens the program's shared connection, the one DbConnection() returns.
        OpenDatabase();
    }
    // Undoes openAsProgram and the test's settings. The database is closed before the folder is
    // cleared, and the fixed day and the print log are reset so the next test starts clean.
    void TearDown() override {
        CloseDatabase();
        ProgramFolder::setPath({});
        Clock::setToday(QDate());
        PrintLog::clear();
    }

    // Queries here go through the program's shared connection, not a connection of the test's own.
    static qint64 count(const QString& sql, const QVariantList& params = {}) {
        return DbConnection().scalar(sql, params).toLongLong();
    }

    static inline QTemporaryDir* folder = nullptr;
    // Each test object has its own temporary program folder, removed along with the object.
    QTemporaryDir program;
};

// Each pupil's account number equals vno plus 8, its AccountID equals that number, its name is the
// pupil's number, and its type is 1. For example, pupil 1 holds account 9 and pupil 1000 holds
// account 1008.
TEST_F(SampleSchoolAccounts, EachPupilsAccountIsNumberedAsAnAdmissionNumbersIt) {
    openAsProgram();
    // After the eight fee heads, pupil by pupil: the highest account key plus one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM school AS s JOIN Accounts AS a ON "
                                   "a.AccountNumber = s.account_no AND a.AccountID = "
                                   "a.AccountNumber AND a.AccountName = CAST(s.vno AS TEXT) AND "
                                   "a.AccountTypeID = 1 WHERE s.account_no = s.vno + 8")),
              kPupils);
    // There are 1008 accounts and the highest number is 1008. With the join above, this means the
    // accounts are the eight fee heads and the 1000 pupils' accounts, with none numbered beyond
    // 1008.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Accounts")), kPupils + 8);
    EXPECT_EQ(count(QStringLiteral("SELECT max(AccountNumber) FROM Accounts")), kPupils + 8);
    // The cash book names only accounts there are, and the pupils' by their numbers.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM transactions WHERE AccountID NOT IN "
                                   "(SELECT AccountNumber FROM Accounts)")),
              0);
    // Some cash book entries name pupils' accounts, which are numbered above 8.
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM transactions WHERE AccountID > 8")), 0);
}

// The day an admission and a new teacher's salary are posted: each account
// the program adds takes a number no pupil holds, and the day's report lists
// each entry once, with its totals.
TEST_F(SampleSchoolAccounts, AccountsAddedLaterAreTheirOwnInTheDaysTransactions) {
    // The day is fixed through Clock so that the admission and both entries fall on the day the
    // report prints.
    openAsProgram();
    Connection& db = DbConnection();
    const QDate day(2025, 6, 14);
    Clock::setToday(day);
    StudentDetails pupil;
    pupil.name = QStringLiteral("Saima Rauf");
    pupil.fname = QStringLiteral("Abdul Rauf");
    pupil.className = QStringLiteral("One");
    pupil.admissionDate = day;
    AdmittedNumbers admitted;
    {
        // The admission and its deposit are committed together as one transaction.
        Transaction unit(db);
        admitted = AdmitStudent(db, QStringLiteral("2024"), pupil, 0);
        // These minor-unit amounts appear in the report as 47,750.50 for the deposit and 12,345.25
        // for the withdrawal, the two figures checked after Total below.
        PostToBook(db, Book::CashBook,
                   {day, QStringLiteral("Admission of Saima Rauf"), admitted.account,
                    Money::fromMinorUnits(477505000), MoneyWay::Deposit});
        unit.commit();
    }
    // The teacher's account is added with type 2, outside any transaction.
    const qint64 teacher = AddAccount(db, QStringLiteral("Tariq Mehmood"), 2);
    {
        Transaction unit(db);
        PostToBook(db, Book::CashBook,
                   {day, QStringLiteral("Salary of Tariq Mehmood"), teacher,
                    Money::fromMinorUnits(123452500), MoneyWay::Withdrawal});
        unit.commit();
    }
    // The new pupil is number 1001. Its account, 1009, follows the highest number 1008, and the
    // teacher's account, 1010, follows that.
    EXPECT_EQ(admitted.vno, kPupils + 1);
    EXPECT_EQ(admitted.account, kPupils + 9);
    EXPECT_EQ(teacher, kPupils + 10);
    for (const qint64 number : {admitted.account, teacher}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Accounts WHERE AccountNumber = ?"),
                        {number}),
                  1);
    }
    // Of the two new numbers, only the admitted pupil's is any pupil's account_no. The teacher's
    // is held by no pupil.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM school WHERE account_no IN (?, ?)"),
                    {admitted.account, teacher}),
              1);

    // The templates are written first so the report cr1 has a layout to print with. PrintLog::last
    // holds the texts that the report printed.
    WriteDefaultTemplates();
    ReportControl cr1{QStringLiteral("cr1")};
    PrintTodaysTransactions(cr1);
    const QStringList texts = PrintLog::last().texts;
    EXPECT_EQ(texts.count(QStringLiteral("Admission of Saima Rauf")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("Salary of Tariq Mehmood")), 1);
    // The two figures after "Total" are the day's deposits and withdrawals, here one entry each.
    // The joined texts go into the failure message.
    const qsizetype total = texts.indexOf(QStringLiteral("Total"));
    ASSERT_GE(total, 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.mid(total + 1, 2).join(QLatin1Char('|')).toStdString(), "47,750.50|12,345.25")
        << texts.join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace qm
