#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace qm {

// The commands the main window does itself rather than by opening a window.
enum class MainCommand {
    LogOut,
    Exit,
    CompactAndRepair,
    AdmissionRegister,  // the admission and withdrawal register
    TodaysTransactions, // cash-book rows dated today
    MonthsTransactions, // cash-book rows of this month
    SalariesReport,
    DuesSlipsOneTime, // dues slips of the one-time fees only
    DuesSlips,        // dues slips up to and including Command::month
    DuesList,         // the dues list up to and including Command::month
};

// What choosing a menu entry or pressing a tool-bar button does.
struct Command {
    enum class Kind { Nothing, OpenWindow, Main };

    Kind kind = Kind::Nothing;
    QString window;                         // OpenWindow: the registered window name
    MainCommand main = MainCommand::LogOut; // Main
    int month = 0;                          // DuesSlips, DuesList: 1 (January) to 12

    static Command nothing() { return {}; }
    static Command open(const QString& window) { return {Kind::OpenWindow, window}; }
    static Command run(MainCommand main, int month = 0) {
        return {Kind::Main, QString(), main, month};
    }

    bool operator==(const Command&) const = default;
};

struct MenuEntry {
    enum class Kind {
        Command,   // a command (possibly Command::nothing())
        Separator, // caption "-"
        SideBar,   // the popup's side bar, drawn by the owner-drawn menus; never chosen
        Popup,     // a sub-menu holding `entries`
    };

    Kind kind = Kind::Command;
    QString caption;
    QString shortcut;    // key name ("F2"), empty for none
    bool hidden = false; // made invisible when the main window loads, never shown again
    Command command;
    QList<MenuEntry> entries;
};

// A picture button of one of the main window's side tool bars, named by the
// label beneath it.  Its keys run its command from anywhere in the main
// window: the buttons themselves never take the focus.
struct ToolBarButton {
    QString label;
    Command command;
    QKeySequence keys;
};

// Every menu, entry and tool-bar button of the main window, as data.
class CommandTable {
public:
    // The menu bar, left to right; each is a Popup entry.
    static const QList<MenuEntry>& menus();
    static const QList<ToolBarButton>& leftToolBar();
    static const QList<ToolBarButton>& rightToolBar();

    // The caption of a side bar with the given title, in the owner-drawn menus' language.
    static QString sideBarCaption(const QString& title);
    static bool isSideBarCaption(const QString& caption);
};

} // namespace qm
