/*
 * Attaches to a menu bar as its direct child, gives every popup and submenu one shared MenuStyle,
 * and prepares each popup on its aboutToShow signal. Preparing rereads the palette and menu font.
 * It measures a visible entry's text into a registry record only when the entry is new or its text
 * changed. It then sums heights and widest columns into the popup's panel record, builds or keeps
 * the side bar, clears the cached strip when it could look different, and fixes the popup's width
 * and bottom margin. Side-bar title fonts are loaded once, from a zero-delay timer after
 * construction.
 */
#include "menus/OwnerDrawnMenus.h"

#include "core/Log.h"
#include "menus/CaptionLanguage.h"
#include "menus/MenuStyle.h"
#include "menus/SideBarBuilder.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace qm {

namespace {

// Mnemonic markers are measured as drawn, so an ampersand before a letter adds no width.
constexpr int kMeasureFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;

// Titled separators: "Tahoma" at 150 twips.
constexpr int kTitleFontTwips = 150;

// The text an entry shows, with its shortcut after a Tab.
QString EntryText(const QAction* action) {
    QString text = action->text();
    // A shortcut is appended only when the text has no Tab of its own, so a shortcut written in
    // the caption wins over the action's key sequence.
    if (!text.contains(QLatin1Char('\t')) && !action->shortcut().isEmpty())
        text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
    return text;
}

} // namespace

OwnerDrawnMenus::OwnerDrawnMenus(QMenuBar* bar, const QList<QPixmap>& pictures)
    : QObject(bar), m_bar(bar), m_style(new MenuStyle(*this)) {
    // The style is a child of this component, so it is deleted with it; the popups only point at
    // it.
    m_style->setParent(this);
    m_registry.setPictures(pictures);
    readLook();
    for (QAction* action : bar->actions()) {
        if (QMenu* popup = action->menu())
            hook(popup);
    }
    // Once the window is up and the program idle.
    QTimer::singleShot(0, this, &OwnerDrawnMenus::loadSideBarFonts);
}

void OwnerDrawnMenus::loadSideBarFonts() {
    // Only top-level popups are scanned, and only the first side-bar caption of each is loaded.
    for (QAction* action : m_bar->actions()) {
        const QMenu* popup = action->menu();
        if (!popup)
            continue;
        for (const QAction* entry : popup->actions()) {
            if (IsSideBarCaption(entry->text())) {
                LoadSideBarFont(entry->text());
                break;
            }
        }
    }
}

OwnerDrawnMenus::~OwnerDrawnMenus() = default;

OwnerDrawnMenus* OwnerDrawnMenus::of(const QMenuBar* bar) {
    // The constructor makes the bar the parent, so a direct-child search finds the component; a
    // null bar gives null.
    return bar ? bar->findChild<OwnerDrawnMenus*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void OwnerDrawnMenus::readLook() {
    m_colors = MenuColors::fromPalette(QGuiApplication::palette());
    m_fonts.menu = QApplication::font("QMenu");
    m_fonts.title = m_fonts.menu;
    m_fonts.title.setFamilies({substituteFamily(QStringLiteral("Tahoma"))});
    m_fonts.title.setPixelSize(kTitleFontTwips / kTwipsPerPixel);
}

void OwnerDrawnMenus::hook(QMenu* popup) {
    // prepare calls hook on submenus at every showing; this check keeps aboutToShow from being
    // connected twice and ends the recursion at popups already hooked.
    if (popup->style() == m_style)
        return;
    popup->setStyle(m_style);
    connect(popup, &QMenu::aboutToShow, this, [this, popup] {
        // Qt does not support exceptions leaving a slot, so they are caught and logged here.
        try {
            prepare(popup);
        } catch (const std::exception& error) {
            // The popup then keeps the look of its last preparation.
            Log::write(QStringLiteral("A menu could not be prepared: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
    });
    for (QAction* action : popup->actions()) {
        if (QMenu* sub = action->menu())
            hook(sub);
    }
}

void OwnerDrawnMenus::measure(ItemRecord& item, const QString& text, bool isSeparator,
                              const MenuFontPair& fonts) const {
    const ItemText read = ReadItemText(text, isSeparator, m_registry.totalIcons());
    item.originalCaption = text;
    item.status = read.status;
    item.caption = read.caption;
    item.icon = read.icon;
    item.hotKeyPos = read.hotKeyPos;
    // Sizes are reset first, so a side-bar entry keeps zero height and widths and adds nothing to
    // the sums in prepare.
    item.itemHeight = 0;
    item.captionWidth = 0;
    item.shortcutWidth = 0;
    if (read.kind == ItemKind::SideBar)
        return;
    const QFontMetrics menuMetrics(fonts.menu);
    const QFontMetrics metrics(read.kind == ItemKind::TitledSeparator ? fonts.title : fonts.menu);
    const int lineHeight = metrics.height();
    item.captionWidth = metrics.size(kMeasureFlags, read.measured).width();
    switch (read.kind) {
    case ItemKind::Ordinary:
        // For example, a 13-pixel line gives 19, and an 8-pixel line is raised to 10 and gives 16;
        // plain separators are 5.
        item.itemHeight = std::max(lineHeight, 10) + 6;
        break;
    case ItemKind::TitledSeparator:
        item.itemHeight = lineHeight + 6;
        break;
    default:
        item.itemHeight = 5;
        break;
    }
    // In the font the shortcut is drawn in.
    if (!read.shortcut.isEmpty())
        item.shortcutWidth = menuMetrics.size(kMeasureFlags, read.shortcut).width();
}

void OwnerDrawnMenus::prepare(QMenu* popup) {
    // Kept so that a palette change, read just below, is noticed and clears the strip.
    const MenuColors previous = m_colors;
    readLook();
    const MenuFontPair& fonts = m_fonts;
    int height = 0;
    int widestCaption = 0;
    int widestShortcut = 0;
    bool anyPicture = false;
    bool anyCheck = false;
    bool anyItem = false;
    bool changed = false;
    bool rebuild = false;
    QString sideBarText;
    for (QAction* action : popup->actions()) {
        const QString text = EntryText(action);
        const bool sideBarItem = IsSideBarCaption(text);
        // The side-bar entry is hidden: it takes no room of its own.
        if (!action->isVisible() && !sideBarItem)
            continue;
        if (QMenu* sub = action->menu())
            hook(sub);
        const auto [item, created] = m_registry.makeItem(popup, action);
        anyItem = true;
        if (sideBarItem)
            sideBarText = text;
        // The side-bar text is set before this test. The side-bar entry, and any entry after it
        // that is new or changed, therefore asks for a rebuild; entries above it reach a rebuild
        // only through the height test below.
        if (created || text != item->originalCaption) {
            changed = true;
            if (!sideBarText.isEmpty())
                rebuild = true;
            measure(*item, text, action->isSeparator(), fonts);
        }
        height += item->itemHeight;
        widestCaption = std::max(widestCaption, item->captionWidth);
        widestShortcut = std::max(widestShortcut, item->shortcutWidth);
        anyPicture = anyPicture || item->icon != 0;
        anyCheck = anyCheck || action->isCheckable();
    }
    // A popup with no visible entries is left as it is.
    if (!anyItem)
        return;
    PanelRecord& panel = *m_registry.panel(popup);
    // A side bar is fitted to its popup's height.
    if (!sideBarText.isEmpty() && panel.sideBar.width > 0 && height != panel.itemsHeight)
        rebuild = true;
    if (rebuild)
        panel.sideBar = BuildSideBar(sideBarText, height, m_colors.menu, m_bar->window());
    // A tick gets the box a picture would have, clear of the caption.
    const int iconColumn = anyPicture || anyCheck ? 23 : 5;
    // For example, captions up to 100, shortcuts up to 40, a picture and a 32-wide side bar give
    // hotKeyEdge 112 and width 112 + 40 + 23 + 32 = 207.
    const int hotKeyEdge = widestCaption + 12;
    // The side bar counts once, whether built now or kept from before.
    const int width = hotKeyEdge + widestShortcut + iconColumn + panel.sideBar.width;
    // A side bar whose title needs more than the entries lengthens the popup.
    const int panelHeight =
        panel.sideBar.width > 0 ? std::max(height, panel.sideBar.length) : height;
    // Compared against the panel's old values before they are overwritten below.
    const bool resized = changed || rebuild || width != panel.panelWidth ||
                         panelHeight != panel.panelHeight || hotKeyEdge != panel.hotKeyEdge;
    panel.panelWidth = width;
    panel.itemsHeight = height;
    panel.panelHeight = panelHeight;
    panel.hotKeyEdge = hotKeyEdge;
    panel.iconColumnWidth = iconColumn;
    // The strip is painted again only when it can look different.
    if (rebuild || resized || m_colors != previous)
        panel.strip = QImage();
    // Room below the entries when the side bar is longer: items 150 high under a 180-long side bar
    // get a 30-pixel bottom margin.
    const QMargins room(0, 0, 0, panelHeight - height);
    if (popup->contentsMargins() != room)
        popup->setContentsMargins(room);
    if (resized) {
        // The popup lays its items out again from the new sizes.
        QEvent event(QEvent::StyleChange);
        QCoreApplication::sendEvent(popup, &event);
    }
    // The frame adds one pixel at each side; the width is set only when it differs, so an
    // unchanged popup is not resized at every showing.
    const int popupWidth = m_registry.itemWidth(popup) + 2 * kFrameWidth;
    if (popup->minimumWidth() != popupWidth || popup->maximumWidth() != popupWidth)
        popup->setFixedWidth(popupWidth);
}

void AttachOwnerDrawnMenus(QMenuBar* bar, const QList<QPixmap>& pictures) {
    // A null bar, or one already attached, does nothing; the new component is owned by the bar as
    // its parent.
    if (!bar || OwnerDrawnMenus::of(bar))
        return;
    new OwnerDrawnMenus(bar, pictures);
}

} // namespace qm
