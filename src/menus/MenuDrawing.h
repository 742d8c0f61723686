#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

namespace qm {

struct ItemRecord;
struct PanelRecord;
struct SideBar;

// The system colours the menus are drawn in, from one palette.
struct MenuColors {
    QColor menu;
    QColor menuText;
    QColor highlight;
    QColor highlightText;
    QColor buttonShadow;
    QColor grayText;
    QColor buttonHighlight;
    QColor light3d;
    QColor buttonFace;

    static MenuColors fromPalette(const QPalette& palette);
    bool operator==(const MenuColors&) const = default;
};

// Drawing on pixels as the menus' layout counts them: a rectangle's right and
// bottom edges lie outside it, and a line leaves out its end point.
namespace menu_draw {

// A filled rectangle with its one-pixel outline in one colour.
void rectangle(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour);
// Left and top sides in one colour, right and bottom in the other; sunken puts
// the shadow on the left and top, `visible` off draws it all in the menu colour.
void frame3D(QPainter& painter, int left, int top, int right, int bottom, bool visible, bool sunken,
             const MenuColors& colors);
// The 14-pixel tick, its box's corner at (x + 6, top + 6).
void checkMark(QPainter& painter, int top, const QColor& colour, int x);
// A caption at (x, y) and its shortcut `shortcutOffset` further right; an "&"
// underlines the next letter; the painter keeps the font and colour.  Centred: the text is centred
// between `leftOffset` and the rectangle's right edge, and the rectangle comes back holding its
// left and right edges.
QRect itemText(QPainter& painter, const QFont& font, int x, int y, QRect rect, const QString& text,
               const QString& shortcut, int shortcutOffset, const QColor& colour, bool centre,
               int leftOffset);
// Rows that darken downward from `colour`; the last row keeps the button face.
void gradient(QPainter& painter, const QColor& colour, int width, int height,
              const QColor& buttonFace);
// A picture at `target`'s place and size: an opaque one as it is, a keyed one
// without its top-left pixel's colour, a disabled one embossed.
void picture(QPainter& painter, const QPixmap& picture, const QRect& target, bool disabled,
             int mode, const MenuColors& colors);

} // namespace menu_draw

// Where an item's parts start, from its popup's panel.
struct ItemColumns {
    int itemLeft = 0; // right of the side bar
    int textLeft = 0;

    static ItemColumns of(const PanelRecord& panel);
};

struct ItemState {
    bool selected = false;
    bool disabled = false;
    bool checked = false;
};

// The fonts the items are drawn in.
struct MenuFontPair {
    QFont menu;  // the application's menu font
    QFont title; // titled separators: "Tahoma", 150 twips
};

// Paints a popup's side bar into an image of the strip's size.
QImage PaintSideBarStrip(const SideBar& bar, int height, const MenuColors& colors);

// Paints one item in `item` (the item's rectangle, its left edge at the
// popup's inner left edge).
void PaintMenuItem(QPainter& painter, const QRect& item, const ItemRecord& record,
                   const PanelRecord& panel, ItemState state, const MenuColors& colors,
                   const MenuFontPair& fonts, const QPixmap& picture);

} // namespace qm
