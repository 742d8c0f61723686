/*
 * Keeps owner-drawn menu records keyed by object pointer: a map from popup to Panel, each holding
 * its PanelRecord and a map from entry to ItemRecord. makeItem creates records on first need and
 * connects each popup and entry's destroyed signal once. forget then removes every record the
 * object keys, whether as a popup or as an entry in any popup. Lookups return null for anything
 * never made. Returned pointers stay valid across later inserts until that record is erased.
 */
#include "menus/MenuRegistry.h"

namespace qm {

namespace {

// Everything before the first Tab, or the whole text when there is none.
QString shownPart(const QString& text) {
    return text.section(QLatin1Char('\t'), 0, 0);
}

} // namespace

MenuRegistry::MenuRegistry(QObject* parent) : QObject(parent) {}

// An existing record comes back unchanged with `created` false; a new one is default-constructed.
MenuRegistry::Made MenuRegistry::makeItem(QObject* popup, QObject* entry) {
    auto [panel, newPanel] = m_panels.try_emplace(popup);
    if (newPanel)
        watch(popup);
    auto [item, created] = panel->second.items.try_emplace(entry);
    if (created)
        watch(entry);
    return {&item->second, created};
}

ItemRecord* MenuRegistry::item(const QObject* popup, const QObject* entry) {
    const auto panel = m_panels.find(popup);
    if (panel == m_panels.end())
        return nullptr;
    const auto item = panel->second.items.find(entry);
    return item == panel->second.items.end() ? nullptr : &item->second;
}

// Compares against the text stored at the last measuring. When two items match, the first in the
// map's unspecified order is returned.
const ItemRecord* MenuRegistry::itemShownAs(const QObject* popup, const QString& text) const {
    const auto panel = m_panels.find(popup);
    if (panel == m_panels.end())
        return nullptr;
    const QString shown = shownPart(text);
    for (const auto& [entry, item] : panel->second.items) {
        if (shownPart(item.originalCaption) == shown)
            return &item;
    }
    return nullptr;
}

PanelRecord* MenuRegistry::panel(const QObject* popup) {
    const auto panel = m_panels.find(popup);
    return panel == m_panels.end() ? nullptr : &panel->second.record;
}

int MenuRegistry::itemWidth(const QObject* popup) const {
    const auto panel = m_panels.find(popup);
    return panel == m_panels.end() ? 0 : panel->second.record.panelWidth + kItemMargin;
}

int MenuRegistry::itemCount() const {
    int count = 0;
    for (const auto& [popup, panel] : m_panels)
        count += int(panel.items.size());
    return count;
}

int MenuRegistry::panelCount() const {
    return int(m_panels.size());
}

// The destroyed connections stay: forget still runs later, and remaking the popup does not connect
// twice.
void MenuRegistry::purge(const QObject* popup) {
    m_panels.erase(popup);
}

QPixmap MenuRegistry::picture(int index) const {
    return index >= 1 && index <= m_pictures.size() ? m_pictures.at(index - 1) : QPixmap();
}

void MenuRegistry::watch(QObject* object) {
    // One connection per object, even when it is both a popup and an entry or sits in several
    // popups.
    if (m_watched.contains(object))
        return;
    m_watched.insert(object);
    // The pointer is only compared once the object is gone.
    connect(object, &QObject::destroyed, this, [this, object] { forget(object); });
}

// Runs once per destroyed object and walks every panel, since the object may be an entry in any of
// them.
void MenuRegistry::forget(const QObject* object) {
    m_watched.remove(object);
    m_panels.erase(object);
    for (auto& [popup, panel] : m_panels)
        panel.items.erase(object);
}

} // namespace qm
