#pragma once

#include "menus/MenuDrawing.h"
#include "menus/MenuRegistry.h"

#include <QList>
#include <QObject>
#include <QPixmap>

class QMenu;
class QMenuBar;

namespace qm {

class MenuStyle;

// Draws every popup of a menu bar itself: side bars, the shortcut column,
// titled separators and pictures, read from the entries' texts.  Each popup is
// prepared when it is about to show; what the entries do is left untouched.
class OwnerDrawnMenus : public QObject {
    Q_OBJECT
public:
    // The popup's frame, one pixel on every side.
    static constexpr int kFrameWidth = 1;

    OwnerDrawnMenus(QMenuBar* bar, const QList<QPixmap>& pictures);
    ~OwnerDrawnMenus() override;

    // The component attached to `bar`, or null.
    static OwnerDrawnMenus* of(const QMenuBar* bar);

    MenuRegistry& registry() { return m_registry; }
    // Reads, measures and stores the popup's entries and its side bar.
    void prepare(QMenu* popup);

    // The colours and fonts of the latest preparation.
    const MenuColors& colors() const { return m_colors; }
    const MenuFontPair& fonts() const { return m_fonts; }

private:
    void hook(QMenu* popup);
    // The side bars' title fonts, loaded ahead of the first opening.
    void loadSideBarFonts();
    // Takes up the application's present palette and menu font.
    void readLook();
    void measure(ItemRecord& item, const QString& text, bool isSeparator,
                 const MenuFontPair& fonts) const;

    QMenuBar* m_bar;
    MenuRegistry m_registry;
    MenuStyle* m_style;
    MenuColors m_colors;
    MenuFontPair m_fonts;
};

// Attaches the component to a menu bar once; a second call changes nothing.
// `pictures` are the ones "{IMG:n}" captions name, from 1.
void AttachOwnerDrawnMenus(QMenuBar* bar, const QList<QPixmap>& pictures = {});

} // namespace qm
