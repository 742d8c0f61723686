/*
 * Tests the scenario parser and runner. A ProbeWindow is registered as the work window "Probe" and
 * as the fixed dialog "ProbeDialog". Its controls cover each kind the runner drives, and its
 * lbl... labels echo what its handlers received. The parser tests check how steps, quotes, escapes
 * and bare keywords are read, and that the first unreadable line is reported with its reason. The
 * runner tests run scenarios through runProbe and check passing runs, the line and reason of the
 * first failing step, and the frame steps that must come first. They also check that a run leaves
 * the clock, print log, message recorder, database and file chooser as they found them. Last comes
 * the listing of scenario files.
 */
#include "ScenarioParser.h"
#include "ScenarioRunner.h"
#include "ScriptedServices.h"
#include "core/Clock.h"
#include "core/FileChooser.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "reports/PrintLog.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

// A window with one control of each kind the runner drives.  Labels named
// lbl... report what the window's handlers saw.
class ProbeWindow : public QWidget {
public:
    // The name box gets no object name, so steps can reach it only through its label. The running
    // test finds it as "Name", "Name:" and "&Name".
    ProbeWindow() {
        auto* grid = new QGridLayout(this);
        auto* name = new QLineEdit;
        grid->addWidget(new QLabel(QStringLiteral("&Name:")), 0, 0);
        grid->addWidget(name, 0, 1);

        // txtCode has an object name and no label. The Save and Print handlers read it, and an
        // empty code yields "Save code ?".
        auto* code = new QLineEdit;
        code->setObjectName(QStringLiteral("txtCode"));
        grid->addWidget(code, 1, 1);

        // This combo's label is not set as its buddy, yet the running test reaches the combo both
        // as cboClass and as Class.
        auto* classes = new QComboBox;
        classes->setObjectName(QStringLiteral("cboClass"));
        classes->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        grid->addWidget(new QLabel(QStringLiteral("Class")), 2, 0);
        grid->addWidget(classes, 2, 1);

        // The numbers are read once, when the window is built, ordered by vno. Students inserted
        // after the window opens are therefore not listed.
        auto* picker = new StudentPicker(PickerLoads{true, false, true, false});
        QStringList numbers;
        Statement students =
            DbConnection().prepare(QStringLiteral("SELECT vno FROM school ORDER BY vno"));
        while (students.step())
            numbers << students.value(0).toString();
        picker->setNumbers(numbers);
        auto* pickerLabel = new QLabel(QStringLiteral("Student &number"));
        // With the buddy set, the running test reaches the picker as "Student number".
        pickerLabel->setBuddy(picker);
        grid->addWidget(pickerLabel, 3, 0);
        grid->addWidget(picker, 3, 1);

        auto* remarks = new QPlainTextEdit;
        remarks->setObjectName(QStringLiteral("txtRemarks"));
        grid->addWidget(new QLabel(QStringLiteral("Remarks")), 4, 0);
        grid->addWidget(remarks, 5, 0, 1, 2);

        auto* hostel = new QCheckBox(QStringLiteral("&Hostel"));
        hostel->setObjectName(QStringLiteral("chkHostel"));
        grid->addWidget(hostel, 6, 0);

        // The box starts at Clock::today() and shows dd/MM/yyyy. The test types and checks it in
        // both this form and yyyy-mm-dd: typing "2024-05-06" and then expecting "06/05/2024"
        // passes.
        auto* from = new QDateEdit(Clock::today());
        from->setObjectName(QStringLiteral("dtpFrom"));
        from->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        grid->addWidget(from, 6, 1);

        auto* subjects = new QListWidget;
        subjects->setObjectName(QStringLiteral("lstSubjects"));
        subjects->addItems({QStringLiteral("English"), QStringLiteral("Maths")});
        grid->addWidget(subjects, 7, 0, 1, 2);

        auto* save = new StyledButton(QStringLiteral("Save"));
        auto* print = new StyledButton(QStringLiteral("Print"));
        auto* remove = new StyledButton(QStringLiteral("Delete"));
        // Disabled from the start, so the tests can check that pressing a disabled button fails
        // and that "is disabled" holds.
        remove->setEnabled(false);
        grid->addWidget(save, 8, 0);
        grid->addWidget(print, 8, 1);
        grid->addWidget(remove, 9, 0);

        auto* browse = new StyledButton(QStringLiteral("Browse"));
        grid->addWidget(browse, 9, 1);

        // Set once at construction, so it shows a scenario's `today` date only when that step
        // comes before `open Probe`.
        auto* today = report(QStringLiteral("lblToday"), grid, 10);
        today->setText(Clock::today().toString(Qt::ISODate));
        QLabel* chosenClass = report(QStringLiteral("lblClass"), grid, 11);
        QLabel* loaded = report(QStringLiteral("lblLoaded"), grid, 12);
        QLabel* subject = report(QStringLiteral("lblSubject"), grid, 13);
        QLabel* file = report(QStringLiteral("lblFile"), grid, 14);

        // QComboBox::activated comes from a user's choice, not from setting the index in code.
        // lblClass reading "Two" shows that `choose` acts as a user would.
        connect(classes, &QComboBox::activated, chosenClass,
                [=] { chosenClass->setText(classes->currentText()); });
        // The picker's load request carries the number to load. Choosing "12" loads at once, while
        // typing "7" loads only after `key Return`.
        connect(picker, &StudentPicker::loadRequested, loaded, &QLabel::setText);
        connect(subjects, &QListWidget::itemClicked, subject,
                [=](QListWidgetItem* item) { subject->setText(item->text()); });
        // Save asks a Yes/No question and does nothing unless the answer is Yes. On Yes it inserts
        // a login row, with the code as user and the name as password, then shows "Saved." without
        // a title of its own. The tests use this to check queued answers, box order and titles.
        connect(save, &QPushButton::clicked, this, [=] {
            const MessageRequest ask{QStringLiteral("Save code %1?").arg(code->text()),
                                     QStringLiteral("Probe"), MessageIcon::Question,
                                     MessageButtons::YesNo};
            if (Messages::show(ask) != MessageAnswer::Yes)
                return;
            DbConnection().exec(QStringLiteral("INSERT INTO login (user, pass) VALUES (?, ?)"),
                                {code->text(), name->text()});
            Messages::show(QStringLiteral("Saved."));
        });
        // The chooser's answer goes straight into lblFile. With nothing queued the test expects an
        // empty label, as for a cancelled chooser.
        connect(browse, &QPushButton::clicked, file,
                [=] { file->setText(FileChooser::openFile(QStringLiteral("Probe"), {})); });
        // The entry's fields, in order, are the ones the report steps check: control, file,
        // selection, heading, caption and the list of texts. With empty boxes, the texts are "Code
        // " and "".
        connect(print, &QPushButton::clicked, this, [=] {
            PrintLog::record({QStringLiteral("cr1"),
                              QStringLiteral("probe.rpt"),
                              QStringLiteral("{login.user} = '%1'").arg(code->text()),
                              QStringLiteral("Codes"),
                              QStringLiteral("Probe report"),
                              {QStringLiteral("Code %1").arg(code->text()), name->text()}});
        });
    }

private:
    // Each report label spans both columns of its row, so its text is not cut off.
    static QLabel* report(const QString& objectName, QGridLayout* grid, int row) {
        auto* label = new QLabel;
        label->setObjectName(objectName);
        grid->addWidget(label, row, 0, 1, 2);
        return label;
    }
};

// The two names create separate instances. Text typed into ProbeDialog's txtCode leaves Probe's
// txtCode unchanged, as the running test checks with B2 and A1.
void addProbes(WindowRegistry& registry) {
    registry.add(QStringLiteral("Probe"), WindowKind::Work, [] { return new ProbeWindow; });
    registry.add(QStringLiteral("ProbeDialog"), WindowKind::FixedDialog,
                 [] { return new ProbeWindow; });
}

// Runs text with the probe windows registered as well. The tests that need only the program's own
// windows use a plain ScenarioRunner.
ScenarioOutcome runProbe(const QString& text) {
    return ScenarioRunner(addProbes).run(text);
}

// ---- reading ----

TEST(ScenarioParser, ReadsQuotedTextsCommentsAndBlankLines) {
    const ParsedScenario parsed = ParseScenario(QStringLiteral(
        "# a comment\n"
        "\n"
        "   \r\n"
        "type \"say \\\"hi\\\"\\nthere # not a comment \\\\\" into \"First name\" in Probe  # one\n"
        "key Ctrl+S\n"));
    ASSERT_EQ(parsed.errorLine, 0) << parsed.error.toStdString();
    ASSERT_EQ(parsed.steps.size(), 2u);
    EXPECT_EQ(parsed.steps[0].line, 4);
    const auto* type = std::get_if<step::Type>(&parsed.steps[0].action);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->text, QStringLiteral("say \"hi\"\nthere # not a comment \\"));
    EXPECT_EQ(type->control.name, QStringLiteral("First name"));
    EXPECT_EQ(type->control.window, QStringLiteral("Probe"));
    const auto* key = std::get_if<step::Key>(&parsed.steps[1].action);
    ASSERT_NE(key, nullptr);
    // A key step with no control named leaves control.name empty.
    EXPECT_EQ(key->key, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_TRUE(key->control.name.isEmpty());
}

// "keys" and "note" are keywords only when bare: quoted, they are texts.
TEST(ScenarioParser, ReadsTypingKeyByKeyAndBoxNotes) {
    // The first line uses keys as a keyword. On the second line the same word is quoted and so is
    // the text to type. The same holds for note in the last two steps.
    const ParsedScenario parsed =
        ParseScenario(QStringLiteral("type keys \"29-02\" into DTPicker2 in newstud\n"
                                     "type \"keys\" into Text1\n"
                                     "expect DTPicker2 shows note \"\"\n"
                                     "expect Label1 shows \"note\"\n"));
    ASSERT_EQ(parsed.errorLine, 0) << parsed.error.toStdString();
    ASSERT_EQ(parsed.steps.size(), 4u);
    const auto* keys = std::get_if<step::Type>(&parsed.steps[0].action);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->keys);
    EXPECT_EQ(keys->text, QStringLiteral("29-02"));
    EXPECT_EQ(keys->control.name, QStringLiteral("DTPicker2"));
    EXPECT_EQ(keys->control.window, QStringLiteral("newstud"));
    const auto* typed = std::get_if<step::Type>(&parsed.steps[1].action);
    ASSERT_NE(typed, nullptr);
    EXPECT_FALSE(typed->keys);
    EXPECT_EQ(typed->text, QStringLiteral("keys"));
    const auto* note = std::get_if<step::ExpectShows>(&parsed.steps[2].action);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->note);
    EXPECT_EQ(note->text, QString());
    const auto* shows = std::get_if<step::ExpectShows>(&parsed.steps[3].action);
    ASSERT_NE(shows, nullptr);
    EXPECT_FALSE(shows->note);
    EXPECT_EQ(shows->text, QStringLiteral("note"));
}

TEST(ScenarioParser, ReadsChoicesAndFileSteps) {
    // File and chooser paths keep their placeholders after parsing. They are expanded only when
    // the step runs.
    const ParsedScenario parsed =
        ParseScenario(QStringLiteral("choose folder \"{scratch}\"\n"
                                     "choose file \"{program}/a b.qbk\"\n"
                                     "choose \"file\" from lstFiles\n"
                                     "write file \"{scratch}/a\" \"one\\r\\ntwo\"\n"
                                     "damage file \"{scratch}/a\" at 12\n"
                                     "expect file \"{scratch}/a\" equals \"{scratch}/b\"\n"));
    ASSERT_EQ(parsed.errorLine, 0) << parsed.error.toStdString();
    ASSERT_EQ(parsed.steps.size(), 6u);
    const auto* folder = std::get_if<step::ChooseFile>(&parsed.steps[0].action);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->folder);
    const auto* file = std::get_if<step::ChooseFile>(&parsed.steps[1].action);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->folder);
    EXPECT_EQ(file->path, QStringLiteral("{program}/a b.qbk"));
    // A quoted "file" is an entry to choose, not a keyword.
    EXPECT_NE(std::get_if<step::Choose>(&parsed.steps[2].action), nullptr);
    const auto* write = std::get_if<step::WriteFile>(&parsed.steps[3].action);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->text, QStringLiteral("one\r\ntwo"));
    const auto* damage = std::get_if<step::DamageFile>(&parsed.steps[4].action);
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->offset, 12);
    const auto* equals = std::get_if<step::ExpectFile>(&parsed.steps[5].action);
    ASSERT_NE(equals, nullptr);
    EXPECT_EQ(equals->check, step::FileCheck::Equals);
    EXPECT_EQ(equals->other, QStringLiteral("{scratch}/b"));
}

TEST(ScenarioParser, ReportsTheFirstLineItCannotRead) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"fresh database\nfrobnicate\nopen", 2, "unknown step `frobnicate`"},
        {"\"open\" Probe", 1, "unknown step \"open\""},
        {"type \"abc into txtCode", 1, "not closed"},
        {"type \"a\\tb\" into txtCode", 1, "unknown escape \\t"},
        {"type abc into txtCode", 1, "expected the text to type in quotes"},
        {"type \"abc\" txtCode", 1, "expected `into` before `txtCode`"},
        {"type \"abc\" into", 1, "expected a control at the end of the line"},
        {"choose \"One\" into cboClass", 1, "expected `from`"},
        {"press Save now", 1, "unexpected `now`"},
        {"today 01/04/2024", 1, "not a date"},
        {"today 2024-02-30", 1, "not a date"},
        {"answer Maybe", 1, "OK, Yes or No"},
        {"key Bogus", 1, "not one key"},
        {"expect message Saved", 1, "the message text in quotes"},
        {"expect sql \"SELECT 1\" has rows", 1, "expected `no`"},
        {"expect sql \"SELECT 1\"", 1, "expected `is`"},
        {"expect Save is pressed", 1, "expected enabled, disabled"},
        {"expect Save shows", 1, "the expected text in quotes"},
        {"expect Class lists One", 1, "the expected entries in quotes"},
        {"expect report", 1, "a report field"},
        {"expect report footer \"x\"", 1, "no report field"},
        {"expect no report now", 1, "unexpected `now`"},
        {"menu \"Add\" >", 1, "a menu caption after `>` at the end of the line"},
        {"menu", 1, "expected a menu caption"},
        {"toolbar", 1, "a tool-bar button's label"},
        {"expect title Main", 1, "the expected title in quotes"},
        {"expect window NewUser ajar", 1, "expected `open` or `closed`"},
        {"log sideways", 1, "expected `in` before `sideways`"},
        {"log in \"ravi\"", 1, "the password in quotes"},
        {"start", 1, "expected `program`"},
        {"choose file notes.txt", 1, "expected the path to choose in quotes"},
        {"copy file \"{scratch}/a\" \"{scratch}/b\"", 1, "expected `to`"},
        {"compress \"{scratch}/a\" to \"{scratch}/b\"", 1, "expected `file`"},
        {"write file \"{scratch}/a\"", 1, "expected the text to write in quotes"},
        {"damage file \"{scratch}/a\" at -1", 1, "a whole number from 0 on"},
        {"truncate file \"{scratch}/a\" to half", 1, "a whole number from 0 on"},
        {"expect file \"{scratch}/a\" is there", 1, "expected `equals`, `exists` or `missing`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedScenario parsed = ParseScenario(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.errorLine, c.line);
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.reason)))
            << parsed.error.toStdString();
        // A scenario with an error yields no steps, so none of it runs.
        EXPECT_TRUE(parsed.steps.empty());
    }
}

// ---- running ----

TEST(ScenarioRunner, DrivesEveryKindOfControlAndChecksWhatFollows) {
    // The second `press Save` has no answer queued and still reaches "Saved.", as the recorder's
    // default answer is Yes, which LeavesNothingBehind also shows. The file checks build on each
    // other. Damaging offset 4 twice restores b.txt. Truncating "one\r\ntwo" to 4 bytes leaves
    // "one\r", which equals c.txt, and the blob query gives the same four bytes.
    const ScenarioOutcome outcome = runProbe(QString::fromUtf8(R"scn(
today 2024-04-01
fresh database
sql "INSERT INTO school (vno, name, inschool) VALUES (12, 'Ali', 1); INSERT INTO school (vno, name, inschool) VALUES (7, 'Sara', 1)"
open Probe
expect lblToday shows "2024-04-01"

type "A1" into txtCode
type "Ali \"the\" Khan" into "Name"
expect txtCode shows "A1"
type "" into "Name:"
expect "Name" shows ""
type "Ali" into "&Name"

choose "Two" from Class
expect lblClass shows "Two"
expect Class lists "One, Two, Three"
expect lstSubjects lists "English, Maths"
choose "12" from "Student number"
expect lblLoaded shows "12"
type "7" into "Student number"
expect lblLoaded shows "12"
key Return
expect lblLoaded shows "7"

type "First line\nsecond" into Remarks
expect txtRemarks shows "First line\nsecond"
tick Hostel
tick chkHostel
expect "&Hostel" is ticked
untick Hostel
expect Hostel is unticked
type "2024-05-06" into dtpFrom
expect dtpFrom shows "06/05/2024"
type "07/05/2024" into dtpFrom
expect dtpFrom shows "2024-05-07"
choose "Maths" from lstSubjects
expect lblSubject shows "Maths"

expect Delete is disabled
expect Save is enabled
expect Remarks is visible
answer No
press Save
expect message "Save code A1?" title "Probe"
expect sql "SELECT user FROM login" has no rows
press Save
expect message "Save code A1?"
expect message "Saved." title "Quillmere"
expect sql "SELECT pass FROM login WHERE user = 'A1'" is "Ali"
expect sql "SELECT NULL" is ""

expect no report
press Print
expect report control "cr1" file "probe.rpt" heading "Codes" caption "Probe report"
expect report selection "{login.user} = 'A1'" contains "Code A" contains "Ali"

choose file "/school/notes.txt"
press Browse
expect lblFile shows "/school/notes.txt"
# Nothing queued: the chooser is cancelled.
press Browse
expect lblFile shows ""

write file "{scratch}/a.txt" "one\r\ntwo"
copy file "{scratch}/a.txt" to "{scratch}/b.txt"
expect file "{scratch}/b.txt" equals "{scratch}/a.txt"
damage file "{scratch}/b.txt" at 4
damage file "{scratch}/b.txt" at 4
expect file "{scratch}/b.txt" equals "{scratch}/a.txt"
truncate file "{scratch}/b.txt" to 4
write file "{scratch}/c.txt" "one\r"
expect file "{scratch}/b.txt" equals "{scratch}/c.txt"
expect file "{scratch}/missing.txt" missing
expect file "{program}/main.mdb" exists
expect file "{scratch}/c.txt" holds sql "SELECT CAST('one' || char(13) AS BLOB)"

open ProbeDialog
type "B2" into txtCode
expect txtCode shows "B2"
expect txtCode shows "A1" in Probe
open Probe
expect txtCode shows "A1"
)scn"));
    // On failure, the output gives the failing line and the runner's reason.
    EXPECT_TRUE(outcome.passed) << "line " << outcome.line << ": " << outcome.reason.toStdString();
}

TEST(ScenarioRunner, StopsAtTheFirstFailingStepAndSaysWhy) {
    struct Case {
        const char* steps; // after "fresh database" and "open Probe" (lines 1 and 2)
        int line;
        const char* reason;
    };
    const Case cases[] = {
        // windows and controls
        {"open Nowhere", 3, "no window is registered as \"Nowhere\""},
        {"type \"x\" into txtCode in ProbeDialog", 3,
         "\"ProbeDialog\" is not open (open: \"Probe\")"},
        {"type \"x\" into Missing", 3, "window Probe has no control named or labelled \"Missing\""},
        {"type \"x\" into cboClass", 3, "\"cboClass\" is a drop-down list"},
        {"type \"x\" into lblClass", 3, "is a QLabel, which takes no typing"},
        {"type \"2024-13-01\" into dtpFrom", 3, "takes a date as yyyy-mm-dd or as \"dd/MM/yyyy\""},
        {"choose \"Four\" from cboClass", 3,
         "has no entry \"Four\" (entries: \"One\", \"Two\", \"Three\")"},
        {"choose \"Art\" from lstSubjects", 3, "lists no \"Art\""},
        {"choose \"x\" from txtCode", 3, "is a QLineEdit, not a list"},
        {"tick txtCode", 3, "not a check box or option button"},
        {"press Delete", 3, "\"Delete\" is disabled"},
        {"press txtCode", 3, "\"txtCode\" in window Probe is a QLineEdit, not a button"},
        {"press Cancel", 3, "has no button named or captioned \"Cancel\""},
        {"expect txtCode shows \"x\"", 3, "\"txtCode\" shows \"\", expected \"x\""},
        {"expect Save is disabled", 3, "\"Save\" is not disabled"},
        {"expect Hostel is ticked", 3, "\"Hostel\" is not ticked"},
        {"expect Save is ticked", 3, "StyledButton, not a check box"},
        // the first failure ends the scenario
        {"expect Save is disabled\nopen Nowhere", 3, "is not disabled"},
        // message boxes
        {"press Save", 3, "the message box \"Save code ?\" was shown here and no step expected it"},
        {"press Save\nexpect message \"Saved.\"", 4, "says \"Save code ?\", not \"Saved.\""},
        {"answer No\npress Save\nexpect message \"Save code ?\" title \"Quillmere\"", 5,
         "titled \"Probe\", not \"Quillmere\""},
        {"expect message \"Saved.\"", 3, "no further message box was shown"},
        {"answer Yes", 3, "the answer Yes queued here was never used"},
        {"answer OK\npress Save", 4,
         "has Yes and No buttons, but the answer queued at line 3 is OK"},
        {"answer No\npress Save\npress Delete", 5,
         "is disabled [message boxes shown and not expected: \"Save code ?\" (line 4)]"},
        // the database
        {"sql \"INSERT INTO nowhere VALUES (1)\"", 3, "database error: no such table"},
        {"expect sql \"SELECT COUNT(*) FROM login\" is \"1\"", 3, "gives \"0\", expected \"1\""},
        {"expect sql \"SELECT user FROM login\" is \"\"", 3, "gives no rows, expected \"\""},
        {"expect sql \"SELECT CurrentSession FROM basic\" has no rows", 3, "gives rows"},
        {"expect sql \"DELETE FROM basic\" has no rows", 3, "takes a query that changes nothing"},
        // reports
        {"expect report file \"probe.rpt\"", 3, "no report was printed"},
        {"press Print\nexpect report heading \"Names\"", 4,
         "the last report's heading is \"Codes\", expected \"Names\""},
        {"press Print\nexpect report contains \"Nobody\"", 4,
         "has no text containing \"Nobody\" (its texts: \"Code \", \"\")"},
        {"press Print\nexpect no report", 4, "a report was printed: \"probe.rpt\""},
        // the main window
        {"menu \"Add\" > \"New Pet\"", 3, "the menus have no entry \"Add\" > \"New Pet\""},
        {"menu \"Add\" > \"New Task\"", 3, "the menu entry \"Add\" > \"New Task\" is hidden"},
        {"menu \"Add\"", 3, "opens a menu; name an entry in it"},
        {"toolbar \"Fly\"", 3, "the tool bars have no button \"Fly\""},
        {"expect title \"x\"", 3, "the main window's title is \":  Session \", expected \"x\""},
        {"expect window NewUser open", 3, "\"NewUser\" is closed (open: \"Probe\")"},
        {"expect window Probe closed", 3, "\"Probe\" is open"},
        {"log in \"ravi\" \"x\"", 3, "no login window is shown"},
        {"log out\nmenu \"Help\" > \"About\"", 4, "the main window is hidden (logged out)"},
        // choosers and files
        {"choose file \"/a.txt\"", 3, "the file \"/a.txt\" chosen here was never asked for"},
        {"choose folder \"/school\"\npress Browse", 4,
         "a file chooser opened, but the choice queued at line 3 is the folder \"/school\""},
        {"copy file \"/etc/hostname\" to \"{scratch}/b\"", 3,
         "the path \"/etc/hostname\" must begin with {program} or {scratch}"},
        {"write file \"{scratch}/{home}\" \"x\"", 3, "{home} is no placeholder"},
        {"copy file \"{scratch}/none\" to \"{scratch}/b\"", 3, "none\" cannot be read"},
        {"write file \"{scratch}/a\" \"abc\"\ndamage file \"{scratch}/a\" at 3", 4,
         "has 3 bytes, so no byte at 3"},
        {"write file \"{scratch}/a\" \"abc\"\ntruncate file \"{scratch}/a\" to 4", 4,
         "has 3 bytes, fewer than 4"},
        {"write file \"{scratch}/a\" \"abc\"\ncopy file \"{scratch}/a\" to \"{scratch}/b\"\n"
         "damage file \"{scratch}/b\" at 1\nexpect file \"{scratch}/b\" equals \"{scratch}/a\"",
         6, "b\" (3 bytes) differs from"},
        // main.mdb's first byte is its random salt's: a copy with that byte
        // turned differs from byte 0 on whatever the salt.
        {"copy file \"{program}/main.mdb\" to \"{scratch}/b\"\ndamage file \"{scratch}/b\" "
         "at 0\nexpect file \"{scratch}/b\" equals \"{program}/main.mdb\"",
         5, "from byte 0 on"},
        {"expect file \"{program}/main.mdb\" missing", 3, "main.mdb\" exists"},
        {"expect file \"{scratch}/x\" exists", 3, "x\" is missing"},
        {"write file \"{scratch}/a\" \"abc\"\nexpect file \"{scratch}/a\" holds sql \"SELECT "
         "'abd'\"",
         4, "(3 bytes) differs from the query's value (3 bytes) from byte 2 on"},
        {"write file \"{scratch}/a\" \"abc\"\nexpect file \"{scratch}/a\" holds sql \"SELECT 1 "
         "WHERE 0\"",
         4, "the query gives no rows"},
        // the scenario's frame
        {"fresh database", 3, "fresh already"},
        {"start program", 3, "the main window has started already"},
    };
    // Each case checks three things: that the run failed, which line failed, and that the reason
    // contains the expected words.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const ScenarioOutcome outcome =
            runProbe(QStringLiteral("fresh database\nopen Probe\n") + QString::fromUtf8(c.steps));
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_TRUE(outcome.reason.contains(QString::fromUtf8(c.reason)))
            << outcome.reason.toStdString();
    }
}

// These texts get no prefix. They show which steps must come before others: a database before any
// window or SQL, and an open window before any press.
TEST(ScenarioRunner, NeedsADatabaseAndAnOpenWindow) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"today 2024-04-01\nopen Probe", 2,
         "no database yet: start the scenario with `fresh database`"},
        {"sql \"DELETE FROM login\"", 1, "no database yet"},
        {"fresh database\npress Save", 2, "no window is open"},
        {"fresh database\nkey Return in Probe", 2, "\"Probe\" is not open (open: none)"},
        {"start program", 1, "no database yet"},
        {"fresh database\nstart program\nopen Probe", 3,
         "the main window is not open yet (shown: frmSetup1)"},
        {"fresh database\nstart program\nexpect window Probe open", 3,
         "\"Probe\" is closed (open: \"frmSetup1\")"},
        {"fresh database\nstart program\npress Save in Probe", 3,
         "\"Probe\" is not open (open: \"frmSetup1\")"},
        {"fresh database\nstart program\nstart program", 3, "the program has started already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScenarioOutcome outcome = runProbe(QString::fromUtf8(c.text));
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_TRUE(outcome.reason.contains(QString::fromUtf8(c.reason)))
            << outcome.reason.toStdString();
    }
}

// With a login row present, starting the program shows frmLogin. Without one it shows frmSetup1,
// as the previous test expects.
TEST(ScenarioRunner, StartsTheProgramAtTheLoginOnceAUserExists) {
    const ScenarioOutcome outcome = runProbe(QString::fromUtf8(R"scn(
fresh database
sql "UPDATE basic SET SchoolName = 'Green Field School', CurrentSession = '2024'"
sql "INSERT INTO login (user, pass) VALUES ('ravi', 'Secret 1')"
start program
expect window frmSetup1 closed
expect window frmLogin open
type "ravi" into "User Name" in frmLogin
log in "ravi" "Secret 1"
expect window frmLogin closed
expect title "Green Field School:  Session 2024"
log out
expect window frmLogin open
)scn"));
    EXPECT_TRUE(outcome.passed) << "line " << outcome.line << ": " << outcome.reason.toStdString();
}

TEST(ScenarioRunner, LeavesNothingBehind) {
    const ScenarioOutcome outcome = runProbe(QStringLiteral("today 2001-01-01\n"
                                                            "fresh database\n"
                                                            "open Probe\n"
                                                            "press Print\n"
                                                            "answer Yes\n"
                                                            "press Save\n"
                                                            "answer No\n"
                                                            "press Delete\n"));
    ASSERT_FALSE(outcome.passed);
    EXPECT_EQ(Clock::today(), QDate::currentDate());
    EXPECT_TRUE(PrintLog::all().isEmpty());
    EXPECT_TRUE(messages().shown().isEmpty());
    EXPECT_FALSE(DbConnection().isOpen());
    // The unused No is not left queued for the next box.
    EXPECT_EQ(
        Messages::show({QStringLiteral("?"), {}, MessageIcon::Question, MessageButtons::YesNo}),
        MessageAnswer::Yes);
    // Clears the "?" box just shown, so the next test starts with an empty recorder.
    messages().clear();
    // The test main's chooser answers again.
    files().queueChoice(QStringLiteral("/after.txt"));
    EXPECT_EQ(FileChooser::openFile({}, {}), QStringLiteral("/after.txt"));
}

TEST(ScenarioRunner, EmptyScenarioPassesAndAMissingFileFails) {
    EXPECT_TRUE(runProbe(QStringLiteral("# nothing yet\n")).passed);
    const ScenarioOutcome missing = ScenarioRunner().runFile(QStringLiteral("/nonexistent/x.scn"));
    EXPECT_FALSE(missing.passed);
    EXPECT_EQ(missing.line, 0);
    EXPECT_TRUE(missing.reason.startsWith(QStringLiteral("cannot read")));
}

TEST(ScenarioFiles, ListsOnlyScenarioFilesByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(ScenarioFiles(dir.path()).isEmpty());
    for (const char* name : {"b.scn", "a.scn", "notes.txt"}) {
        QFile file(QDir(dir.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.scn")));
    EXPECT_EQ(ScenarioFiles(dir.path()),
              (QStringList{QDir(dir.path()).filePath(QStringLiteral("a.scn")),
                           QDir(dir.path()).filePath(QStringLiteral("b.scn"))}));
}

} // namespace
} // namespace qm::test
