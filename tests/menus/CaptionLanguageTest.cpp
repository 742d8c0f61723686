#include "menus/CaptionLanguage.h"

#include "UiTestUtil.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

struct SplitCase {
    const char* text;
    int pictures; // in the owner's list
    const char* caption;
    const char* shortcut;
    int picture;
    int imageMode;
};

// Every reading the caption language gives: picture prefixes and shortcut splits.
const SplitCase kSplits[] = {
    // A Tab: the main window's shortcut keys come this way.
    {"Log out\tF2", 0, "Log out", "F2", 0, 0},
    {"  Spaced  \t  Ctrl+O  ", 0, "Spaced", "Ctrl+O", 0, 0},
    {"{IMG:3}Open\tCtrl+O", 3, "Open", "Ctrl+O", 3, 0},
    {"{IMG:3}Open\tCtrl+O", 2, "Open", "Ctrl+O", 0, 0},
    {"{IMG:0}Open\tCtrl+O", 3, "Open", "Ctrl+O", 0, 0},
    {"{IMG:2|N}Print", 2, "Print", "", 2, 2},
    {"{img:2|y}Print", 2, "Print", "", 2, 1},
    {"{IMG: 2.5}Half to even", 3, "Half to even", "", 2, 0},
    {"{IMG:x}No number", 3, "No number", "", 0, 0},
    // No closing brace: the prefix stays part of the caption.
    {"{IMG:2 Open", 3, "{IMG:2 Open", "", 0, 0},
    // Modifiers, tried in the order Ctrl, Shift, Alt.
    {"Close Alt+F4", 0, "Close", "Alt+F4", 0, 0},
    {"Save As Shift+Ctrl+S", 0, "Save As Shift+", "Ctrl+S", 0, 0},
    {"Copy ctrl+c", 0, "Copy", "ctrl+c", 0, 0},
    // Function keys: no blank needed before them.
    {"Open PDF1", 0, "Open PD", "F1", 0, 0},
    {"Refresh F5", 0, "Refresh", "F5", 0, 0},
    {"Key f12", 0, "Key", "f12", 0, 0},
    // Named keys need their blank.
    {"Model", 0, "Model", "", 0, 0},
    {"Go to the End", 0, "Go to the", "End", 0, 0},
    {"Remove Del", 0, "Remove", "Del", 0, 0},
    {"Next page PgDn", 0, "Next page", "PgDn", 0, 0},
    // Nothing applies: the caption unchanged, blanks kept.
    {" Datewise [From(Date)  & To(Date)]", 0, " Datewise [From(Date)  & To(Date)]", "", 0, 0},
};

TEST(CaptionLanguage, SplitsPicturesAndShortcuts) {
    for (const SplitCase& c : kSplits) {
        SCOPED_TRACE(c.text);
        const ItemCaption parsed = ParseItemCaption(QString::fromUtf8(c.text), c.pictures);
        EXPECT_EQ(parsed.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(parsed.shortcut, QString::fromUtf8(c.shortcut));
        EXPECT_EQ(parsed.picture, c.picture);
        EXPECT_EQ(parsed.imageMode, c.imageMode);
    }
}

struct ItemCase {
    const char* text;
    bool isSeparator;
    ItemKind kind;
    const char* caption; // as stored and drawn
    const char* measured;
    int hotKeyPos;
    int status;
    int icon;
};

const ItemCase kItems[] = {
    {"Log out\tF2", false, ItemKind::Ordinary, "Log out F2", "Log out", 8, 0, 0},
    {"Exit", false, ItemKind::Ordinary, "Exit", "Exit", 0, 0, 0},
    {"Compact && Repair Database", false, ItemKind::Ordinary, "Compact && Repair Database",
     "Compact && Repair Database", 0, 0, 0},
    {"{IMG:2|N}Print\tCtrl+P", false, ItemKind::Ordinary, "Print Ctrl+P", "Print", 6, 8, 2},
    {"{IMG:2|Y}Print", false, ItemKind::Ordinary, "Print", "Print", 0, 4, 2},
    // Separators: empty, a Windows-style separator, a title after a dash.
    {"", true, ItemKind::Separator, "", "", 0, 2, 0},
    {"", false, ItemKind::Separator, "", "", 0, 2, 0},
    {"Shift+Del", false, ItemKind::Separator, "Shift+Del", "", 1, 2, 0},
    {"-Reports", false, ItemKind::TitledSeparator, "Reports", "Reports  ", 0, 2, 0},
    {"-Reports\tF9", false, ItemKind::TitledSeparator, "Reports  F9", "Reports  F9", 0, 2, 0},
    {"-", false, ItemKind::TitledSeparator, "", "  ", 0, 2, 0},
    {"{IMG:2}-Line", false, ItemKind::TitledSeparator, "Line", "Line  ", 0, 2, 0},
    // The side-bar item: no caption of its own, never drawn.
    {"{SIDEBAR:TEXT|CAPTION:Sys Task|Font:Arial|BOLD|Fsize:10|Fcolor:16777215|Bcolor:255|"
     "Gradient}",
     false, ItemKind::SideBar, "", "", 0, 16, 0},
    {"{sidebar:TEXT}", false, ItemKind::SideBar, "", "", 0, 16, 0},
};

TEST(CaptionLanguage, ItemsTakeTheirKindCaptionAndStatus) {
    for (const ItemCase& c : kItems) {
        SCOPED_TRACE(c.text);
        const ItemText item = ReadItemText(QString::fromUtf8(c.text), c.isSeparator, 2);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(item.measured, QString::fromUtf8(c.measured));
        EXPECT_EQ(item.hotKeyPos, c.hotKeyPos);
        EXPECT_EQ(item.status, c.status);
        EXPECT_EQ(item.icon, c.icon);
    }
}

TEST(CaptionLanguage, SideBarCaptionsInAnyCase) {
    EXPECT_TRUE(IsSideBarCaption(QStringLiteral("{SIDEBAR:TEXT}")));
    EXPECT_TRUE(IsSideBarCaption(QStringLiteral("{SideBar:pic}")));
    EXPECT_FALSE(IsSideBarCaption(QStringLiteral(" {SIDEBAR:TEXT}")));
    EXPECT_FALSE(IsSideBarCaption(QStringLiteral("Sys Task")));
}

} // namespace
} // namespace qm
