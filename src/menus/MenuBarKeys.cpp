#include "menus/MenuBarKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace qm {

namespace {

// The application's look for the bar, with the keyboard navigation some
// desktop styles leave out.
class AltNavigationStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Some styles mark a menu only while it is open: the one the keys are on
    // is drawn so too, or the bar would not show where the keys are.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem shown = *item;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// F10 opens the bar's first menu on its first entry, as on the desktop's
// own programs; from there the keys are the bar's, as after Alt.
void openFirstMenu(QMenuBar* bar) {
    const QList<QAction*> menus = bar->actions();
    const auto first = std::find_if(menus.begin(), menus.end(), [](const QAction* action) {
        return action->isVisible() && action->isEnabled() && action->menu();
    });
    if (first == menus.end())
        return;
    bar->setActiveAction(*first);
    QMenu* popup = (*first)->menu();
    for (QAction* entry : popup->actions()) {
        if (entry->isVisible() && !entry->isSeparator() && entry->isEnabled()) {
            popup->setActiveAction(entry);
            return;
        }
    }
}

} // namespace

void FollowMenuBarKeys(QMenuBar* bar) {
    if (!bar || bar->findChild<AltNavigationStyle*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* style = new AltNavigationStyle;
    style->setParent(bar);
    bar->setStyle(style);
    if (QWidget* window = bar->parentWidget()) {
        auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
        f10->setContext(Qt::WindowShortcut);
        // Once the key's own handling is over.
        QObject::connect(f10, &QShortcut::activated, bar, [bar] {
            QMetaObject::invokeMethod(
                bar, [bar] { openFirstMenu(bar); }, Qt::QueuedConnection);
        });
    }
}

} // namespace qm
