#pragma once

#include "core/Messages.h"

#include <QDate>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace qm::test {

// A control of a window: its object name or the caption of its label or
// button.  An empty window means the window in front.
struct ControlRef {
    QString name;
    QString window;
};

namespace step {

struct FreshDatabase {};
struct Sql {
    QString statement;
};
struct Today {
    QDate date;
};
struct Open {
    QString window;
};
// `keys`: the control gets the focus as by Tab and each character of the
// text is pressed as a key, nothing replaced first; else the text replaces
// the control's.
struct Type {
    QString text;
    ControlRef control;
    bool keys = false;
};
struct Choose {
    QString entry;
    ControlRef control;
};
struct Tick {
    ControlRef control;
    bool ticked = true;
};
struct Press {
    ControlRef button;
};
// An empty control name sends the key to the control that has the focus.
struct Key {
    QKeyCombination key;
    QString keyName;
    ControlRef control;
};
struct Answer {
    MessageAnswer answer = MessageAnswer::Ok;
};
struct ExpectMessage {
    QString text;
    std::optional<QString> title;
};
// No value: the query must give no rows.
struct ExpectSql {
    QString query;
    std::optional<QString> value;
};
// `note`: the note shown at the box (empty for none), not its text.
struct ExpectShows {
    ControlRef control;
    QString text;
    bool note = false;
};
// A combo box's or list's entries in order, joined by ", ".
struct ExpectLists {
    ControlRef control;
    QString entries;
};
enum class State { Enabled, Disabled, Ticked, Unticked, Visible, Hidden };
struct ExpectState {
    ControlRef control;
    State state = State::Enabled;
};
enum class ReportField { Control, File, Selection, Heading, Caption, Contains, Shows, Zoom, State };
struct ReportCheck {
    ReportField field;
    QString value;
};
// No checks: no report may have been printed.
struct ExpectReport {
    std::vector<ReportCheck> checks;
};
// The captions from the menu bar's down to the entry.
struct Menu {
    QStringList captions;
};
struct ToolBar {
    QString label;
};
struct ExpectTitle {
    QString title;
};
struct RefreshDashboard {};
struct ExpectDashboard {
    bool refreshing = true; // its timer runs, else it is paused
};
struct ExpectWindow {
    QString window;
    bool open = true;
};
struct LogOut {};
struct LogIn {
    QString user;
    QString password;
};
// Starts the program as a user does, from the start-up window on.
struct StartProgram {};
// The answer for the next file chooser (or folder chooser).
struct ChooseFile {
    QString path;
    bool folder = false;
};
struct CopyFile {
    QString from;
    QString to;
};
// A backup of any file, as the backup window makes one of the database.
struct CompressFile {
    QString from;
    QString to;
};
struct WriteFile {
    QString path;
    QString text;
};
// Flips every bit of the byte at the offset.
struct DamageFile {
    QString path;
    qint64 offset = 0;
};
struct TruncateFile {
    QString path;
    qint64 size = 0;
};
enum class FileCheck { Equals, Exists, Missing, HoldsSql };
struct ExpectFile {
    QString path;
    FileCheck check = FileCheck::Exists;
    QString other; // for Equals the other path, for HoldsSql the query
};

// Replaces the machine's cameras: none, or one device showing one frame.
struct Camera {
    QString device; // empty: no device
    QString framePath;
};
// A left click on a control, such as a picture box.
struct Click {
    ControlRef control;
};

} // namespace step

using StepAction =
    std::variant<step::FreshDatabase, step::Sql, step::Today, step::Open, step::Type, step::Choose,
                 step::Tick, step::Press, step::Key, step::Answer, step::ExpectMessage,
                 step::ExpectSql, step::ExpectShows, step::ExpectState, step::ExpectReport,
                 step::Menu, step::ToolBar, step::ExpectTitle, step::ExpectWindow, step::LogOut,
                 step::LogIn, step::StartProgram, step::ChooseFile, step::CopyFile,
                 step::CompressFile, step::WriteFile, step::DamageFile, step::TruncateFile,
                 step::ExpectFile, step::RefreshDashboard, step::ExpectDashboard, step::Camera,
                 step::Click, step::ExpectLists>;

struct Step {
    int line = 0;
    StepAction action;
};

struct ParsedScenario {
    std::vector<Step> steps;
    int errorLine = 0; // 0: no error
    QString error;
};

// Reads a whole scenario; stops at the first line it cannot read.
ParsedScenario ParseScenario(const QString& text);

} // namespace qm::test
