/*
 * Tests the side-bar language in two layers. ParseSideBar turns a caption into a SideBarRequest:
 * its kind, width, title, font, colours and, for picture bars, a control name or handle.
 * BuildSideBar takes a caption, the popup's height, the menu colour and an optional owner widget,
 * and produces the SideBar that gets drawn. It shrinks or drops a title that doesn't fit, resolves
 * colours and fits a picture taken from a named label. The FitSideBarPicture and SideBarFontPixels
 * helpers are checked on their own with worked numbers.
 */
#include "UiTestUtil.h"
#include "core/CommandTable.h"
#include "menus/SideBarBuilder.h"
#include "menus/SideBarLanguage.h"
#include "ui/Fonts.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <gtest/gtest.h>

namespace qm {

namespace {

using Kind = SideBarRequest::Kind;
using Back = SideBarRequest::Back;

// The menu colour handed to BuildSideBar. It is what a bar gets when it asks for the menu colour
// or for a picture corner without a picture.
const QColor kMenu(212, 208, 200);

SideBarRequest parse(const char* caption) {
    return ParseSideBar(QString::fromUtf8(caption));
}

TEST(SideBarLanguage, TheMainWindowsSideBar) {
    const SideBarRequest request =
        ParseSideBar(CommandTable::sideBarCaption(QStringLiteral("Sys Task")));
    EXPECT_EQ(request.kind, Kind::Text);
    EXPECT_EQ(request.width, 32);
    EXPECT_EQ(request.title, QStringLiteral("Sys Task"));
    // Font names are stored upper-cased, while the bare default further down keeps "Arial". The
    // colours 255 and 16777215 become red and white in the builder test below.
    EXPECT_EQ(request.face, QStringLiteral("ARIAL"));
    EXPECT_TRUE(request.bold);
    EXPECT_FALSE(request.italic);
    EXPECT_EQ(request.pointSize, 10);
    EXPECT_EQ(request.back, Back::Value);
    EXPECT_EQ(request.backColor, 255u);
    EXPECT_EQ(request.foreColor, 16777215u);
    EXPECT_TRUE(request.gradient);
}

TEST(SideBarLanguage, DefaultsAndLimits) {
    const SideBarRequest bare = parse("{SIDEBAR:TEXT}");
    EXPECT_EQ(bare.kind, Kind::Text);
    EXPECT_EQ(bare.width, 32);
    EXPECT_EQ(bare.title, QString());
    EXPECT_EQ(bare.face, QStringLiteral("Arial"));
    EXPECT_EQ(bare.pointSize, 12);
    EXPECT_EQ(bare.back, Back::Menu);
    EXPECT_EQ(bare.foreColor, 0u);
    EXPECT_FALSE(bare.gradient);

    // Sizes below 4, zero or non-numeric fall back to 12, and sizes above 24 are held at 24. Key
    // words are read in any case.
    const std::pair<const char*, int> sizes[] = {
        {"{SIDEBAR:TEXT|FSIZE:3}", 12}, {"{SIDEBAR:TEXT|FSIZE:big}", 12},
        {"{SIDEBAR:TEXT|FSIZE:4}", 4},  {"{SIDEBAR:TEXT|fsize:25}", 24},
        {"{SIDEBAR:TEXT|FSIZE:0}", 12},
    };
    for (const auto& [caption, points] : sizes) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(parse(caption).pointSize, points);
    }
    EXPECT_EQ(parse("{SIDEBAR:TEXT|FCOLOR:-5}").foreColor, 0u);
    // When a key repeats, its first value wins.
    EXPECT_EQ(parse("{SIDEBAR:TEXT|WIDTH:20|WIDTH:40}").width, 20);
    const SideBarRequest styled =
        parse("{SIDEBAR:TEXT|ITALIC|Bold|Underline|Font:times|CAPTION:Mixed Case");
    EXPECT_TRUE(styled.bold);
    EXPECT_TRUE(styled.italic);
    EXPECT_TRUE(styled.underline);
    EXPECT_EQ(styled.face, QStringLiteral("TIMES"));
    EXPECT_EQ(styled.title, QStringLiteral("Mixed Case"));
}

TEST(SideBarLanguage, BackgroundChoices) {
    // "none" and -1 choose the menu colour, while "Back", "BACKGROUND" and -2 choose the picture's
    // corner. Other text is taken as a number, so a word yields the value 0.
    const std::tuple<const char*, Back, quint32> cases[] = {
        {"{SIDEBAR:TEXT|BCOLOR:none}", Back::Menu, 0},
        {"{SIDEBAR:TEXT|BCOLOR:Back}", Back::PictureCorner, 0},
        {"{SIDEBAR:TEXT|BCOLOR:BACKGROUND}", Back::PictureCorner, 0},
        {"{SIDEBAR:TEXT|BCOLOR:65280}", Back::Value, 65280},
        {"{SIDEBAR:TEXT|BCOLOR:-1}", Back::Menu, quint32(-1)},
        {"{SIDEBAR:TEXT|BCOLOR:-2}", Back::PictureCorner, quint32(-2)},
        {"{SIDEBAR:TEXT|BCOLOR:red}", Back::Value, 0},
    };
    for (const auto& [caption, back, colour] : cases) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(parse(caption).back, back);
        if (back == Back::Value) {
            EXPECT_EQ(parse(caption).backColor, colour);
        }
    }
}

TEST(SideBarLanguage, KindsOfSideBar) {
    // A number after the colon makes a handle, with surrounding spaces ignored.
    EXPECT_EQ(parse("{SIDEBAR:0}").kind, Kind::Handle);
    EXPECT_EQ(parse("{SIDEBAR: 12 |WIDTH:40}").handle, 12);
    // The kind word is case-sensitive: in small letters it names a control.
    const SideBarRequest small = parse("{SIDEBAR:text|CAPTION:X}");
    EXPECT_EQ(small.kind, Kind::Control);
    EXPECT_EQ(small.control, QStringLiteral("text"));
    EXPECT_FALSE(small.index.has_value());
    // A name followed by a number in brackets picks one element of a control array.
    const SideBarRequest indexed = parse("{SIDEBAR:picSide(2)|WIDTH:40}");
    EXPECT_EQ(indexed.kind, Kind::Control);
    EXPECT_EQ(indexed.control, QStringLiteral("picSide"));
    EXPECT_EQ(indexed.index, 2);
    EXPECT_EQ(indexed.width, 40);
}

TEST(SideBarLanguage, PicturesAreFittedAndCentred) {
    // The picture is scaled down, keeping its shape, until it fits the bar's width and the popup's
    // height, then centred. For example, 64x100 becomes 32x50 at y (150 - 50) / 2 = 50, and 20x20
    // stays that size at (6, 65). 32x300 becomes 16x150 at x 8.
    EXPECT_EQ(FitSideBarPicture(64, 100, 32, 150), (FittedPicture{32, 50, 0, 50}));
    EXPECT_EQ(FitSideBarPicture(20, 20, 32, 150), (FittedPicture{20, 20, 6, 65}));
    EXPECT_EQ(FitSideBarPicture(32, 300, 32, 150), (FittedPicture{16, 150, 8, 0}));
    EXPECT_EQ(FitSideBarPicture(16, 16, 32, 16), (FittedPicture{16, 16, 8, 0}));
}

TEST(SideBarLanguage, FontPixelsFromPoints) {
    // The pixel size is about four thirds of the point size: 10 gives 13 and 4 gives 5.
    EXPECT_EQ(SideBarFontPixels(10), 13);
    EXPECT_EQ(SideBarFontPixels(12), 16);
    EXPECT_EQ(SideBarFontPixels(4), 5);
    EXPECT_EQ(SideBarFontPixels(24), 32);
}

TEST(SideBarBuilder, TheMainWindowsTitleBar) {
    const SideBar bar =
        BuildSideBar(CommandTable::sideBarCaption(QStringLiteral("Sys Task")), 300, kMenu, nullptr);
    EXPECT_EQ(bar.width, 32);
    EXPECT_EQ(bar.title, QStringLiteral("Sys Task"));
    EXPECT_EQ(bar.font.pixelSize(), 13);
    EXPECT_TRUE(bar.font.bold());
    EXPECT_EQ(bar.font.family(), substituteFamily(QStringLiteral("Arial")));
    EXPECT_EQ(bar.fore, QColor(255, 255, 255));
    EXPECT_EQ(bar.back, QColor(255, 0, 0));
    EXPECT_TRUE(bar.gradient);
    EXPECT_GT(bar.titleWidth, 0);
    EXPECT_LE(bar.titleHeight, 32);
}

TEST(SideBarBuilder, TitlesShrinkToFitOrAreDropped) {
    const QString caption = QStringLiteral("{SIDEBAR:TEXT|CAPTION:Monthwise Dues Reports}");
    // At 400 pixels the 12-point title keeps 16 pixels. One pixel less than its width forces a
    // smaller font, and 20 pixels leaves no size that fits, so the bar is dropped. A width of 0
    // also drops it.
    const SideBar full = BuildSideBar(caption, 400, kMenu, nullptr);
    EXPECT_EQ(full.font.pixelSize(), 16);
    const SideBar smaller = BuildSideBar(caption, full.titleWidth - 1, kMenu, nullptr);
    ASSERT_GT(smaller.width, 0);
    EXPECT_LT(smaller.font.pixelSize(), 16);
    EXPECT_LE(smaller.titleWidth, full.titleWidth - 1);
    EXPECT_EQ(BuildSideBar(caption, 20, kMenu, nullptr).width, 0);
    EXPECT_EQ(
        BuildSideBar(QStringLiteral("{SIDEBAR:TEXT|CAPTION:A|WIDTH:0}"), 400, kMenu, nullptr).width,
        0);
    // An empty title fits any popup, on the menu colour.
    const SideBar bare = BuildSideBar(QStringLiteral("{SIDEBAR:TEXT}"), 5, kMenu, nullptr);
    EXPECT_EQ(bare.width, 32);
    EXPECT_EQ(bare.back, kMenu);
    EXPECT_EQ(bare.font.pixelSize(), 16);
}

TEST(SideBarBuilder, BackgroundColours) {
    // A number's low byte is red, so 65280 is green and 16711680 is blue. "BACK" and -2 have no
    // picture here, so they fall back to the menu colour.
    const std::pair<const char*, QColor> cases[] = {
        {"{SIDEBAR:TEXT|BCOLOR:65280}", QColor(0, 255, 0)},
        {"{SIDEBAR:TEXT|BCOLOR:16711680}", QColor(0, 0, 255)},
        {"{SIDEBAR:TEXT|BCOLOR:BACK}", kMenu},
        {"{SIDEBAR:TEXT|BCOLOR:-2}", kMenu},
        {"{SIDEBAR:TEXT|BCOLOR:none}", kMenu},
        {"{SIDEBAR:TEXT}", kMenu},
    };
    for (const auto& [caption, colour] : cases) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(BuildSideBar(QString::fromUtf8(caption), 100, kMenu, nullptr).back, colour);
    }
}

QPixmap filled(QSize size, const QColor& colour) {
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// The index property marks a label as one element of a control array.
QLabel* pictureLabel(QWidget* parent, const char* name, QSize size, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setPixmap(filled(size, colour));
    return label;
}

TEST(SideBarBuilder, PictureSideBarsFromControls) {
    QWidget owner;
    pictureLabel(&owner, "picSide", QSize(64, 100), Qt::blue);
    pictureLabel(&owner, "picArray", QSize(10, 10), Qt::green)->setProperty("index", 1);
    pictureLabel(&owner, "picArray", QSize(20, 20), Qt::yellow)->setProperty("index", 2);

    // The 64x100 picture fits as 32x50 centred in 150. "BCOLOR:BACK" takes its corner pixel,
    // giving blue.
    const SideBar bar =
        BuildSideBar(QStringLiteral("{SIDEBAR:picSide|BCOLOR:BACK}"), 150, kMenu, &owner);
    EXPECT_EQ(bar.width, 32);
    EXPECT_EQ(bar.pictureRect, QRect(0, 50, 32, 50));
    EXPECT_EQ(bar.back, QColor(Qt::blue));
    EXPECT_TRUE(bar.title.isEmpty());

    const SideBar second =
        BuildSideBar(QStringLiteral("{SIDEBAR:picArray(2)}"), 150, kMenu, &owner);
    EXPECT_EQ(second.pictureRect, QRect(6, 65, 20, 20));
    EXPECT_EQ(second.back, kMenu);

    // Each is dropped: a missing control, a missing index, width 0, both handles and the
    // lower-case name that matches no control.
    const char* dropped[] = {
        "{SIDEBAR:picMissing}", "{SIDEBAR:picArray(3)}", "{SIDEBAR:picSide|WIDTH:0}",
        "{SIDEBAR:0}",          "{SIDEBAR:1234}",        "{SIDEBAR:text|CAPTION:Sys Task}"};
    for (const char* caption : dropped) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(BuildSideBar(QString::fromUtf8(caption), 150, kMenu, &owner).width, 0);
    }
}

TEST(SideBarBuilder, AFramesPictureComesFromItsActiveChildWindow) {
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    pictureLabel(&frame, "picSide", QSize(8, 8), Qt::red);
    auto* child = new QWidget;
    pictureLabel(child, "picSide", QSize(8, 8), Qt::green)->setProperty("index", 2);
    QMdiSubWindow* sub = area->addSubWindow(child);
    frame.show();
    sub->show();
    area->setActiveSubWindow(sub);
    ASSERT_EQ(area->activeSubWindow(), sub);
    const SideBar bar =
        BuildSideBar(QStringLiteral("{SIDEBAR:picSide(2)|BCOLOR:-2}"), 150, kMenu, &frame);
    EXPECT_EQ(bar.back, QColor(Qt::green));
}

} // namespace
} // namespace qm
