/*
 * Checks the menu drawing helpers pixel by pixel. Each test paints onto an RGB32 canvas filled
 * with the pinned menu colour, then compares exact pixel colours, or sets of coordinates of one
 * colour, with expected values. The colours come from PinnedLook and the font is a fixed 12-pixel
 * DejaVu Sans, so results do not follow the system theme or font. The later tests build an item
 * through ReadItemText and paint it with PaintMenuItem into a 120 by 20 cell. That checks ticks,
 * pictures, highlight bands and titled separators as a whole.
 */
#include "menus/MenuDrawing.h"

#include "PinnedLook.h"
#include "UiTestUtil.h"
#include "menus/CaptionLanguage.h"
#include "menus/MenuRegistry.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace qm {

namespace {

using test::PinnedLook;

MenuColors pinnedColors() {
    // Copies the pinned colours into the nine fields these tests compare against, so every
    // expected pixel can be named by its colour.
    MenuColors colors;
    colors.menu = PinnedLook::kMenu;
    colors.menuText = PinnedLook::kMenuText;
    colors.highlight = PinnedLook::kHighlight;
    colors.highlightText = PinnedLook::kHighlightText;
    colors.buttonShadow = PinnedLook::kShadow;
    colors.grayText = PinnedLook::kGrayText;
    colors.buttonHighlight = PinnedLook::kButtonHighlight;
    colors.light3d = PinnedLook::kLight3d;
    colors.buttonFace = PinnedLook::kButtonFace;
    return colors;
}

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The background is the menu colour, so any pixel that differs from it was drawn by the code
    // under test.
    image.fill(PinnedLook::kMenu);
    return image;
}

// The pixels of one colour, as points.
QSet<std::pair<int, int>> pixelsOf(const QImage& image, const QColor& colour) {
    QSet<std::pair<int, int>> pixels;
    // The comparison is exact QColor equality, so shades near the colour from antialiasing are not
    // counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                pixels.insert({x, y});
    return pixels;
}

// Both ends are inclusive: column(2, 11, 30) holds 20 points.
QSet<std::pair<int, int>> column(int x, int from, int to) {
    QSet<std::pair<int, int>> pixels;
    for (int y = from; y <= to; ++y)
        pixels.insert({x, y});
    return pixels;
}

QSet<std::pair<int, int>> row(int y, int from, int to) {
    QSet<std::pair<int, int>> pixels;
    for (int x = from; x <= to; ++x)
        pixels.insert({x, y});
    return pixels;
}

TEST(MenuDrawing, FramesLightTheirSidesInTwoColours) {
    const MenuColors colors = pinnedColors();
    // The frame covers x 2 to 21 and y 10 to 30. The top and left sides form one set and the right
    // and bottom the other; the top-right and bottom-left corners each belong to one set only.
    const auto shadowSides = column(2, 11, 30) + row(10, 2, 20);
    const auto lightSides = column(21, 10, 29) + row(30, 3, 21);
    for (const bool sunken : {true, false}) {
        SCOPED_TRACE(sunken);
        QImage image = canvas(40, 40);
        QPainter painter(&image);
        menu_draw::frame3D(painter, 0, 10, 23, 30, true, sunken, colors);
        painter.end();
        // Sunken puts the shadow on the top and left and the highlight on the right and bottom;
        // raised swaps the two sets.
        EXPECT_EQ(pixelsOf(image, colors.buttonShadow), sunken ? shadowSides : lightSides);
        EXPECT_EQ(pixelsOf(image, colors.buttonHighlight), sunken ? lightSides : shadowSides);
    }
    // Not visible: drawn in the menu colour, which erases a frame drawn before.
    QImage image = canvas(40, 40);
    QPainter painter(&image);
    menu_draw::frame3D(painter, 0, 10, 23, 30, true, false, colors);
    menu_draw::frame3D(painter, 0, 10, 23, 30, false, false, colors);
    painter.end();
    // After the invisible redraw all 1600 pixels are back in the menu colour.
    EXPECT_EQ(pixelsOf(image, colors.menu).size(), 40 * 40);
}

TEST(MenuDrawing, TheTickHasFourteenPixels) {
    QImage image = canvas(30, 30);
    QPainter painter(&image);
    menu_draw::checkMark(painter, 4, Qt::black, 3);
    painter.end();
    const int x0 = 9;
    const int y0 = 10;
    // A short stroke runs down and right from (x0+1, y0+4) to (x0+4, y0+6), then a longer one runs
    // up and right to (x0+7, y0+1): fourteen pixels, one pixel wide.
    const QSet<std::pair<int, int>> tick = {
        {x0 + 1, y0 + 4}, {x0 + 2, y0 + 4}, {x0 + 2, y0 + 5}, {x0 + 3, y0 + 5}, {x0 + 3, y0 + 6},
        {x0 + 4, y0 + 6}, {x0 + 4, y0 + 5}, {x0 + 4, y0 + 4}, {x0 + 5, y0 + 4}, {x0 + 5, y0 + 3},
        {x0 + 5, y0 + 2}, {x0 + 6, y0 + 2}, {x0 + 6, y0 + 1}, {x0 + 7, y0 + 1}};
    EXPECT_EQ(pixelsOf(image, Qt::black), tick);
}

TEST(MenuDrawing, GradientDarkensDownToTheButtonFace) {
    const MenuColors colors = pinnedColors();
    QImage image = canvas(4, 300);
    QPainter painter(&image);
    menu_draw::gradient(painter, QColor(255, 0, 0), 4, 300, colors.buttonFace);
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    int firstBlack = -1;
    for (int y = 1; y < 299; ++y) {
        // Red never increases down the column; the pure black rows must start in the lower half,
        // before the last row.
        ASSERT_LE(image.pixelColor(2, y).red(), image.pixelColor(2, y - 1).red());
        if (firstBlack < 0 && image.pixelColor(2, y) == QColor(0, 0, 0))
            firstBlack = y;
    }
    EXPECT_GT(firstBlack, 150);
    EXPECT_LT(firstBlack, 299);
    // The last row is always the button face.
    EXPECT_EQ(image.pixelColor(3, 299), colors.buttonFace);

    QImage thin = canvas(4, 1);
    QPainter onThin(&thin);
    menu_draw::gradient(onThin, QColor(255, 0, 0), 4, 1, colors.buttonFace);
    onThin.end();
    // With a height of 1 the single row is the last row, so all 4 pixels are button face rather
    // than red.
    EXPECT_EQ(pixelsOf(thin, colors.buttonFace).size(), 4);
}

TEST(MenuDrawing, StripsAreSolidWithoutTheGradient) {
    SideBar bar;
    bar.width = 32;
    bar.back = QColor(0, 128, 0);
    const QImage solid = PaintSideBarStrip(bar, 120, pinnedColors());
    ASSERT_EQ(solid.size(), QSize(32, 120));
    // Without the gradient flag the whole 32 by 120 strip is the back colour.
    EXPECT_EQ(pixelsOf(solid, bar.back).size(), 32 * 120);
    bar.gradient = true;
    const QImage shaded = PaintSideBarStrip(bar, 120, pinnedColors());
    EXPECT_EQ(shaded.pixelColor(0, 0), bar.back);
    EXPECT_LT(shaded.pixelColor(0, 100).green(), 128);
    EXPECT_EQ(shaded.pixelColor(31, 119), PinnedLook::kButtonFace);
    // The strip's shading is the gradient's, row for row.
    for (int height : {1, 2, 120, 301}) {
        SCOPED_TRACE(height);
        QImage painted(32, height, QImage::Format_RGB32);
        QPainter painter(&painted);
        menu_draw::gradient(painter, bar.back, 32, height, PinnedLook::kButtonFace);
        painter.end();
        // The shaded strip must equal the gradient pixel for pixel, from one row to more than 300
        // rows.
        EXPECT_EQ(PaintSideBarStrip(bar, height, pinnedColors()), painted);
    }
}

QFont pinnedFont() {
    // A fixed family and pixel size keep the metrics, baselines and ink positions reproducible.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QImage text(const QString& caption, const QString& shortcut = {}, int offset = 0) {
    QImage image = canvas(200, 24);
    QPainter painter(&image);
    // The text starts at x 10 and y 3, with no centring and a zero offset.
    menu_draw::itemText(painter, pinnedFont(), 10, 3, image.rect(), caption, shortcut, offset,
                        Qt::black, false, 0);
    return image;
}

TEST(MenuDrawing, AmpersandsUnderlineTheNextLetter) {
    const QImage marked = text(QStringLiteral("&File"));
    const QImage plain = text(QStringLiteral("File"));
    // Ink below the baseline under the "F": its underline, which the plain text lacks.
    const QFontMetrics metrics(pinnedFont());
    // The baseline lies the ascent below the top at y 3. Ink is counted from there down, only
    // across the advance of the F.
    const int baseline = 3 + metrics.ascent();
    auto inkBelow = [&](const QImage& image) {
        int ink = 0;
        for (int y = baseline; y < image.height(); ++y)
            for (int x = 10; x < 10 + metrics.horizontalAdvance(QLatin1Char('F')); ++x)
                ink += image.pixelColor(x, y) != PinnedLook::kMenu ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkBelow(marked), 0);
    EXPECT_EQ(inkBelow(plain), 0);

    QImage reference = canvas(200, 24);
    QPainter painter(&reference);
    painter.setFont(pinnedFont());
    painter.setPen(Qt::black);
    // QPainter draws an ampersand literally without the mnemonic flag. So the reference shows
    // "A&B" with no underline, and the doubled ampersand must give the same image.
    painter.drawText(QRect(10, 3, 190, 21), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("A&B"));
    painter.end();
    EXPECT_EQ(text(QStringLiteral("A&&B")), reference);
}

TEST(MenuDrawing, ShortcutsStartAtTheirOffset) {
    // The offset 100 is added to the left edge 10. The shortcut's leading blank starts at 110, so
    // its F starts one blank later, within 2 pixels for where the glyph's ink begins.
    const QImage image = text(QStringLiteral("Log out "), QStringLiteral(" F2"), 100);
    int firstInkPastCaption = -1;
    for (int x = 80; x < 200 && firstInkPastCaption < 0; ++x)
        for (int y = 0; y < 24; ++y)
            if (image.pixelColor(x, y) != PinnedLook::kMenu) {
                firstInkPastCaption = x;
                break;
            }
    const int blank = QFontMetrics(pinnedFont()).horizontalAdvance(QLatin1Char(' '));
    EXPECT_GE(firstInkPastCaption, 110 + blank);
    EXPECT_LE(firstInkPastCaption, 110 + blank + 2);
}

TEST(MenuDrawing, CentredTextWiderThanItsSpaceStartsBeforeTheOffset) {
    QImage image = canvas(60, 24);
    QPainter painter(&image);
    const QString wide = QStringLiteral("A rather long title");
    const QRect edges = menu_draw::itemText(painter, pinnedFont(), 0, 3, image.rect(), wide, {}, 0,
                                            Qt::black, true, 20);
    const int width = QFontMetrics(pinnedFont()).horizontalAdvance(wide);
    // The title is centred in the 40 pixels after the offset 20. A text wider than 40 makes the
    // subtraction negative, so the left edge falls before 20. For a width of 100, the left edge is
    // 20 + (-60) / 2 = -10.
    EXPECT_EQ(edges.left(), 20 + (60 - 20 - width) / 2);
    EXPECT_LT(edges.left(), 20);
    EXPECT_EQ(edges.left() + edges.width(), width + edges.left());
}

QPixmap keyedPicture() {
    // The magenta ground is the key colour. Blue sits at (1, 1) and white at (3, 3), which land at
    // (3, 3) and (5, 5) when drawn from (2, 2).
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    image.setPixelColor(1, 1, Qt::blue);
    image.setPixelColor(3, 3, Qt::white);
    return QPixmap::fromImage(image);
}

TEST(MenuDrawing, PicturesKeyedOpaqueAndEmbossed) {
    const MenuColors colors = pinnedColors();
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        QImage image = canvas(8, 8);
        QPainter painter(&image);
        menu_draw::picture(painter, keyedPicture(), QRect(2, 2, 4, 4), false, mode, colors);
        painter.end();
        EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::blue));
        // Modes 0 and 1 drop the magenta key so the menu shows through; mode 2 draws it as it is.
        EXPECT_EQ(image.pixelColor(2, 2), mode == 2 ? QColor(Qt::magenta) : colors.menu);
    }
    // Disabled: white parts leave the menu untouched, dark parts are engraved.
    QImage image = canvas(8, 8);
    QPainter painter(&image);
    menu_draw::picture(painter, keyedPicture(), QRect(2, 2, 4, 4), true, 1, colors);
    painter.end();
    // Disabled in mode 1: white and magenta leave the menu colour, while the blue pixel is drawn
    // in neither blue nor the menu colour.
    EXPECT_EQ(image.pixelColor(5, 5), colors.menu);
    EXPECT_EQ(image.pixelColor(2, 2), colors.menu);
    EXPECT_NE(image.pixelColor(3, 3), colors.menu);
    EXPECT_NE(image.pixelColor(3, 3), QColor(Qt::blue));
}

struct DrawnItem {
    QImage image;
    PanelRecord panel;
};

// One item of a popup without side bar, 120 pixels wide and 20 high.
DrawnItem drawItem(const QString& text, ItemState state, int icon = 0) {
    ItemRecord record;
    const ItemText read = ReadItemText(text, false, 2);
    record.caption = read.caption;
    record.hotKeyPos = read.hotKeyPos;
    record.status = read.status;
    record.icon = icon;
    record.itemHeight = 20;
    DrawnItem drawn{canvas(120, 20), {}};
    // The icon column is 23 pixels wide when a picture is shown and 5 without one; the hot key
    // column starts at 60.
    drawn.panel.iconColumnWidth = icon ? 23 : 5;
    drawn.panel.hotKeyEdge = 60;
    // Blue, keyed by its magenta corner.
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    blue.setPixelColor(0, 0, Qt::magenta);
    const QPixmap picture = QPixmap::fromImage(blue);
    QPainter painter(&drawn.image);
    PaintMenuItem(painter, QRect(0, 0, 120, 20), record, drawn.panel, state, pinnedColors(),
                  {pinnedFont(), pinnedFont()}, picture);
    return drawn;
}

TEST(MenuDrawing, CheckedItemsShowATickOrTheirPictureInABox) {
    // The state fields are selected, disabled and checked, in that order, as the disabled case
    // below reads them.
    const DrawnItem ticked = drawItem(QStringLiteral("Exp"), {false, false, true});
    // The tick reaches from x = 7 into the text column.
    EXPECT_EQ(ticked.image.pixelColor(7, 10), PinnedLook::kMenuText);
    EXPECT_EQ(ticked.image.pixelColor(13, 7), PinnedLook::kMenuText);
    // Around the tick, the pixel at (2, 1) takes the light 3D colour.
    EXPECT_EQ(ticked.image.pixelColor(2, 1), PinnedLook::kLight3d);

    const DrawnItem greyed = drawItem(QStringLiteral("Exp"), {true, true, true});
    EXPECT_EQ(greyed.image.pixelColor(7, 10), PinnedLook::kGrayText);
    EXPECT_EQ(greyed.image.pixelColor(2, 1), PinnedLook::kMenu);
    // Disabled: never highlighted even when reported selected.
    EXPECT_TRUE(pixelsOf(greyed.image, PinnedLook::kHighlight).isEmpty());

    const DrawnItem pictured = drawItem(QStringLiteral("Exp"), {false, false, true}, 1);
    // (12, 10) is 8 pixels into the 16-pixel picture placed from (4, 2). With a picture, the tick
    // is not drawn.
    EXPECT_EQ(pictured.image.pixelColor(4 + 8, 2 + 8), QColor(Qt::blue));
    EXPECT_NE(pictured.image.pixelColor(7, 10), PinnedLook::kMenuText);
}

TEST(MenuDrawing, TitledSeparatorsCentreTheirTitleBetweenTwoLines) {
    const DrawnItem titled = drawItem(QStringLiteral("-Reports"), {});
    const DrawnItem checked = drawItem(QStringLiteral("-Reports"), {false, false, true});
    // The title's ink above the lines.
    int left = 120;
    int right = 0;
    // Only rows 3 to 9, above the lines, are scanned, so the extent found is the title's ink
    // alone.
    for (int y = 3; y < 10; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (titled.image.pixelColor(x, y) != PinnedLook::kMenu) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_LT(left, right);
    // The middle of the ink lies within 2 pixels of x 60, the centre of the 120-pixel cell.
    EXPECT_LE(std::abs((left + right) / 2 - 60), 2);
    EXPECT_FALSE(pixelsOf(titled.image, PinnedLook::kHighlight).isEmpty());
    // A line on each side at mid-height: highlight over shadow.
    EXPECT_EQ(titled.image.pixelColor(6, 10), PinnedLook::kButtonHighlight);
    EXPECT_EQ(titled.image.pixelColor(7, 11), PinnedLook::kShadow);
    EXPECT_EQ(titled.image.pixelColor(112, 10), PinnedLook::kButtonHighlight);
    EXPECT_EQ(titled.image.pixelColor(114, 11), PinnedLook::kShadow);
    EXPECT_EQ(titled.image.pixelColor(6, 9), PinnedLook::kMenu);
    // Checked: the title alone.
    EXPECT_EQ(checked.image.pixelColor(6, 10), PinnedLook::kMenu);
    // Checked drops the lines but draws the title with the same pixels.
    EXPECT_EQ(pixelsOf(checked.image, PinnedLook::kHighlight),
              pixelsOf(titled.image, PinnedLook::kHighlight));
}

TEST(MenuDrawing, SelectedPictureItemsKeepTheirPictureColumn) {
    const DrawnItem drawn = drawItem(QStringLiteral("Open\tCtrl+O"), {true, false, false}, 1);
    // Highlight from TextLeft - 2 = 26; a raised frame round the picture.
    EXPECT_EQ(drawn.image.pixelColor(25, 10), PinnedLook::kMenu);
    // The highlight band starts at x 26 and reaches the cell's right and bottom edges, leaving the
    // picture column alone.
    EXPECT_EQ(drawn.image.pixelColor(26, 10), PinnedLook::kHighlight);
    EXPECT_EQ(drawn.image.pixelColor(119, 19), PinnedLook::kHighlight);
    // The raised frame round the picture is light at x 2 and shadowed at x 21, inside the 23-pixel
    // icon column; the picture stays blue at its centre.
    EXPECT_EQ(drawn.image.pixelColor(2, 10), PinnedLook::kButtonHighlight);
    EXPECT_EQ(drawn.image.pixelColor(21, 10), PinnedLook::kShadow);
    EXPECT_EQ(drawn.image.pixelColor(4 + 8, 2 + 8), QColor(Qt::blue));
}

} // namespace
} // namespace qm
