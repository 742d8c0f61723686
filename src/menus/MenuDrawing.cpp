/*
 * Paints owner-drawn menu items and popup side bars in colours taken from one palette.
 * PaintMenuItem takes an item's stored record, its panel's columns from ItemColumns::of and the
 * item's state. From these it draws either a separator, plain or titled, or a caption row with its
 * highlight, shortcut, check box and picture. All of this goes through menu_draw helpers that
 * count a rectangle's right and bottom edges as outside it. PaintSideBarStrip renders a side bar
 * into a standalone image the caller can keep.
 */
#include "menus/MenuDrawing.h"

#include "menus/CaptionLanguage.h"
#include "menus/MenuRegistry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qm {

namespace {

// TextShowMnemonic turns "&" into an underline of the next letter; TextDontClip lets text run past
// its rectangle.
constexpr int kTextFlags =
    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip;

// A horizontal or vertical line from `from` up to, not including, `to`.
void line(QPainter& painter, QPoint from, QPoint to, const QColor& colour) {
    // A zero-length line paints nothing. Anything not horizontal is drawn as vertical at from.x().
    if (from == to)
        return;
    if (from.y() == to.y()) {
        // The start is included and the end left out whichever way the line runs: from x 5 to x 2
        // gives first 3 and last 5.
        const int first = from.x() < to.x() ? from.x() : to.x() + 1;
        const int last = from.x() < to.x() ? to.x() - 1 : from.x();
        painter.fillRect(QRect(first, from.y(), last - first + 1, 1), colour);
    } else {
        const int first = from.y() < to.y() ? from.y() : to.y() + 1;
        const int last = from.y() < to.y() ? to.y() - 1 : from.y();
        painter.fillRect(QRect(from.x(), first, 1, last - first + 1), colour);
    }
}

// A rectangle outlined in one colour and filled with another.
void rectangle(QPainter& painter, int left, int top, int right, int bottom, const QColor& outline,
               const QColor& fill) {
    // Anything under one pixel either way is skipped. Boxes 1 or 2 pixels thick get only the
    // outline colour, with no room for a fill.
    if (right - left < 1 || bottom - top < 1)
        return;
    painter.fillRect(QRect(left, top, right - left, bottom - top), outline);
    if (right - left > 2 && bottom - top > 2)
        painter.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), fill);
}

int channel(int value) {
    return std::clamp(value, 0, 255);
}

// The gradient's colour of each row: darker downward from `colour`, the
// last row the button face.
std::vector<QRgb> gradientRows(const QColor& colour, int height, const QColor& buttonFace) {
    // Height 0 or less gives an empty list, and height 1 gives just the button-face row.
    std::vector<QRgb> rows(size_t(std::max(height, 0)));
    int red = colour.red();
    int green = colour.green();
    int blue = colour.blue();
    // The darkening accumulates because the channels carry over between rows. For height 4, f is
    // 0, 1 and 2 (nearbyint rounds 0.5 to even), so rows 0 to 2 are the colour minus 0, 1 and 3,
    // and row 3 is the button face.
    for (int i = 1; i < height; ++i) {
        const int f = int(std::nearbyint(2.0 / height * i));
        red = channel(red - f);
        green = channel(green - f);
        blue = channel(blue - f);
        rows[size_t(i - 1)] = qRgb(red, green, blue);
    }
    if (height > 0)
        rows[size_t(height - 1)] = buttonFace.rgb();
    return rows;
}

// Keeps the destination's bits where the source's are set, the brush's where not.
QRgb emboss(QRgb destination, QRgb source, QRgb brush) {
    // The blend works bit by bit with alpha forced opaque: a white source keeps the destination, a
    // black one gives the brush.
    return ((destination & source) | (brush & ~source)) | 0xFF000000u;
}

} // namespace

// Only grayText comes from the Disabled group; the rest are Active. Dark serves as the shadow and
// Light as the highlight.
MenuColors MenuColors::fromPalette(const QPalette& palette) {
    MenuColors colors;
    colors.menu = palette.color(QPalette::Active, QPalette::Window);
    colors.menuText = palette.color(QPalette::Active, QPalette::WindowText);
    colors.highlight = palette.color(QPalette::Active, QPalette::Highlight);
    colors.highlightText = palette.color(QPalette::Active, QPalette::HighlightedText);
    colors.buttonShadow = palette.color(QPalette::Active, QPalette::Dark);
    colors.grayText = palette.color(QPalette::Disabled, QPalette::WindowText);
    colors.buttonHighlight = palette.color(QPalette::Active, QPalette::Light);
    colors.light3d = palette.color(QPalette::Active, QPalette::Midlight);
    colors.buttonFace = palette.color(QPalette::Active, QPalette::Button);
    return colors;
}

namespace menu_draw {

// With outline and fill in one colour this is a solid fill of [left, right) by [top, bottom).
void rectangle(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour) {
    qm::rectangle(painter, left, top, right, bottom, colour, colour);
}

// With `visible` off, all four sides take the menu colour, which erases a frame drawn earlier.
void frame3D(QPainter& painter, int left, int top, int right, int bottom, bool visible, bool sunken,
             const MenuColors& colors) {
    QColor first = colors.menu;
    QColor second = colors.menu;
    if (visible) {
        first = sunken ? colors.buttonShadow : colors.buttonHighlight;
        second = sunken ? colors.buttonHighlight : colors.buttonShadow;
    }
    // The sides sit 2 pixels in from left and right. Each line leaves out its end point and begins
    // where the last one ended, so every corner is painted once.
    line(painter, {left + 2, bottom}, {left + 2, top}, first);
    line(painter, {left + 2, top}, {right - 2, top}, first);
    line(painter, {right - 2, top}, {right - 2, bottom}, second);
    line(painter, {right - 2, bottom}, {left + 2, bottom}, second);
}

void checkMark(QPainter& painter, int top, const QColor& colour, int x) {
    const int x0 = x + 6;
    const int y0 = top + 6;
    // Each step moves along one axis only, as line() needs; the final point itself is never
    // painted.
    const QPoint points[] = {{x0 + 1, y0 + 4}, {x0 + 2, y0 + 4}, {x0 + 2, y0 + 5}, {x0 + 3, y0 + 5},
                             {x0 + 3, y0 + 6}, {x0 + 4, y0 + 6}, {x0 + 4, y0 + 4}, {x0 + 5, y0 + 4},
                             {x0 + 5, y0 + 2}, {x0 + 6, y0 + 2}, {x0 + 6, y0 + 1}, {x0 + 7, y0 + 1},
                             {x0 + 7, y0}};
    for (size_t i = 1; i < std::size(points); ++i)
        line(painter, points[i - 1], points[i], colour);
}

QRect itemText(QPainter& painter, const QFont& font, int x, int y, QRect rect, const QString& text,
               const QString& shortcut, int shortcutOffset, const QColor& colour, bool centre,
               int leftOffset) {
    const int right = rect.left() + rect.width();
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetrics metrics = painter.fontMetrics();
    int left = x + leftOffset;
    int textRight = right;
    // With rect left 0 and width 200, leftOffset 20 and a text 60 wide, left is 20 + (200 - 20 -
    // 60) / 2 = 80 and textRight is 140, centred on 110.
    if (centre) {
        const int calcRight = rect.left() + metrics.size(kTextFlags, text).width();
        left = leftOffset + (right - leftOffset - calcRight) / 2;
        textRight = calcRight + left;
    }
    const int lineHeight = metrics.height();
    // The box is kept at least one pixel wide; with TextDontClip the text can still run past it.
    painter.drawText(QRect(left, y, std::max(textRight - left, 1), lineHeight), kTextFlags, text);
    if (!shortcut.isEmpty()) {
        // The shortcut sits `shortcutOffset` right of the caption's start: for an uncentred row
        // with leftOffset 0, at x + shortcutOffset.
        const int at = left + shortcutOffset - leftOffset;
        painter.drawText(QRect(at, y, std::max(right - at, 1), lineHeight), kTextFlags, shortcut);
    }
    // The returned rectangle spans the item's full height, not just the text line.
    return QRect(left, rect.top(), textRight - left, rect.height());
}

void gradient(QPainter& painter, const QColor& colour, int width, int height,
              const QColor& buttonFace) {
    const std::vector<QRgb> rows = gradientRows(colour, height, buttonFace);
    // Rows start at the painter's origin, so the caller places the gradient by translating.
    for (int y = 0; y < height; ++y)
        painter.fillRect(QRect(0, y, width, 1), QColor(rows[size_t(y)]));
}

void picture(QPainter& painter, const QPixmap& picture, const QRect& target, bool disabled,
             int mode, const MenuColors& colors) {
    if (picture.isNull() || target.isEmpty())
        return;
    // Scaled to the target without keeping the aspect ratio, and converted to ARGB32 so the pixels
    // can be edited as QRgb through scanLine.
    QImage image = picture.toImage()
                       .scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    // A picture with its own transparency keeps it; others are keyed unless opaque.
    const bool keyed = !picture.hasAlphaChannel() && mode != 2;
    if (keyed) {
        // Alpha is forced on both sides so that only RGB is compared; every matching pixel becomes
        // fully transparent.
        const QRgb key = image.pixel(0, 0) | 0xFF000000u;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((row[x] | 0xFF000000u) == key)
                    row[x] = 0;
            }
        }
    }
    if (!disabled) {
        painter.drawImage(target.topLeft(), image);
        return;
    }
    // On a white ground, transparent pixels turn white, which emboss() treats as "keep what is
    // there".
    QImage scratch(image.size(), QImage::Format_ARGB32);
    scratch.fill(Qt::white);
    {
        QPainter onScratch(&scratch);
        onScratch.drawImage(0, 0, image);
    }
    // Highlight one pixel down and right, then shadow in place, over the menu colour.
    QImage embossed(image.width() + 1, image.height() + 1, QImage::Format_ARGB32);
    embossed.fill(colors.menu);
    const std::pair<QPoint, QColor> passes[] = {{{1, 1}, colors.buttonHighlight},
                                                {{0, 0}, colors.buttonShadow}};
    // Dark pixels take the highlight one pixel down and right, then the shadow in place over it;
    // lighter pixels keep part of the colour underneath bit by bit.
    for (const auto& [offset, brush] : passes) {
        for (int y = 0; y < scratch.height(); ++y) {
            for (int x = 0; x < scratch.width(); ++x) {
                const QPoint at = offset + QPoint(x, y);
                embossed.setPixel(at, emboss(embossed.pixel(at), scratch.pixel(x, y), brush.rgb()));
            }
        }
    }
    painter.drawImage(target.topLeft(), embossed);
}

} // namespace menu_draw

ItemColumns ItemColumns::of(const PanelRecord& panel) {
    ItemColumns columns;
    // With a side bar 20 wide and an icon column of 23, itemLeft is 23 and textLeft is 28 + 23 =
    // 51.
    const int iconColumn = panel.iconColumnWidth ? panel.iconColumnWidth + 5 : 0;
    columns.itemLeft = panel.sideBar.width ? panel.sideBar.width + 3 : 0;
    columns.textLeft = iconColumn + columns.itemLeft;
    return columns;
}

QImage PaintSideBarStrip(const SideBar& bar, int height, const MenuColors& colors) {
    // No width or no height gives a null image.
    if (bar.width <= 0 || height <= 0)
        return {};
    QImage strip(bar.width, height, QImage::Format_RGB32);
    // Only a title bar is ever a gradient; a picture bar is filled with its back colour under the
    // picture.
    if (bar.gradient && !bar.isPicture()) {
        // Row by row straight into the picture: a first opening paints it.
        const std::vector<QRgb> rows = gradientRows(bar.back, height, colors.buttonFace);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
            std::fill(line, line + bar.width, rows[size_t(y)]);
        }
    } else {
        strip.fill(bar.back);
    }
    QPainter painter(&strip);
    // A picture bar gets no title.
    if (bar.isPicture()) {
        painter.drawPixmap(bar.pictureRect, bar.picture);
        return strip;
    }
    // The title's box is centred across the strip, and its baseline end is at `top`. With width
    // 20, titleHeight 14, height 200 and titleWidth 80, left is 3 and the text fills rows 60 to
    // 140.
    const int left = (bar.width - bar.titleHeight) / 2;
    const int top = bar.titleWidth + (height - bar.titleWidth) / 2;
    painter.translate(left, top);
    // Turned a quarter to the left: the title reads from bottom to top.
    painter.rotate(-90);
    painter.setFont(bar.font);
    painter.setPen(bar.fore);
    painter.drawText(QRect(0, 0, std::max(bar.titleWidth, 1), std::max(bar.titleHeight, 1)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     bar.title);
    return strip;
}

void PaintMenuItem(QPainter& painter, const QRect& item, const ItemRecord& record,
                   const PanelRecord& panel, ItemState state, const MenuColors& colors,
                   const MenuFontPair& fonts, const QPixmap& picture) {
    // The side-bar carrier takes up no row of its own.
    if (record.status & item_status::kSideBar)
        return;
    const ItemColumns columns = ItemColumns::of(panel);
    const int itemLeft = columns.itemLeft;
    const int textLeft = columns.textLeft;
    const int top = item.top();
    const int bottom = item.top() + item.height();
    // The painter is shifted to the item's left edge below, so the row runs from 0 to
    // item.width().
    const int right = item.width();
    const bool separator = record.status & item_status::kSeparator;
    const bool disabled = state.disabled;
    // Only enabled, non-separator items show a selection.
    const bool selected = state.selected && !disabled && !separator;
    const QColor itemColour = selected ? colors.highlight : colors.menu;
    // Disabled text is first drawn in highlightText and then overdrawn in grayText one pixel up
    // and left, giving an etched look.
    const QColor textColour =
        selected ? colors.highlightText
                 : (disabled || separator ? colors.highlightText : colors.menuText);
    const QColor checkColour = disabled ? colors.menu : colors.light3d;
    const QRect local(0, top, right, item.height());

    painter.save();
    painter.translate(item.left(), 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (separator) {
        // A title is centred between itemLeft and the right edge, with an etched line on each side
        // 4 pixels clear of it; a checked separator draws no line.
        if (!record.caption.isEmpty()) {
            const QRect edges =
                menu_draw::itemText(painter, fonts.title, 0, top + 3, local, record.caption, {}, 0,
                                    colors.highlight, true, itemLeft);
            if (!state.checked) {
                const int mid = top + (bottom - top) / 2;
                const int titleRight = edges.left() + edges.width();
                menu_draw::frame3D(painter, itemLeft + 4, mid, edges.left() - 4, mid + 1, true,
                                   false, colors);
                menu_draw::frame3D(painter, titleRight + 4, mid, right - 4, mid + 1, true, false,
                                   colors);
            }
        } else if (!state.checked) {
            menu_draw::frame3D(painter, itemLeft, top + 2, right - 4 + itemLeft, bottom - 2, true,
                               false, colors);
        }
        painter.restore();
        return;
    }

    const bool hasPicture = record.icon > 0;
    // With a picture, the highlight starts at textLeft - 2, leaving the icon column in the menu
    // colour.
    menu_draw::rectangle(painter, hasPicture ? textLeft - 2 : itemLeft, top, right, bottom,
                         itemColour);
    QString text = record.caption;
    QString shortcut;
    // With "Open Ctrl+O" and position 5, text is "Open " and shortcut " Ctrl+O": the blank ends up
    // in both parts.
    if (record.hotKeyPos > 0) {
        // The caption ends at the stored position; the shortcut keeps its leading blank.
        shortcut = record.caption.mid(record.hotKeyPos - 1);
        text = record.caption.left(record.hotKeyPos);
    }
    // The caption goes at textLeft and the shortcut at textLeft + hotKeyEdge, 3 pixels below the
    // item's top.
    menu_draw::itemText(painter, fonts.menu, textLeft, top + 3, local, text, shortcut,
                        panel.hotKeyEdge, textColour, false, 0);
    if (disabled) {
        menu_draw::itemText(painter, fonts.menu, textLeft - 1, top + 2, local, text, shortcut,
                            panel.hotKeyEdge, colors.grayText, false, 0);
    }
    if (state.checked) {
        // The box spans itemLeft to textLeft - 5. frame3D's 2-pixel inset brings the sunken
        // frame's sides to those same edges.
        rectangle(painter, itemLeft, top, textLeft - 5, bottom - 1, itemColour, checkColour);
        menu_draw::frame3D(painter, itemLeft - 2, top, textLeft - 3, bottom - 2, true, true,
                           colors);
        // A picture stands in for the tick inside the sunken box.
        if (!hasPicture)
            menu_draw::checkMark(painter, top, disabled ? colors.grayText : colors.menuText,
                                 itemLeft);
    }
    if (hasPicture) {
        // When both bits are set, keyed wins.
        const int mode = (record.status & item_status::kKeyedPicture)    ? 1
                         : (record.status & item_status::kOpaquePicture) ? 2
                                                                         : 0;
        // A 16 by 16 picture, centred vertically, 4 pixels right of itemLeft.
        menu_draw::picture(painter, picture,
                           QRect(itemLeft + 4, top + (item.height() - 16) / 2, 16, 16), disabled,
                           mode, colors);
        // The raised frame is visible only while selected; otherwise it is drawn in the menu
        // colour, clearing one left from before.
        if (!disabled && !state.checked)
            menu_draw::frame3D(painter, itemLeft, top, textLeft - 5, bottom - 1, state.selected,
                               false, colors);
    }
    painter.restore();
}

} // namespace qm
