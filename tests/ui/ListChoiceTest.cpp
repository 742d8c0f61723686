/*
 * Checks ActOnChoice on a list and on a grid. The callback must get an entry each time keys or a
 * click make it current, and never merely because focus arrived by Tab or the list was emptied.
 * The steps run in order on one fixture, each starting where the last left the list, and after
 * every step the current entry must also be the one selected.
 */
#include "ui/ListChoice.h"

#include "UiTestUtil.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A box to come from by Tab, and a list that records what it chose.
class ListChoiceTest : public ::testing::Test {
public:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box = new QLineEdit);
        layout->addWidget(list = new QListWidget);
        list->addItems({"Apple", "Banana", "Cherry", "Blueberry"});
        // The callback appends each chosen entry's text, so a step that reported twice would show
        // two names.
        ActOnChoice(list, [this](const QModelIndex& entry) { chosen << entry.data().toString(); });
        test::showActive(&window);
        box->setFocus();
    }

    void click(const QString& text) {
        // ASSERT_NE here returns only from this helper, failing the test while the step loop goes
        // on.
        const QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }

    QWidget window;
    QLineEdit* box = nullptr;
    QListWidget* list = nullptr;
    QStringList chosen;
};

// Each step's keys, and what they choose: the entry made current, marked as
// chosen, whether a key or a click made it so.
TEST_F(ListChoiceTest, KeysChooseAsClicksDo) {
    struct Step {
        const char* what;
        std::function<void(ListChoiceTest&)> act;
        QStringList chosen; // by this step
        const char* current;
    };
    const auto key = [](Qt::Key k) {
        return [k](ListChoiceTest& t) { QTest::keyClick(t.list, k); };
    };
    // The order matters: Enter on the entry chosen and the second click rely on Cherry and
    // Blueberry being current from the step before.
    const Step steps[] = {
        // Coming in by Tab chooses nothing: End then gives the last entry,
        // Down (further on) the first.
        {"Tab", [](ListChoiceTest& t) { QTest::keyClick(t.box, Qt::Key_Tab); }, {}, nullptr},
        {"End", key(Qt::Key_End), {"Blueberry"}, "Blueberry"},
        {"Home", key(Qt::Key_Home), {"Apple"}, "Apple"},
        {"Down", key(Qt::Key_Down), {"Banana"}, "Banana"},
        {"a typed letter",
         [](ListChoiceTest& t) { QTest::keyClicks(t.list, "c"); },
         {"Cherry"},
         "Cherry"},
        {"Enter on the entry chosen", key(Qt::Key_Return), {"Cherry"}, "Cherry"},
        {"Up", key(Qt::Key_Up), {"Banana"}, "Banana"},
        {"a click on another entry",
         [](ListChoiceTest& t) { t.click("Blueberry"); },
         {"Blueberry"},
         "Blueberry"},
        {"a click on the entry chosen",
         [](ListChoiceTest& t) { t.click("Blueberry"); },
         {"Blueberry"},
         "Blueberry"},
        {"the list emptied", [](ListChoiceTest& t) { t.list->clear(); }, {}, nullptr},
        {"filled again, Tab",
         [](ListChoiceTest& t) {
             // Focus goes back to the box first so the Tab reaches the refilled list afresh.
             t.list->addItems({"Fig", "Grape"});
             t.box->setFocus();
             QTest::keyClick(t.box, Qt::Key_Tab);
         },
         {},
         nullptr},
        {"then Down", key(Qt::Key_Down), {"Fig"}, "Fig"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The record is cleared per step so each row lists only what that step reported.
        chosen.clear();
        step.act(*this);
        EXPECT_EQ(chosen, step.chosen);
        const QListWidgetItem* current = list->currentItem();
        EXPECT_EQ(current ? current->text() : QString(), QString::fromLatin1(step.current));
        // With a current entry it must be selected, and with none, nothing may be selected.
        EXPECT_EQ(current ? current->isSelected() : list->selectedItems().isEmpty(), true);
    }
}

// A grid chooses its cells alike, the cell made current marked.
TEST(ListChoice, AGridChoosesTheCellTheArrowsReach) {
    QTableWidget grid(2, 2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            grid.setItem(row, column,
                         new QTableWidgetItem(QStringLiteral("%1%2").arg(row).arg(column)));
    QStringList chosen;
    ActOnChoice(&grid, [&chosen](const QModelIndex& cell) { chosen << cell.data().toString(); });
    test::showActive(&grid);
    // Focus given with the Tab reason stands for arriving by Tab, which reports nothing.
    grid.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(chosen.isEmpty());
    // From no current cell, Down reaches 00, Right then 01 and Down then 11; each key reports the
    // cell it reaches, three reports in all.
    for (const auto& [key, cell] : {std::pair{Qt::Key_Down, "00"}, std::pair{Qt::Key_Right, "01"},
                                    std::pair{Qt::Key_Down, "11"}}) {
        SCOPED_TRACE(cell);
        QTest::keyClick(&grid, key);
        EXPECT_EQ(chosen.value(chosen.size() - 1), QString::fromLatin1(cell));
        EXPECT_TRUE(grid.currentItem()->isSelected());
    }
    EXPECT_EQ(chosen.size(), 3);
}

} // namespace
} // namespace qm
