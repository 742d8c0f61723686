/*
 * Checks which student numbers a StudentPicker reports through loadRequested, for each window's
 * PickerLoads setting and each way a number can reach the picker. PickerFixture builds a shown
 * window holding the picker and a second line edit, fills the picker with "1", "12" and "7" in
 * that order, and appends every reported number to loads. perform drives one action on a fresh
 * fixture, and the table test compares what was recorded. The later tests pin down arrow keys,
 * typing that neither completes nor adds items, refilling, and a text set just after the window
 * was hidden and shown.
 */
#include "ui/StudentPicker.h"

#include "UiTestUtil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A picker in a window with the focus, recording every load it asks for.
class PickerFixture {
public:
    explicit PickerFixture(PickerLoads rules)
        : picker(new StudentPicker(rules, &window)), other(new QLineEdit(&window)) {
        // The line edit starts at the window's top-left like the picker, so it is moved down to
        // keep the two from overlapping.
        other->move(0, 40);
        picker->setNumbers({QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("7")});
        // The connection is made after setNumbers, so filling the list is never recorded as a
        // load.
        QObject::connect(picker, &StudentPicker::loadRequested,
                         [this](const QString& vno) { this->loads.append(vno); });
        window.resize(200, 80);
        test::showActive(&window);
        picker->setFocus();
    }

    // Keys are sent to whatever Qt reports as focused, so they arrive where a user's keystrokes
    // would, whether that is the picker or a widget inside it.
    QWidget* keyTarget() const { return QApplication::focusWidget(); }

    void type(const QString& text) { QTest::keyClicks(keyTarget(), text); }
    void pressEnter() { QTest::keyClick(keyTarget(), Qt::Key_Return); }

    // Opens the popup and clicks the centre of the row's item, as a user would; row 1 is "12",
    // because the items keep the order they were given in.
    void chooseFromList(int row) {
        picker->showPopup();
        QAbstractItemView* view = picker->view();
        const QRect item = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        // Lets queued events run, so loads reported after the click are in loads before the test
        // checks it.
        test::settle();
    }

    QStringList loads; // outlives the window, which may report on its way out
    QWidget window;
    StudentPicker* picker;
    QLineEdit* other; // somewhere for the focus to go
};

enum class Action {
    ChooseFromList,
    Type12,
    Type12ThenLeave,
    TextSetByCode,
    EnterOn12,
    EnterOnEmpty
};

void perform(PickerFixture& f, Action action) {
    switch (action) {
    case Action::ChooseFromList:
        f.chooseFromList(1);
        break;
    case Action::Type12:
        f.type(QStringLiteral("12"));
        break;
    case Action::Type12ThenLeave: // the combo box itself reports a matching text as chosen here
        f.type(QStringLiteral("12"));
        f.other->setFocus();
        test::settle();
        break;
    case Action::TextSetByCode:
        f.picker->setEditText(QStringLiteral("7"));
        break;
    case Action::EnterOn12:
    case Action::EnterOnEmpty:
        // The text is set before loads is cleared, so only what Enter itself reports is compared,
        // not what setting the text may have reported.
        f.picker->setEditText(action == Action::EnterOn12 ? QStringLiteral("12") : QString());
        f.loads.clear();
        f.pressEnter();
        break;
    }
}

TEST(StudentPicker, LoadsExactlyAsItsWindowSays) {
    // Four flags per window. Reading the table: choosing from the list loads only when the first
    // is set; typing and text set by code load only when the second is set; Enter on "12" loads
    // only when the third is set. Modstud and Stud_fee differ only in the fourth, and Enter on an
    // empty text records one blank load only where it is clear.
    const PickerLoads modstud{true, true, true, true};
    const PickerLoads studFee{true, true, true, false};
    const PickerLoads dropStud{true, false, true, false};
    const PickerLoads certificate{true, false, false, false};
    const PickerLoads studAccount{true, true, false, false};
    const PickerLoads readOnButton{};
    const QStringList none;
    const QStringList just12{QStringLiteral("12")};
    const QStringList typed{QStringLiteral("1"), QStringLiteral("12")};
    const QStringList just7{QStringLiteral("7")};
    // One load of an empty number, unlike none, which means no load at all.
    const QStringList blank{QString()};

    struct Case {
        const char* window;
        PickerLoads loads;
        Action action;
        QStringList expected;
    };
    const Case cases[] = {
        {"Modstud", modstud, Action::ChooseFromList, just12},
        {"Modstud", modstud, Action::Type12, typed},
        {"Modstud", modstud, Action::TextSetByCode, just7},
        {"Modstud", modstud, Action::EnterOn12, just12},
        {"Modstud", modstud, Action::EnterOnEmpty, none},
        {"Stud_fee", studFee, Action::ChooseFromList, just12},
        {"Stud_fee", studFee, Action::Type12, typed},
        {"Stud_fee", studFee, Action::TextSetByCode, just7},
        {"Stud_fee", studFee, Action::EnterOn12, just12},
        {"Stud_fee", studFee, Action::EnterOnEmpty, blank},
        {"frmDropStud", dropStud, Action::ChooseFromList, just12},
        {"frmDropStud", dropStud, Action::Type12, none},
        {"frmDropStud", dropStud, Action::Type12ThenLeave, none},
        {"frmDropStud", dropStud, Action::TextSetByCode, none},
        {"frmDropStud", dropStud, Action::EnterOn12, just12},
        {"Stud_Cert", certificate, Action::ChooseFromList, just12},
        {"ModStudAcc", studAccount, Action::ChooseFromList, just12},
        {"ModStudAcc", studAccount, Action::Type12, typed},
        {"ModStudAcc", studAccount, Action::Type12ThenLeave, typed},
        {"ModStudAcc", studAccount, Action::TextSetByCode, just7},
        {"ModStudAcc", studAccount, Action::EnterOn12, none},
        {"Stud_reslt", readOnButton, Action::ChooseFromList, none},
        {"Stud_reslt", readOnButton, Action::Type12, none},
        {"Stud_reslt", readOnButton, Action::EnterOn12, none},
    };
    for (const Case& c : cases) {
        // Action has no printer of its own, so its integer value tells the cases of one window
        // apart.
        SCOPED_TRACE(::testing::Message() << c.window << " action " << int(c.action));
        // A new fixture per case, so focus, text and recorded loads never carry over from the case
        // before.
        PickerFixture f(c.loads);
        perform(f, c.action);
        EXPECT_EQ(f.loads, c.expected);
    }
}

TEST(StudentPicker, ArrowKeysChooseTheNextEntry) {
    // Index 0 is "1", so Down moves to index 1 and loads "12", the next entry in the given order.
    PickerFixture f({true, true, false, false});
    f.picker->setCurrentIndex(0);
    f.loads.clear();
    QTest::keyClick(f.keyTarget(), Qt::Key_Down);
    EXPECT_EQ(f.loads, QStringList{QStringLiteral("12")});
}

TEST(StudentPicker, TypedNumbersAreNeitherCompletedNorAdded) {
    // Typing "1" leaves "1" rather than completing it to "12". Typing "5" then loads "15", and
    // Enter loads it once more, giving three loads, while the list keeps its three items.
    PickerFixture f({false, true, true, false});
    f.type(QStringLiteral("1"));
    EXPECT_EQ(f.picker->currentText(), QStringLiteral("1"));
    f.type(QStringLiteral("5"));
    f.pressEnter();
    EXPECT_EQ(f.picker->count(), 3);
    EXPECT_EQ(f.loads, (QStringList{"1", "15", "15"}));
}

TEST(StudentPicker, RefillingEmptiesAndKeepsTheGivenOrderWithoutLoading) {
    PickerFixture f({true, true, true, false});
    f.picker->setEditText(QStringLiteral("12"));
    f.loads.clear();
    // The new numbers are kept unsorted ("30", "4", "100"), the typed "12" is cleared, and neither
    // step reports a load.
    f.picker->setNumbers({QStringLiteral("30"), QStringLiteral("4"), QStringLiteral("100")});
    EXPECT_EQ(f.picker->count(), 3);
    EXPECT_EQ(f.picker->itemText(0), QStringLiteral("30"));
    EXPECT_EQ(f.picker->itemText(2), QStringLiteral("100"));
    EXPECT_TRUE(f.picker->currentText().isEmpty());
    EXPECT_TRUE(f.loads.isEmpty());
}

TEST(StudentPicker, ATextSetRightAfterTheWindowWasHiddenAndShownLoads) {
    // A window that opens on a student is shown, which may hide and show its
    // controls, and then has the number put into its picker at once.
    PickerFixture f({true, true, false, false});
    f.window.hide();
    f.window.show();
    f.picker->setEditText(QStringLiteral("7"));
    EXPECT_EQ(f.loads, QStringList{QStringLiteral("7")});
}

} // namespace
} // namespace qm
