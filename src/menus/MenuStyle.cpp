/*
 * Sizes and paints the menu items, panel and empty area of popups that the shared registry knows.
 * Every other element, and every popup without records, goes to the base style. Records and panel
 * sizes are filled in by OwnerDrawnMenus::prepare when a popup is about to show, and this style
 * only reads them. The exception is the side-bar strip, which it paints lazily into the panel
 * record and keeps until prepare clears it. Every item takes its width from the registry, so all
 * rows of a popup share one width.
 */
#include "menus/MenuStyle.h"

#include "menus/OwnerDrawnMenus.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace qm {

MenuStyle::MenuStyle(OwnerDrawnMenus& menus) : m_menus(menus) {}

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    switch (metric) {
    case PM_MenuPanelWidth:
        // Zero margins put the first item right inside the one-pixel frame, which is why prepare
        // sets the popup's width to the registry's item width plus twice the frame.
        return OwnerDrawnMenus::kFrameWidth;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            MenuRegistry& registry = m_menus.registry();
            // Items are matched by their shown text here; with no record the base style sizes the
            // entry.
            if (const ItemRecord* record = registry.itemShownAs(widget, item->text))
                return {registry.itemWidth(widget), record->itemHeight};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    // drawItem returns false when the popup or the entry has no record, and the base style then
    // draws it.
    if (element == CE_MenuItem && drawItem(option, painter, widget))
        return;
    // The background and side bar are painted with the popup's panel.
    if (element == CE_MenuEmptyArea && m_menus.registry().panel(widget))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    PanelRecord* panel = element == PE_PanelMenu ? m_menus.registry().panel(widget) : nullptr;
    if (!panel) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const MenuColors& colors = m_menus.colors();
    painter->fillRect(option->rect, colors.menu);
    if (panel->sideBar.width > 0) {
        // A null strip means prepare found a change; it is rebuilt here at the panel's full height
        // and reused by later paints.
        if (panel->strip.isNull())
            panel->strip = PaintSideBarStrip(panel->sideBar, panel->panelHeight, colors);
        painter->drawImage(QPoint(OwnerDrawnMenus::kFrameWidth, OwnerDrawnMenus::kFrameWidth),
                           panel->strip);
    }
}

bool MenuStyle::drawItem(const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!menu || !item)
        return false;
    MenuRegistry& registry = m_menus.registry();
    const PanelRecord* panel = registry.panel(menu);
    // The action is found at the centre of the item's rectangle, so the record is matched by
    // action rather than by text.
    QAction* action = menu->actionAt(item->rect.center());
    const ItemRecord* record = action ? registry.item(menu, action) : nullptr;
    if (!panel || !record)
        return false;

    const MenuColors& colors = m_menus.colors();
    ItemState state;
    state.selected = item->state & State_Selected;
    state.disabled = !(item->state & State_Enabled);
    state.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const QRect rect(item->rect.left(), item->rect.top(), registry.itemWidth(menu),
                     item->rect.height());
    PaintMenuItem(*painter, rect, *record, *panel, state, colors, m_menus.fonts(),
                  registry.picture(record->icon));

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The arrow sits in the margin past the shortcut column.
        QStyleOption arrow = *option;
        // With an item width W, the arrow box starts at W minus kItemMargin and is four pixels
        // narrower than that margin.
        arrow.rect = QRect(rect.left() + rect.width() - MenuRegistry::kItemMargin, rect.top(),
                           MenuRegistry::kItemMargin - 4, rect.height());
        const QColor colour = state.disabled   ? colors.grayText
                              : state.selected ? colors.highlightText
                                               : colors.menuText;
        // Setting all three roles gives the arrow the item's text colour whichever of them the
        // base style reads.
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            arrow.palette.setColor(role, colour);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    return true;
}

} // namespace qm
