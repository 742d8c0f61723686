#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <unordered_map>

namespace qm {

// A popup's side bar as built for its present height: a turned title on a
// coloured strip, or a picture.  Width 0: the popup has none.
struct SideBar {
    int width = 0;
    QColor back;
    bool gradient = false;
    // Title side bar.
    QString title;
    QFont font; // the title's font, drawn turned to read upwards
    QColor fore;
    int titleHeight = 0; // across the strip
    int titleWidth = 0;  // along the strip
    // The popup height the title needs when the entries are not high enough
    // for it at a readable size; 0 when they are.
    int length = 0;
    // Picture side bar.
    QPixmap picture;
    QRect pictureRect; // in the strip

    bool isPicture() const { return !picture.isNull(); }
};

// What a popup's item keeps between openings.
struct ItemRecord {
    int itemHeight = 0;
    int captionWidth = 0;
    int shortcutWidth = 0;
    int icon = 0;            // 1-based picture index; 0 for none
    int hotKeyPos = 0;       // 1-based position in `caption` where the shortcut part begins
    int status = 0;          // item_status bits
    QString caption;         // the text drawn, shortcut part included
    QString originalCaption; // the entry's text when the item was last measured
};

// What a popup keeps: its size, its columns and its side bar.
struct PanelRecord {
    int itemsHeight = 0;     // the sum of the item heights
    int panelHeight = 0;     // the items' height, or the side bar's length when that is more
    int panelWidth = 0;      // side bar included
    int hotKeyEdge = 0;      // the shortcut column's distance from the caption's left edge
    int iconColumnWidth = 0; // 23 with a picture in the popup, else 5
    SideBar sideBar;
    QImage strip; // the side bar as painted, made on first need
};

// The records of the owner-drawn popups: one panel per popup, one item per
// entry of a popup (an entry in two popups has two).  Records go when their
// popup or entry is destroyed.
class MenuRegistry : public QObject {
    Q_OBJECT
public:
    // Each item is as wide as its panel plus this margin, which holds the end
    // of the shortcut column and a sub-menu's arrow.
    static constexpr int kItemMargin = 16;

    explicit MenuRegistry(QObject* parent = nullptr);

    struct Made {
        ItemRecord* item;
        bool created;
    };
    // The item of `entry` in `popup`, made (with the popup's panel) when missing.
    Made makeItem(QObject* popup, QObject* entry);
    ItemRecord* item(const QObject* popup, const QObject* entry);
    // The item whose entry text shows as `text` (what precedes a Tab); null for none.
    const ItemRecord* itemShownAs(const QObject* popup, const QString& text) const;
    PanelRecord* panel(const QObject* popup);
    int itemWidth(const QObject* popup) const;

    int itemCount() const;
    int panelCount() const;
    // Forgets a popup and its items.
    void purge(const QObject* popup);

    void setPictures(const QList<QPixmap>& pictures) { m_pictures = pictures; }
    int totalIcons() const { return int(m_pictures.size()); }
    // Picture `index`, 1-based; null when the list holds none.
    QPixmap picture(int index) const;

private:
    struct Panel {
        PanelRecord record;
        std::unordered_map<const QObject*, ItemRecord> items;
    };
    void watch(QObject* object);
    void forget(const QObject* object);

    std::unordered_map<const QObject*, Panel> m_panels;
    QSet<const QObject*> m_watched;
    QList<QPixmap> m_pictures;
};

} // namespace qm
