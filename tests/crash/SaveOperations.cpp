// The saves of the school's daily work, each run as its window or command
// runs it: the admission through its window (its message is the report), the
// others through their logic, wrapped as their windows wrap it.
#include "SaveOperations.h"

#include "academics/ClassResult.h"
#include "academics/MarksSheet.h"
#include "cashbook/Posting.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/NoPicture.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/SessionMonths.h"
#include "dues/DuesTable.h"
#include "fees/FeeStudent.h"
#include "fees/MonthlyReceipt.h"
#include "fees/OneTimeReceipt.h"
#include "staff/StaffRecords.h"
#include "staff/Transport.h"
#include "students/AdmissionWindow.h"
#include "students/StudentRecords.h"
#include "words/NumberWords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <stdexcept>

namespace qm::crash {

namespace {

// Builds the catalogue of saves a crash test replays: each entry gives its name, the tables a
// finished save changes with the rows it adds there, and the text a failure message opens with.
// For a given name, PrepareSave first adds the rows the save starts from to the opened school.
// SaveAction then fills in its inputs and returns the save as a callable that yields a bool. The
// admission drives its real window and looks for its message in `shown`. The rest call their logic
// directly, through shownOnFailure or WriteAsOneUnit. All saves share the session, day, exam and
// fee-student constants here, and the session string also names a table.
const QString kSession = QStringLiteral("2009");
// The save day: the fee student's admission date, both receipt dates, the teacher's contract
// signing and the start of the changed route's driver assignment.
const QDate kDay(2009, 5, 12);
// The number AdmitStudent must hand the student admitted in admitFeeStudent; both receipts look
// the student up or pay by it, so set-up throws when the school gives another number.
constexpr qint64 kFeeStudent = 41;
// Exam code shared by the marks rows, the exam row, both class-result builds and the marks sheet.
const QString kExam = QStringLiteral("T1");

// Serves as the dues-run failure text and as the message shown on failure; the shown one gets a
// full stop appended, so it begins with the catalogue text.
const char* const kNotBuilt = "The dues could not be worked out";

// Runs a save that is its own unit of work; a failure is shown as its window
// shows it.
bool shownOnFailure(const QString& what, const std::function<void(Connection&)>& save) {
    // Only DbError is caught and shown; any other exception leaves this function for the caller.
    // True means the save returned normally.
    try {
        save(DbConnection());
        return true;
    } catch (const DbError& error) {
        ShowFailure(what, error);
    }
    return false;
}

// A student admitted from April with every fee the receipts take.
void admitFeeStudent(Connection& db) {
    // Each fee is a whole amount scaled to minor units, e.g. the admission fee is 5000 *
    // kUnitsPerWhole minor units.
    StudentDetails details;
    details.name = QStringLiteral("Amna Khalid");
    details.fname = QStringLiteral("Khalid Mehmood");
    details.className = QStringLiteral("Two");
    details.admissionDate = kDay;
    details.admissionFee = Money::fromMinorUnits(5000 * Money::kUnitsPerWhole);
    details.annualFee = Money::fromMinorUnits(2500 * Money::kUnitsPerWhole);
    details.tuitionFee = Money::fromMinorUnits(1500 * Money::kUnitsPerWhole);
    details.transportFee = Money::fromMinorUnits(400 * Money::kUnitsPerWhole);
    // The commit is reached only after the number check passes.
    Transaction unit(db);
    if (AdmitStudent(db, kSession, details, 0).vno != kFeeStudent)
        throw std::runtime_error("the fee student has another number");
    unit.commit();
}

// The NIC and licence come from the name: "Bashir Ahmad" (12 characters) gives "35202-12" and
// "LHR-Bas", "Ghulam Rasool" gives "35202-13" and "LHR-Ghu".
DriverRecord driver(const QString& name) {
    DriverRecord d;
    d.name = name;
    d.nicNumber = QStringLiteral("35202-%1").arg(name.size());
    d.licenceNumber = QStringLiteral("LHR-") + name.left(3);
    d.address = QStringLiteral("Model Town");
    d.mobile = QStringLiteral("0300-1234567");
    d.hiringDate = QDate(2008, 3, 1);
    return d;
}

// Only the code and name vary; the stop and the four times are fixed, so the route change alters
// only R1's name besides its driver.
RouteRecord route(const QString& code, const QString& name) {
    return {code,
            name,
            QStringLiteral("Main Gate"),
            QStringLiteral("07:00"),
            QStringLiteral("07:45"),
            QStringLiteral("13:30"),
            QStringLiteral("14:15")};
}

// Three subjects per vno from fromVno to toVno inclusive, out of 100, scored 40 + (vno*7 + s*13) %
// 60, so 40 to 99; e.g. vno 1 scores 47 in English and 60 in Maths.
void addMarks(Connection& db, const QString& level, int fromVno, int toVno) {
    const char* const subjects[] = {"English", "Maths", "Science"};
    for (int vno = fromVno; vno <= toVno; ++vno)
        for (int s = 0; s < 3; ++s)
            db.exec(QStringLiteral("INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) "
                                   "VALUES (?, ?, ?, ?, ?, 100)"),
                    {vno, kExam, 40 + (vno * 7 + s * 13) % 60, QString::fromLatin1(subjects[s]),
                     level});
}

} // namespace

// Built once on first call and the same vector returned each time, so pointers from
// FindSaveOperation stay valid.
const std::vector<SaveOperation>& SaveOperations() {
    // A zero count means the table changes without gaining rows, as the session table does for
    // receipts. marks-save expects four rows, matching the four marks SaveAction puts on its
    // sheet.
    static const std::vector<SaveOperation> all = {
        {"admission",
         {{QStringLiteral("Accounts"), 1}, {QStringLiteral("school"), 1}, {kSession, 1}},
         "The student was not saved."},
        {"monthly-receipt",
         {{kSession, 0},
          {QStringLiteral("Ledger"), 1},
          {QStringLiteral("transactions"), 2},
          {QStringLiteral("tmpRecipt"), 1}},
         "The receipt was not saved."},
        {"one-time-receipt",
         {{kSession, 0},
          {QStringLiteral("Ledger"), 1},
          {QStringLiteral("transactions"), 1},
          {QStringLiteral("tmpvreceipt"), 1}},
         "The receipt was not saved."},
        // Scratch rows only the next report reads: the file is not written.
        {"dues-run", {}, kNotBuilt},
        {"marks-save", {{QStringLiteral("marks"), 4}}, "The marks were not saved."},
        {"class-result", {}, "The class result could not be worked out."},
        {"new-teacher",
         {{QStringLiteral("Accounts"), 1}, {QStringLiteral("teacher"), 1}},
         "The teacher was not added."},
        {"route-change",
         {{QStringLiteral("T_Code"), 0}, {QStringLiteral("trn_data"), 0}},
         "The route was not changed."},
    };
    return all;
}

// Exact match against each entry in order; the first match is returned.
const SaveOperation* FindSaveOperation(const QString& name) {
    for (const SaveOperation& op : SaveOperations())
        if (name == QLatin1String(op.name))
            return &op;
    return nullptr;
}

// admission, marks-save, new-teacher and any unknown name only get the missing-picture file
// installed.
void PrepareSave(const QString& name) {
    Connection& db = DbConnection();
    // The admission and the new teacher store the missing-picture file.
    InstallNoPicture();
    if (name == QLatin1String("monthly-receipt") || name == QLatin1String("one-time-receipt")) {
        // Both receipts pay for this student, read back by kFeeStudent.
        admitFeeStudent(db);
    } else if (name == QLatin1String("dues-run")) {
        // Fees charged April to September; the table holds April's run.
        const auto& months = SchoolYearMonths();
        // For each of the first six months every row gets tuition 1000 + vno and transport 300,
        // and tuition is paid in full only when vno is divisible by 3: vno 3 pays 1003, vno 4 pays
        // 0.
        for (int m = 0; m < 6; ++m)
            db.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = 1000 + vno, \"%3\" = 300, "
                                   "\"%4\" = CASE WHEN vno % 3 = 0 THEN 1000 + vno ELSE 0 END")
                        .arg(kSession, QString::fromLatin1(months[m].tuition),
                             QString::fromLatin1(months[m].transport),
                             QString::fromLatin1(months[m].tuitionPaid)));
        // The save later rebuilds this table with other arguments, over the rows built here.
        BuildDuesTable(db, kSession, 0, false);
    } else if (name == QLatin1String("class-result")) {
        // Class One gets vnos 1 to 8 and class Two vnos 9 to 14, so 24 and 18 marks rows.
        addMarks(db, QStringLiteral("One"), 1, 8);
        addMarks(db, QStringLiteral("Two"), 9, 14);
        db.exec(QStringLiteral("INSERT INTO exam (ecode, name, \"From\", \"To\", sess) VALUES "
                               "(?, 'First Term', ?, ?, ?)"),
                {kExam, QDate(2009, 5, 4), QDate(2009, 5, 9), kSession});
        // Class One's result is built in set-up; the save builds class Two's.
        BuildClassResult(db, QStringLiteral("One"), kExam, kSession);
    } else if (name == QLatin1String("route-change")) {
        DriverRecord first = driver(QStringLiteral("Bashir Ahmad"));
        DriverRecord second = driver(QStringLiteral("Ghulam Rasool"));
        // first.row and second.row are read after these calls for the route assignments.
        AddDriver(db, first);
        AddDriver(db, second);
        // R1 gets the first driver at 4000 and R2 the second at 4200; route-change later reads
        // R2's driver back.
        CreateRoute(db, route(QStringLiteral("R1"), QStringLiteral("Canal Road")),
                    DriverAssignment{first.row, Money::fromMinorUnits(4000 * Money::kUnitsPerWhole),
                                     QDate(2008, 4, 1)});
        CreateRoute(db, route(QStringLiteral("R2"), QStringLiteral("Mall Road")),
                    DriverAssignment{second.row,
                                     Money::fromMinorUnits(4200 * Money::kUnitsPerWhole),
                                     QDate(2008, 4, 1)});
    }
}

// Sets the shared session before any branch, even for an unknown name, which then throws. Inputs
// that could fail (missing student, refused mark, driver-less route) throw here, before the save
// runs. Only `shown` is captured by reference, so the caller's list must outlive the returned
// action.
std::function<bool()> SaveAction(const QString& name, const QStringList& shown) {
    Connection& db = DbConnection();
    Shared().CurrentSession = kSession;
    if (name == QLatin1String("admission")) {
        // Held by shared_ptr so the returned action keeps the window alive after this function
        // returns; `box` captures it by reference only for use here.
        auto window = std::make_shared<AdmissionWindow>();
        const auto box = [&](const char* object, const QString& text) {
            window->findChild<QLineEdit*>(QString::fromLatin1(object))->setText(text);
        };
        box("Text1", QStringLiteral("Sana Tariq"));
        box("Text2", QStringLiteral("Tariq Aziz"));
        box("Text6", QStringLiteral("5000"));
        box("Text7", QStringLiteral("2500"));
        box("Text8", QStringLiteral("1500"));
        // The admission month is typed into the combo's edit text.
        window->findChild<QComboBox*>(QStringLiteral("Combo6"))->setEditText(QStringLiteral("May"));
        // The success check reads `shown` after click returns.
        return [window, &shown] {
            window->findChild<QPushButton*>(QStringLiteral("Save Student"))->click();
            return shown.contains(QStringLiteral(
                "Student Added to Database. Click on 'Print' to print Admission Form."));
        };
    }
    if (name == QLatin1String("monthly-receipt")) {
        // Reads the student admitted in PrepareSave; absence throws before any save.
        const std::optional<FeeStudent> s = ReadFeeStudent(db, kSession, kFeeStudent);
        if (!s)
            throw std::runtime_error("no fee student");
        MonthlyReceiptOrder order;
        order.student = {s->vno,       s->vnoText,       s->name,     s->fname,
                         s->className, s->transportCode, s->location, s->accountNo};
        // April and May's tuition, April's transport.
        for (int m = 0; m < 2; ++m)
            order.paid.tuition[m] = s->months.at(GridRow::TuitionFee, m);
        // Transport is taken only for the first month.
        order.paid.transport[0] = s->months.at(GridRow::TransportFee, 0);
        // The received heads are copied from the paid totals, so the receipt takes exactly what it
        // pays for.
        const ReceiptHeads now = order.paid.totals();
        order.received = {now.tuition, now.transport, now.hostel};
        // Only the whole part is spelled out; minor units are left out of the words.
        order.words = NumberToWords(order.received.total().wholePart());
        order.day = kDay;
        return [order] {
            return WriteAsOneUnit(DbConnection(), QStringLiteral("The receipt was not saved."),
                                  [&](Connection& c) { WriteMonthlyReceipt(c, kSession, order); });
        };
    }
    if (name == QLatin1String("one-time-receipt")) {
        OneTimeReceiptOrder order;
        order.vno = kFeeStudent;
        order.vnoText = QString::number(kFeeStudent);
        order.name = QStringLiteral("Amna Khalid");
        order.className = QStringLiteral("Two");
        order.type = *OneTimeFeeTypeOf(QStringLiteral("Annual Fee"));
        // 1200 whole units against the annual fee.
        order.amount = Money::fromMinorUnits(1200 * Money::kUnitsPerWhole);
        order.words = NumberToWords(order.amount.wholePart());
        order.day = kDay;
        return [order] {
            return WriteAsOneUnit(DbConnection(), QStringLiteral("The receipt was not saved."),
                                  [&](Connection& c) { WriteOneTimeReceipt(c, kSession, order); });
        };
    }
    if (name == QLatin1String("dues-run")) {
        // The full stop makes the shown text the catalogue's failure text plus a full stop.
        return [] {
            return shownOnFailure(QString::fromLatin1(kNotBuilt) + QStringLiteral("."),
                                  [](Connection& c) { BuildDuesTable(c, kSession, 11, true); });
        };
    }
    if (name == QLatin1String("marks-save")) {
        auto sheet = std::make_shared<MarksSheet>();
        // Four English marks for class One, vnos 1 to 4, scored 31 to 34 out of 50; add returning
        // true is treated as a refusal.
        for (int vno = 1; vno <= 4; ++vno) {
            const MarkInput input{kExam,
                                  QStringLiteral("One"),
                                  QStringLiteral("English"),
                                  QString::number(vno),
                                  QString::number(30 + vno),
                                  QStringLiteral("50")};
            if (sheet->add(db, input))
                throw std::runtime_error("a mark was refused");
        }
        // saved is set only if the save ran to its end without DbError, and a false result from
        // save counts as saved, so true needs both.
        return [sheet] {
            bool saved = false;
            const bool ran = shownOnFailure(QStringLiteral("The marks were not saved."),
                                            [&](Connection& c) { saved = !sheet->save(c); });
            return ran && saved;
        };
    }
    if (name == QLatin1String("class-result")) {
        // Class Two's result, after class One's was built in set-up.
        return [] {
            return shownOnFailure(
                QStringLiteral("The class result could not be worked out."),
                [](Connection& c) { BuildClassResult(c, QStringLiteral("Two"), kExam, kSession); });
        };
    }
    if (name == QLatin1String("new-teacher")) {
        TeacherRecord teacher;
        teacher.name = QStringLiteral("Farah Naz");
        teacher.gender = QStringLiteral("Female");
        teacher.nicNumber = QStringLiteral("35202-7777777-2");
        teacher.address = QStringLiteral("Garden Town");
        // Sets degree flags 0 and 7.
        teacher.degrees[0] = true;
        teacher.degrees[7] = true;
        teacher.birthDate = QDate(1980, 2, 3);
        teacher.contractSigning = kDay;
        teacher.contractExpiry = QDate(2010, 5, 11);
        teacher.baseSalary = Money::fromMinorUnits(18000 * Money::kUnitsPerWhole);
        teacher.increments = Money::fromMinorUnits(1500 * Money::kUnitsPerWhole);
        teacher.transportCode = QStringLiteral("0");
        // The missing-picture bytes installed by PrepareSave.
        teacher.picture = MissingPictureBytes();
        // mutable makes the captured teacher non-const inside the call, where AddTeacher receives
        // it.
        return [teacher]() mutable {
            return shownOnFailure(QStringLiteral("The teacher was not added."),
                                  [&](Connection& c) { AddTeacher(c, teacher); });
        };
    }
    if (name == QLatin1String("route-change")) {
        // Route 1 gets a new name and the driver of route 2, who leaves it.
        const std::optional<DriverRecord> second = DriverOfRoute(db, QStringLiteral("R2"));
        if (!second)
            throw std::runtime_error("route 2 has no driver");
        // The second driver at 4500, from the save day.
        const DriverAssignment assignment{
            second->row, Money::fromMinorUnits(4500 * Money::kUnitsPerWhole), kDay};
        return [assignment] {
            return shownOnFailure(QStringLiteral("The route was not changed."), [&](Connection& c) {
                // Same stop and times as R1's set-up; only the name differs.
                ChangeRoute(c, route(QStringLiteral("R1"), QStringLiteral("Canal Bank Road")),
                            assignment);
            });
        };
    }
    throw std::runtime_error("unknown save");
}

} // namespace qm::crash
