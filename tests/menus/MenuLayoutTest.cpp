#include "UiTestUtil.h"
#include "app/MainWindow.h"
#include "core/CommandTable.h"
#include "core/SharedValues.h"
#include "menus/OwnerDrawnMenus.h"
#include "menus/SideBarLanguage.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace qm {

namespace {

// Smallest readable type, in points at 96 pixels an inch.
constexpr double kReadablePoints = 6.5;

double pointsOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : font.pointSizeF();
}

// Every popup the user can open from the menu bar, with the captions that lead to it.
void collect(QMenu* menu, const QString& path, QList<std::pair<QString, QMenu*>>& out) {
    out.append({path, menu});
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->isVisible())
            collect(action->menu(), path + QStringLiteral(" > ") + action->text(), out);
    }
}

// Runs of columns holding a pixel of `colour` in rows [top, bottom): the
// separate marks drawn in it, left to right.
QList<std::pair<int, int>> inkRuns(const QImage& image, int top, int bottom, int left, int right,
                                   const QColor& colour) {
    QList<std::pair<int, int>> runs;
    for (int x = left; x < right; ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y)
            ink = image.pixelColor(x, y) == colour;
        if (!ink)
            continue;
        if (!runs.isEmpty() && runs.last().second == x)
            runs.last().second = x + 1;
        else
            runs.append({x, x + 1});
    }
    return runs;
}

// The main window with two windows open, so that the System menu lists them
// and checks the active one; the installed fonts and colours.
class MenuLayoutTest : public ::testing::Test {
protected:
    MenuLayoutTest()
        : window(
              [](WindowRegistry& registry) {
                  for (const char* name : {"Exp", "VeFee"}) {
                      registry.add(QString::fromLatin1(name), WindowKind::Work, [name] {
                          auto* form = new QWidget;
                          form->setWindowTitle(QStringLiteral("Window of %1").arg(name));
                          return form;
                      });
                  }
              },
              [](MainCommands&) {}) {
        Shared() = SharedValues{};
        window.resize(1024, 768);
        window.show();
        window.openWindow(QStringLiteral("Exp"));
        window.openWindow(QStringLiteral("VeFee"));
        for (QAction* action : window.menuBar()->actions()) {
            if (action->menu() && action->isVisible())
                collect(action->menu(), action->text(), popups);
        }
    }
    ~MenuLayoutTest() override { Shared() = SharedValues{}; }

    MenuRegistry& registry() { return OwnerDrawnMenus::of(window.menuBar())->registry(); }

    QImage open(QMenu* menu) {
        menu->popup(QPoint(10, 10));
        test::settle();
        QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        menu->hide();
        return image;
    }

    MainWindow window;
    QList<std::pair<QString, QMenu*>> popups;
};

TEST_F(MenuLayoutTest, NoSideBarTitleIsCutOrTooSmallToRead) {
    int bars = 0;
    for (const auto& [path, menu] : popups) {
        SCOPED_TRACE(path.toStdString());
        bool asksForOne = false;
        for (const QAction* action : menu->actions())
            asksForOne = asksForOne || CommandTable::isSideBarCaption(action->text());
        const QImage image = open(menu);
        const PanelRecord* panel = registry().panel(menu);
        ASSERT_NE(panel, nullptr);
        const SideBar& bar = panel->sideBar;
        // Every popup that asks for a side bar shows one, but the one whose
        // entries are too short for its title even at 4 points.
        EXPECT_EQ(bar.width > 0,
                  asksForOne && path != QStringLiteral("Modify > Students Accounts"));
        if (bar.width == 0)
            continue;
        ++bars;
        EXPECT_GE(pointsOf(bar.font), kReadablePoints) << bar.title.toStdString();
        // The title, measured as drawn, runs within the popup's inner height and across the bar.
        const QSize title = QFontMetrics(bar.font).size(Qt::TextSingleLine, bar.title);
        const int inner = image.height() - 2 * OwnerDrawnMenus::kFrameWidth;
        EXPECT_LE(title.width(), inner) << bar.title.toStdString();
        EXPECT_LE(title.width(), panel->panelHeight) << bar.title.toStdString();
        EXPECT_LE(title.height(), bar.width) << bar.title.toStdString();
        // The painted strip covers the whole inner height, and no letter of
        // the white title touches its ends.
        EXPECT_EQ(panel->panelHeight, inner);
        const int frame = OwnerDrawnMenus::kFrameWidth;
        // The strip's last row is the button face, not the title.
        const QColor face = MenuColors::fromPalette(QGuiApplication::palette()).buttonFace;
        auto titleInkInRow = [&](int y) {
            int ink = 0;
            for (int x = frame; x < frame + bar.width; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                ink += pixel.green() > 160 && pixel != face ? 1 : 0;
            }
            return ink;
        };
        int titleRows = 0;
        for (int y = frame; y < frame + inner; ++y)
            titleRows += titleInkInRow(y) > 0 ? 1 : 0;
        EXPECT_GE(titleRows, title.width() / 2) << bar.title.toStdString();
        for (int y : {frame, frame + 1, frame + inner - 2, frame + inner - 1})
            EXPECT_EQ(titleInkInRow(y), 0) << bar.title.toStdString() << " row " << y;
    }
    EXPECT_GE(bars, 15);
}

TEST_F(MenuLayoutTest, NoCaptionIsCutOrTooSmallToRead) {
    const OwnerDrawnMenus& menus = *OwnerDrawnMenus::of(window.menuBar());
    for (const auto& [path, menu] : popups) {
        SCOPED_TRACE(path.toStdString());
        open(menu);
        const PanelRecord& panel = *registry().panel(menu);
        const ItemColumns columns = ItemColumns::of(panel);
        for (QAction* action : menu->actions()) {
            const ItemRecord* item = registry().item(menu, action);
            if (!action->isVisible() || !item || item->itemHeight == 0)
                continue;
            SCOPED_TRACE(item->caption.toStdString());
            // A separator with a caption is a titled one.
            const bool titled = action->isSeparator() || action->text().startsWith(u'-');
            const QFont& font = titled ? menus.fonts().title : menus.fonts().menu;
            EXPECT_GE(QFontInfo(font).pointSizeF(), kReadablePoints);
            const QRect shown = menu->actionGeometry(action);
            EXPECT_GE(shown.height(), item->itemHeight);
            if (titled)
                continue;
            EXPECT_GE(item->itemHeight, QFontMetrics(font).height());
            // The caption ends before the shortcut column, the shortcut inside the item.
            EXPECT_LE(item->captionWidth, panel.hotKeyEdge);
            EXPECT_LE(columns.textLeft + panel.hotKeyEdge + item->shortcutWidth, shown.width());
        }
    }
}

TEST_F(MenuLayoutTest, TheWindowListsCheckMarkStandsClearOfItsText) {
    QMenu* system = window.menuAction({QStringLiteral("System")})->menu();
    const QImage image = open(system);
    const MenuColors colors = MenuColors::fromPalette(QGuiApplication::palette());
    int checked = 0;
    for (QAction* action : system->actions()) {
        if (!action->isCheckable() || !action->isVisible())
            continue;
        SCOPED_TRACE(action->text().toStdString());
        const QRect row = system->actionGeometry(action);
        const QList<std::pair<int, int>> runs =
            inkRuns(image, row.top(), row.bottom() + 1, row.left(),
                    std::min(row.right(), image.width()), colors.menuText);
        ASSERT_GE(runs.size(), 2);
        if (!action->isChecked())
            continue;
        ++checked;
        // The tick is a mark of its own, its box's width or less, with a clear
        // column between it and the caption's first letter.
        const PanelRecord& panel = *registry().panel(system);
        const ItemColumns columns = ItemColumns::of(panel);
        const int frame = OwnerDrawnMenus::kFrameWidth;
        EXPECT_LE(runs[0].second - runs[0].first, 8);
        EXPECT_LT(runs[0].second, frame + columns.textLeft);
        EXPECT_GE(runs[1].first, runs[0].second + 1);
        EXPECT_GE(runs[1].first, frame + columns.textLeft);
    }
    EXPECT_EQ(checked, 1);
}

} // namespace
} // namespace qm
