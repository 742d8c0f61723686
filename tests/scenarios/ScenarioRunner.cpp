/*
 * Runs a scenario's text against the program and reports the first step that fails, with its line.
 * ScenarioRunner::run parses the text and hands each step to a StepExecutor, which std::visit
 * sends to the perform overload for that step's type. A perform overload fails by throwing
 * StepFailure; run also turns database and standard exceptions into failures at the step's line.
 * After each step the executor lets pending events run and has the message and chooser ledgers
 * record what was shown or asked. finish checks those ledgers once all steps are done. Most steps
 * need a ScenarioHost, which only a `fresh database` step creates.
 */
#include "ScenarioRunner.h"

#include "ChooserLedger.h"
#include "ControlDriver.h"
#include "ControlFinder.h"
#include "FileSteps.h"
#include "MessageLedger.h"
#include "ScenarioHost.h"
#include "ScriptedServices.h"
#include "StepFailure.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "core/Camera.h"
#include "core/Clock.h"
#include "core/DbError.h"
#include "dashboard/DashboardWindow.h"
#include "db/Database.h"
#include "reports/PrintLog.h"
#include "ui/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace qm::test {

namespace {

// Two passes, so that events posted while the first pass runs are also handled before the step's
// checks look at the windows.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Quotes each item and joins them with ", ", so {a, b} gives "a", "b" with quotes. An empty list
// gives the word none, which keeps failure messages readable.
QString quotedList(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items)
        quoted << QStringLiteral("\"%1\"").arg(item);
    return quoted.isEmpty() ? QStringLiteral("none") : quoted.join(QLatin1String(", "));
}

// Gives the word used in the "is not …" failure of an `expect state` step. The final empty return
// is reached only by a value outside the enum.
QString nameOf(step::State state) {
    switch (state) {
    case step::State::Enabled:
        return QStringLiteral("enabled");
    case step::State::Disabled:
        return QStringLiteral("disabled");
    case step::State::Ticked:
        return QStringLiteral("ticked");
    case step::State::Unticked:
        return QStringLiteral("unticked");
    case step::State::Visible:
        return QStringLiteral("visible");
    case step::State::Hidden:
        return QStringLiteral("hidden");
    }
    return {};
}

// Puts back what a scenario may change for the whole process.
class ProcessState {
public:
    // Resetting on construction keeps a scenario from seeing the camera, date, printed reports or
    // files of the one before. Resetting on destruction puts them back even when a step threw.
    ProcessState() { reset(); }
    ~ProcessState() { reset(); }
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

private:
    // Clears the camera source, the set date, the print log and the files collection.
    static void reset() {
        Camera::setSource(nullptr);
        Clock::setToday(QDate());
        PrintLog::clear();
        files().clear();
    }
};

// A camera that shows one frame, for the camera window.
class FixedFrameCamera final : public CameraSource {
public:
    // Lists one device only when a name was set. Connecting succeeds only for index 0 of that
    // list. Every grab returns the same frame bytes.
    QStringList devices() override { return name.isEmpty() ? QStringList() : QStringList{name}; }
    bool connectDevice(int index) override { return index == 0 && !name.isEmpty(); }
    void disconnectDevice() override {}
    QByteArray grabFrame() override { return frame; }

    QString name;
    QByteArray frame;
};

// Carries out the steps of one scenario in order.
class StepExecutor {
public:
    // Keeps a reference only, so the windows passed in must outlive the executor. ScenarioRunner's
    // member does, because the executor lives only inside run.
    explicit StepExecutor(const ExtraWindows& extraWindows) : m_extraWindows(extraWindows) {}

    // m_line is stored first, so ledger failures and messages queued by the step carry its line.
    // If the step throws, the ledgers are updated without letting their own failure replace the
    // step's, and the exception goes on. On success, settle runs before noteShown so that boxes
    // the step caused are already open when they are counted.
    void run(const Step& step) {
        m_line = step.line;
        try {
            std::visit([this](const auto& action) { perform(action); }, step.action);
        } catch (...) {
            noteShownQuietly();
            throw;
        }
        settle();
        m_messages.noteShown(m_line);
        m_choosers.noteAsked();
    }

    void finish() const {
        m_messages.finish();
        m_choosers.finish();
    }
    QString unexpectedMessages() const { return m_messages.unexpected(); }

private:
    // A scenario has one database. A second `fresh database` step fails rather than replacing the
    // host, along with the windows it holds.
    void perform(const step::FreshDatabase&) {
        if (m_host)
            throw StepFailure{QStringLiteral("the database is fresh already: a scenario starts "
                                             "from one fresh database")};
        m_host = std::make_unique<ScenarioHost>(m_extraWindows);
    }

    void perform(const step::Sql& sql) {
        // Called only for its check: without a fresh database it throws before any SQL runs.
        host();
        DbConnection().exec(sql.statement);
    }

    void perform(const step::Today& today) { Clock::setToday(today.date); }

    void perform(const step::Open& open) {
        MainWindow& main = host().mainWindow();
        // Checking the registry first gives a clearer failure for an unknown name. The find
        // afterwards catches a known window that openWindow did not manage to create.
        if (!main.registry().knows(open.window))
            throw StepFailure{QStringLiteral("no window is registered as \"%1\"").arg(open.window)};
        main.openWindow(open.window);
        if (!main.registry().find(open.window))
            throw StepFailure{
                QStringLiteral("the window \"%1\" could not be made").arg(open.window)};
    }

    // With keys, the text is pressed key by key into the control's current text. Otherwise it
    // replaces that text.
    void perform(const step::Type& type) {
        if (type.keys)
            driver(type.control).typeKeys(type.text);
        else
            driver(type.control).type(type.text);
    }
    void perform(const step::Choose& choose) { driver(choose.control).choose(choose.entry); }
    void perform(const step::Tick& tick) { driver(tick.control).tick(tick.ticked); }

    void perform(const step::Press& press) {
        QWidget* form = window(press.button.window);
        // Looked up with ControlFinder::button rather than control, in the named window or the one
        // in front.
        ControlDriver(ControlFinder(form).button(press.button.name), press.button.name).press();
    }

    void perform(const step::Key& key) {
        // A named control receives the key through its driver. Otherwise the key goes to the focus
        // widget, but only if that widget lies inside the resolved window.
        if (!key.control.name.isEmpty()) {
            driver(key.control).key(key.key);
            return;
        }
        QWidget* form = window(key.control.window);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !form->isAncestorOf(focus))
            throw StepFailure{QStringLiteral("no control of window %1 has the focus for the key %2")
                                  .arg(form->objectName(), key.keyName)};
        // The key and its modifiers are split out of the QKeyCombination because QTest takes them
        // separately.
        QTest::keyClick(focus, key.key.key(), key.key.keyboardModifiers());
    }

    // Queued with the step's line for a message box that a later step opens.
    void perform(const step::Answer& answer) { m_messages.queueAnswer(answer.answer, m_line); }

    void perform(const step::ExpectMessage& message) {
        m_messages.expect(message.text, message.title);
    }

    void perform(const step::ExpectSql& sql) {
        host();
        Statement query = DbConnection().prepare(sql.query);
        // A check must not change what it checks.
        if (!sqlite3_stmt_readonly(query.handle()))
            throw StepFailure{QStringLiteral("`expect sql` takes a query that changes nothing; "
                                             "make changes with `sql`")};
        // Only the first row is read, and from it only the first column; any further rows are
        // ignored.
        const bool hasRow = query.step();
        if (!sql.value) {
            if (hasRow)
                throw StepFailure{QStringLiteral("the query gives rows, expected none; the first "
                                                 "begins \"%1\"")
                                      .arg(firstValue(query))};
            return;
        }
        if (!hasRow)
            throw StepFailure{
                QStringLiteral("the query gives no rows, expected \"%1\"").arg(*sql.value)};
        // NULL reads as a null QString. That compares equal to an empty QString, so an expected ""
        // also matches NULL.
        const QString got = firstValue(query);
        if (got != *sql.value)
            throw StepFailure{
                QStringLiteral("the query gives \"%1\", expected \"%2\"").arg(got, *sql.value)};
    }

    void perform(const step::ExpectShows& shows) {
        ControlDriver control = driver(shows.control);
        // In note mode, the note is compared exactly. Otherwise ControlDriver::shows decides the
        // match, and the failure reports shownText.
        if (shows.note) {
            const QString note = control.noteText();
            if (note != shows.text)
                throw StepFailure{QStringLiteral("\"%1\" shows the note \"%2\", expected \"%3\"")
                                      .arg(shows.control.name, note, shows.text)};
            return;
        }
        if (!control.shows(shows.text))
            throw StepFailure{QStringLiteral("\"%1\" shows \"%2\", expected \"%3\"")
                                  .arg(shows.control.name, control.shownText(), shows.text)};
    }

    void perform(const step::ExpectLists& lists) {
        // Compared as one string, so the expectation must repeat the exact order and separators,
        // as in "A, B, C".
        const QString got = driver(lists.control).listedEntries();
        if (got != lists.entries)
            throw StepFailure{QStringLiteral("\"%1\" lists \"%2\", expected \"%3\"")
                                  .arg(lists.control.name, got, lists.entries)};
    }

    void perform(const step::ExpectState& expected) {
        QWidget* widget = controlOf(expected.control);
        const ControlDriver control(widget, expected.control.name);
        bool holds = false;
        // Each pair of opposite states shares one test. For example, Disabled holds when
        // isEnabled() equals false. Enabledness is read from the widget itself; ticked and shown
        // go through the driver.
        switch (expected.state) {
        case step::State::Enabled:
        case step::State::Disabled:
            holds = widget->isEnabled() == (expected.state == step::State::Enabled);
            break;
        case step::State::Ticked:
        case step::State::Unticked:
            holds = control.isTicked() == (expected.state == step::State::Ticked);
            break;
        case step::State::Visible:
        case step::State::Hidden:
            holds = control.isShown() == (expected.state == step::State::Visible);
            break;
        }
        if (!holds)
            throw StepFailure{QStringLiteral("\"%1\" is not %2")
                                  .arg(expected.control.name, nameOf(expected.state))};
    }

    void perform(const step::ExpectReport& expected) {
        // With no checks, any report printed since the executor reset the print log fails the
        // step.
        if (expected.checks.empty()) {
            if (!PrintLog::all().isEmpty())
                throw StepFailure{QStringLiteral("a report was printed: \"%1\" headed \"%2\"")
                                      .arg(PrintLog::last().reportFile, PrintLog::last().heading)};
            return;
        }
        if (PrintLog::all().isEmpty())
            throw StepFailure{QStringLiteral("no report was printed")};
        // Every check is made against the last printed report only. Earlier reports are never
        // examined.
        const PrintedReport report = PrintLog::last();
        for (const step::ReportCheck& check : expected.checks)
            checkReport(report, check);
    }

    void perform(const step::Menu& menu) { host().runMenu(menu.captions); }
    void perform(const step::ToolBar& bar) { host().clickToolButton(bar.label); }
    void perform(const step::LogOut&) { host().logOut(); }
    void perform(const step::LogIn& login) { host().logIn(login.user, login.password); }

    void perform(const step::StartProgram&) { host().startProgram(); }

    void perform(const step::ChooseFile& choice) {
        // The chosen path is resolved when the step runs and queued with the folder flag. It
        // answers a chooser that the program opens later.
        m_choosers.queue(m_files.choice(choice.path, [this] { return programFolder(); }),
                         choice.folder, m_line);
    }

    // Every file step resolves its paths through path(), so placeholders work in each of them.
    void perform(const step::CopyFile& copy) { m_files.copy(path(copy.from), path(copy.to)); }

    void perform(const step::CompressFile& compress) {
        m_files.compress(path(compress.from), path(compress.to));
    }

    void perform(const step::WriteFile& write) { m_files.write(path(write.path), write.text); }

    void perform(const step::DamageFile& damage) {
        m_files.damage(path(damage.path), damage.offset);
    }

    void perform(const step::TruncateFile& truncate) {
        m_files.truncate(path(truncate.path), truncate.size);
    }

    void perform(const step::ExpectFile& expected) {
        const QString file = path(expected.path);
        // Exists and Missing share one check with a flag. HoldsSql compares the file with the
        // bytes returned by the step's query.
        switch (expected.check) {
        case step::FileCheck::Equals:
            m_files.expectEqual(file, path(expected.other));
            return;
        case step::FileCheck::Exists:
        case step::FileCheck::Missing:
            m_files.expectExists(file, expected.check == step::FileCheck::Exists);
            return;
        case step::FileCheck::HoldsSql:
            m_files.expectHolds(file, storedBytes(expected.other));
            return;
        }
    }

    // The bytes of the first column of the first row of a query that changes nothing.
    QByteArray storedBytes(const QString& sql) {
        host();
        Statement query = DbConnection().prepare(sql);
        // As with `expect sql`, only statements that change nothing are allowed here.
        if (!sqlite3_stmt_readonly(query.handle()))
            throw StepFailure{QStringLiteral("`holds sql` takes a query that changes nothing")};
        if (!query.step())
            throw StepFailure{QStringLiteral("the query gives no rows")};
        // A NULL value gives empty bytes, so the file is expected to be empty.
        return query.isNull(0) ? QByteArray() : query.value(0).toByteArray();
    }

    DashboardWindow& dashboard() const {
        ScenarioHost& h = host();
        // Once the program has been started, the registry is only consulted while a main window
        // exists. Otherwise the dashboard counts as not open.
        auto* window = !h.started() || h.hasMainWindow()
                           ? h.registry().find<DashboardWindow>(QStringLiteral("info"))
                           : nullptr;
        if (!window)
            throw StepFailure{QStringLiteral("the dashboard is not open")};
        return *window;
    }

    void perform(const step::RefreshDashboard&) { dashboard().refresh(); }

    void perform(const step::Camera& camera) {
        // A new source replaces the old one at each step. An empty device name leaves a camera
        // with no devices and no frame.
        auto source = std::make_unique<FixedFrameCamera>();
        if (!camera.device.isEmpty()) {
            QFile frame(path(camera.framePath));
            if (!frame.open(QIODevice::ReadOnly))
                throw StepFailure{
                    QStringLiteral("the frame \"%1\" cannot be read").arg(camera.framePath)};
            source->name = camera.device;
            source->frame = frame.readAll();
        }
        // The new source is installed before the move assignment destroys the previous one, so
        // Camera never holds a pointer to a freed source.
        Camera::setSource(source.get());
        m_camera = std::move(source);
    }

    void perform(const step::Click& click) {
        QWidget* control = controlOf(click.control);
        // A hidden or disabled control fails here instead of silently ignoring the click. QTest
        // clicks at the widget's centre.
        if (!control->isVisible() || !control->isEnabled())
            throw StepFailure{QStringLiteral("\"%1\" cannot be clicked").arg(click.control.name)};
        QTest::mouseClick(control, Qt::LeftButton);
    }

    void perform(const step::ExpectDashboard& expected) {
        // The failure names the dashboard's actual state, which is the opposite of the expected
        // one.
        if (dashboard().refreshScheduled() != expected.refreshing)
            throw StepFailure{expected.refreshing ? QStringLiteral("the dashboard is paused")
                                                  : QStringLiteral("the dashboard is refreshing")};
    }

    void perform(const step::ExpectTitle& expected) {
        const QString got = host().mainWindow().windowTitle();
        if (got != expected.title)
            throw StepFailure{QStringLiteral("the main window's title is \"%1\", expected \"%2\"")
                                  .arg(got, expected.title)};
    }

    void perform(const step::ExpectWindow& expected) {
        ScenarioHost& h = host();
        bool open = false;
        // Windows outside the main window are checked first. The registry is then consulted only
        // under the same condition the dashboard lookup uses.
        if (h.topLevel(expected.window))
            open = true;
        else if (!h.started() || h.hasMainWindow())
            open = h.registry().find(expected.window) != nullptr;
        if (open != expected.open)
            throw StepFailure{QStringLiteral("the window \"%1\" is %2 (open: %3)")
                                  .arg(expected.window,
                                       open ? QStringLiteral("open") : QStringLiteral("closed"),
                                       quotedList(openWindows()))};
    }

    // The windows outside the main window first, then those inside it.
    QStringList openWindows() const {
        ScenarioHost& h = host();
        // Only sub-windows the registry lists are named after the top-level windows, so the
        // dashboard is left out.
        QStringList names = h.topLevelNames();
        if (h.hasMainWindow()) {
            // The dashboard behind the others is no window of the list.
            for (const QString& name : h.registry().openWindows()) {
                if (h.registry().isListed(h.registry().subWindow(name)))
                    names << name;
            }
        }
        return names;
    }

    QString programFolder() const { return host().programFolder(); }

    // A file step's path with its placeholders replaced.
    QString path(const QString& written) const {
        // The program folder is handed over as a callback, so it is asked of the host only through
        // FileSteps.
        return m_files.path(written, [this] { return programFolder(); });
    }

    static void checkReport(const PrintedReport& report, const step::ReportCheck& check) {
        // Contains and Shows succeed on the first text that matches, by substring or in full. On
        // failure, at most 15 texts are listed: with 20 texts, the first 15 are shown followed by
        // "...".
        if (check.field == step::ReportField::Contains || check.field == step::ReportField::Shows) {
            const bool whole = check.field == step::ReportField::Shows;
            for (const QString& text : report.texts) {
                if (whole ? text == check.value : text.contains(check.value))
                    return;
            }
            QStringList some = report.texts.mid(0, 15);
            if (report.texts.size() > 15)
                some << QStringLiteral("...");
            throw StepFailure{
                QStringLiteral("the report \"%1\" has no text %2 \"%3\" "
                               "(its texts: %4)")
                    .arg(report.reportFile,
                         whole ? QStringLiteral("that is") : QStringLiteral("containing"),
                         check.value, quotedList(some))};
        }
        struct Field {
            step::ReportField field;
            const char* name;
            QString PrintedReport::*member;
        };
        // Pointers to members let one loop compare each string field. Together with the two
        // branches above, every ReportField is covered.
        static const Field fields[] = {
            {step::ReportField::Control, "control", &PrintedReport::control},
            {step::ReportField::File, "file", &PrintedReport::reportFile},
            {step::ReportField::Selection, "selection", &PrintedReport::selection},
            {step::ReportField::Heading, "heading", &PrintedReport::heading},
            {step::ReportField::Caption, "caption", &PrintedReport::caption},
        };
        // The preview's settings, as numbers.
        const std::pair<step::ReportField, std::pair<const char*, int>> numbers[] = {
            {step::ReportField::Zoom, {"zoom", report.zoom}},
            {step::ReportField::State, {"state", report.windowState}},
        };
        // Numbers are compared as decimal text, so a zoom of 100 matches "100" but not "100.0".
        // Only the entry whose field matches the check can throw.
        for (const auto& [field, named] : numbers) {
            if (field == check.field && QString::number(named.second) != check.value)
                throw StepFailure{QStringLiteral("the last report's %1 is %2, expected %3")
                                      .arg(QLatin1String(named.first))
                                      .arg(named.second)
                                      .arg(check.value)};
        }
        for (const Field& field : fields) {
            const QString& got = report.*field.member;
            if (field.field == check.field && got != check.value)
                throw StepFailure{QStringLiteral("the last report's %1 is \"%2\", expected \"%3\"")
                                      .arg(QLatin1String(field.name), got, check.value)};
        }
    }

    static QString firstValue(const Statement& query) {
        // Gives a null QString for NULL, so it reads as empty text in messages and comparisons.
        return query.isNull(0) ? QString() : query.value(0).toString();
    }

    ScenarioHost& host() const {
        if (!m_host)
            throw StepFailure{QStringLiteral("there is no database yet: start the scenario with "
                                             "`fresh database`")};
        return *m_host;
    }

    // The named open window, or the one in front.
    QWidget* window(const QString& name) const {
        ScenarioHost& h = host();
        // A window outside the main window (the login while logged out, a
        // setup wizard page) is the one in front.
        if (name.isEmpty()) {
            if (QWidget* front = h.frontTopLevel())
                return front;
        } else if (QWidget* top = h.topLevel(name)) {
            return top;
        }
        if (!name.isEmpty()) {
            QWidget* form = !h.started() || h.hasMainWindow() ? h.registry().find(name) : nullptr;
            if (form)
                return form;
            throw StepFailure{QStringLiteral("the window \"%1\" is not open (open: %2)")
                                  .arg(name, quotedList(openWindows()))};
        }
        QMdiSubWindow* front = h.area().currentSubWindow();
        // The dashboard is reached by its name only.
        if (!front || !front->widget() || !h.registry().isListed(front))
            throw StepFailure{QStringLiteral("no window is open")};
        return front->widget();
    }

    QWidget* controlOf(const ControlRef& ref) const {
        return ControlFinder(window(ref.window)).control(ref.name);
    }

    ControlDriver driver(const ControlRef& ref) const {
        return ControlDriver(controlOf(ref), ref.name);
    }

    // A ledger failure here is swallowed, so that the exception already in flight is the one
    // reported.
    void noteShownQuietly() {
        try {
            m_messages.noteShown(m_line);
            m_choosers.noteAsked();
        } catch (const StepFailure&) {
            // The step's own failure is the one to report.
        }
    }

    // Members are destroyed in reverse order. The host and its windows go first, then the camera
    // they used, and m_state resets the process state last.
    const ExtraWindows& m_extraWindows;
    ProcessState m_state;
    MessageLedger m_messages;
    ChooserLedger m_choosers;
    FileSteps m_files;
    std::unique_ptr<CameraSource> m_camera; // outlives the windows that use it
    std::unique_ptr<ScenarioHost> m_host;   // gone first: its windows before the rest
    int m_line = 0;
};

// Appends any message boxes that appeared but were never expected, since they often explain why
// the step failed.
ScenarioOutcome failed(int line, QString reason, const StepExecutor& executor) {
    const QString unexpected = executor.unexpectedMessages();
    if (!unexpected.isEmpty())
        reason += QStringLiteral(" [message boxes shown and not expected: %1]").arg(unexpected);
    return ScenarioOutcome{false, line, reason};
}

} // namespace

ScenarioRunner::ScenarioRunner(ExtraWindows extraWindows)
    : m_extraWindows(std::move(extraWindows)) {}

ScenarioOutcome ScenarioRunner::run(const QString& text) const {
    const ParsedScenario parsed = ParseScenario(text);
    // A parse error is reported at its own line, and no step runs.
    if (parsed.errorLine != 0)
        return ScenarioOutcome{false, parsed.errorLine, parsed.error};

    StepExecutor executor(m_extraWindows);
    for (const Step& step : parsed.steps) {
        try {
            executor.run(step);
        } catch (const StepFailure& failure) {
            // A failure without a line of its own is placed at the step that raised it.
            return failed(failure.line != 0 ? failure.line : step.line, failure.reason, executor);
        } catch (const DbError& error) {
            return failed(
                step.line,
                QStringLiteral("database error: %1 [%2]").arg(error.message(), error.statement()),
                executor);
        } catch (const std::exception& error) {
            return failed(step.line, QString::fromLocal8Bit(error.what()), executor);
        }
    }
    try {
        // Failures found after all steps have run keep the line the ledger gave them.
        executor.finish();
    } catch (const StepFailure& failure) {
        return ScenarioOutcome{false, failure.line, failure.reason};
    }
    // An outcome built with no arguments is returned when every step and the final checks pass.
    return {};
}

ScenarioOutcome ScenarioRunner::runFile(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ScenarioOutcome{false, 0, QStringLiteral("cannot read: %1").arg(file.errorString())};
    return run(QString::fromUtf8(file.readAll()));
}

// Returns the full paths of readable *.scn files, sorted by name. A folder that is missing or
// empty gives an empty list.
QStringList ScenarioFiles(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.scn")}, QDir::Files | QDir::Readable, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace qm::test
