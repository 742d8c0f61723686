/*
 * Exercises MenuRegistry, which keeps one item record for each pair of popup object and entry, and
 * one panel record for each popup. makeItem either creates a record or returns the existing one,
 * and lookups by caption accept the shown text with or without its tab-separated shortcut. Records
 * are dropped when their popup or entry object is destroyed, or when purge is called. A panel can
 * outlive its last item. Pictures are numbered from one.
 */
#include "menus/MenuRegistry.h"

#include <QAction>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace qm {

namespace {

TEST(MenuRegistry, ItemsAreMadeOnceAndFound) {
    MenuRegistry registry;
    QObject popup;
    QAction entry(QStringLiteral("Exit"));
    EXPECT_EQ(registry.item(&popup, &entry), nullptr);
    EXPECT_EQ(registry.panel(&popup), nullptr);

    // The first makeItem for a pair reports created and also brings the popup's panel into being,
    // since panelCount is 1 afterwards. A second call hands back the same pointer, so fields
    // written in between are kept.
    const MenuRegistry::Made made = registry.makeItem(&popup, &entry);
    EXPECT_TRUE(made.created);
    made.item->itemHeight = 20;
    made.item->originalCaption = QStringLiteral("Exit\tF3");
    const MenuRegistry::Made again = registry.makeItem(&popup, &entry);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.item, made.item);
    EXPECT_EQ(registry.item(&popup, &entry)->itemHeight, 20);
    // The lookup matches the whole stored caption or the part before the tab. A prefix such as
    // "Ex" matches nothing.
    EXPECT_EQ(registry.itemShownAs(&popup, QStringLiteral("Exit")), made.item);
    EXPECT_EQ(registry.itemShownAs(&popup, QStringLiteral("Exit\tF3")), made.item);
    EXPECT_EQ(registry.itemShownAs(&popup, QStringLiteral("Ex")), nullptr);
    EXPECT_EQ(registry.itemCount(), 1);
    EXPECT_EQ(registry.panelCount(), 1);

    registry.panel(&popup)->panelWidth = 200;
    // The item width is the panel width plus the fixed margin: 200 gives 200 + kItemMargin.
    EXPECT_EQ(registry.itemWidth(&popup), 200 + MenuRegistry::kItemMargin);
}

TEST(MenuRegistry, EachEntryOfEachPopupHasItsOwnRecord) {
    MenuRegistry registry;
    QObject first;
    QObject second;
    QAction separatorA;
    QAction separatorB;
    registry.makeItem(&first, &separatorA);
    registry.makeItem(&first, &separatorB);
    // The same action in a second popup gets a record of its own. The panel count follows the
    // number of distinct popups.
    registry.makeItem(&second, &separatorA);
    EXPECT_EQ(registry.itemCount(), 3);
    EXPECT_EQ(registry.panelCount(), 2);
    EXPECT_NE(registry.item(&first, &separatorA), registry.item(&second, &separatorA));
}

TEST(MenuRegistry, RecordsGoWithTheirPopupOrEntry) {
    MenuRegistry registry;
    auto kept = std::make_unique<QObject>();
    auto popup = std::make_unique<QObject>();
    auto entry = std::make_unique<QAction>();
    QAction other;
    registry.makeItem(popup.get(), entry.get());
    registry.makeItem(popup.get(), &other);
    registry.makeItem(kept.get(), entry.get());
    ASSERT_EQ(registry.itemCount(), 3);

    // Destroying the entry removes its records in every popup, two of the three here. The other
    // entry's record stays.
    entry.reset();
    EXPECT_EQ(registry.itemCount(), 1);
    EXPECT_NE(registry.item(popup.get(), &other), nullptr);

    // The popup's last item and its panel go with it. The kept popup's panel survives although its
    // only item went with the entry.
    popup.reset();
    EXPECT_EQ(registry.itemCount(), 0);
    EXPECT_EQ(registry.panelCount(), 1);

    registry.makeItem(kept.get(), &other);
    // purge clears a popup's panel and items while the object itself still lives.
    registry.purge(kept.get());
    EXPECT_EQ(registry.panelCount(), 0);
    EXPECT_EQ(registry.itemCount(), 0);
}

TEST(MenuRegistry, PicturesByNumberFromOne) {
    MenuRegistry registry;
    EXPECT_EQ(registry.totalIcons(), 0);
    QPixmap first(4, 4);
    first.fill(Qt::red);
    registry.setPictures({first, QPixmap(8, 8)});
    EXPECT_EQ(registry.totalIcons(), 2);
    EXPECT_EQ(registry.picture(1).size(), QSize(4, 4));
    EXPECT_EQ(registry.picture(2).size(), QSize(8, 8));
    // Index 0 and any index past the count give a null pixmap.
    EXPECT_TRUE(registry.picture(0).isNull());
    EXPECT_TRUE(registry.picture(3).isNull());
}

} // namespace
} // namespace qm
