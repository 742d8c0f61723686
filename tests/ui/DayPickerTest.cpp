#include "ui/DayPicker.h"

#include "UiTestUtil.h"
#include "core/Clock.h"
#include "ui/BoxNote.h"
#include "ui/DateTyping.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qm {
namespace {

struct FrozenToday {
    explicit FrozenToday(const QDate& day) { Clock::setToday(day); }
    ~FrozenToday() { Clock::setToday(QDate()); }
};

TEST(DayPickerTest, HoldsDaysFromTheProgramsToday) {
    FrozenToday frozen(QDate(2024, 2, 29));
    DayPicker picker(QStringLiteral("DTPicker1"));
    EXPECT_EQ(picker.objectName(), QStringLiteral("DTPicker1"));
    EXPECT_EQ(picker.date(), QDate(2024, 2, 29));
    EXPECT_TRUE(picker.calendarPopup());
    EXPECT_EQ(picker.displayedSections(),
              QDateTimeEdit::DaySection | QDateTimeEdit::MonthSection | QDateTimeEdit::YearSection);
    EXPECT_EQ(picker.text(), QStringLiteral("29-Feb-2024"));

    picker.setDate(QDate(2023, 12, 1));
    Clock::setToday(QDate(2024, 3, 1));
    picker.showToday();
    EXPECT_EQ(picker.date(), QDate(2024, 3, 1));
}

// A date box in an active window, typed into as a clerk types.
class TypedDatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other = new QLineEdit);
        layout->addWidget(box = new QDateTimeEdit);
        TypedDates(box);
        test::showActive(&window);
    }
    // Gives the box the focus as given, from 15 December 2026 at 10:30.
    void enter(Qt::FocusReason how, int clickAt = 0) {
        other->setFocus();
        box->setDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        if (how == Qt::MouseFocusReason) {
            auto* edit = box->findChild<QLineEdit*>();
            const QString shown = edit->text();
            const int x = edit->fontMetrics().horizontalAdvance(shown.left(clickAt)) + 4;
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
        } else {
            box->setFocus(how);
        }
        test::settle();
    }

    QWidget window;
    QLineEdit* other = nullptr;
    QDateTimeEdit* box = nullptr;
};

TEST_F(TypedDatesTest, TakesADateTypedInItsShownForm) {
    struct Case {
        const char* typed;
        QDate date;
    };
    const Case cases[] = {
        {"21", QDate(2026, 12, 21)},         // the day alone
        {"31-Mar-2024", QDate(2024, 3, 31)}, // as shown
        {"31mar2024", QDate(2024, 3, 31)},   // no separators
        {"21/12/2015", QDate(2015, 12, 21)}, // month by number
        {"5-4-2024", QDate(2024, 4, 5)},     // single digits
        {"05-04-2024", QDate(2024, 4, 5)},   // leading zeros
        {"1 jul 1999", QDate(1999, 7, 1)},   // "Ju" waits for the third letter
        {"29-Feb-2024", QDate(2024, 2, 29)}, // a leap day
        {"29-02-2024", QDate(2024, 2, 29)},
        {"30-Nov-2024 ", QDate(2024, 11, 30)}, // a trailing blank changes nothing
        {"3x1-Mar-2024", QDate(2024, 3, 31)},  // letters in the day are dropped
        {"12-Xyz-2024", QDate(2024, 12, 12)},  // no month starts with X
        {"10-13", QDate(2026, 1, 10)},         // no 13th month: "1", then "3" refused
        {"3-2-20245", QDate(2024, 2, 3)},      // a fifth year digit is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(Qt::TabFocusReason);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), c.date);
        EXPECT_EQ(box->time(), QTime(10, 30)); // the time of day is kept
    }
}

// A day the month does not have is never moved to another day: the box goes
// back to the date it held and says why, and the rest of the date typed after
// the refusal makes no other date.
TEST_F(TypedDatesTest, ADayTheMonthDoesNotHaveIsRefusedWhereItIsTyped) {
    struct Case {
        const char* typed;
        const char* note;
    };
    const Case cases[] = {
        {"29-02-2011", "There is no 29-Feb-2011: the date stays 15-Dec-2026."},
        {"29-Feb-2023", "There is no 29-Feb-2023: the date stays 15-Dec-2026."},
        {"31-04-2024", "There is no 31-Apr-2026: the date stays 15-Dec-2026."},
        {"31-Jun-2024", "There is no 31-Jun-2026: the date stays 15-Dec-2026."},
        {"31-Feb-2024", "There is no 31-Feb-2026: the date stays 15-Dec-2026."},
        {"30/2/2024", "There is no 30-Feb-2026: the date stays 15-Dec-2026."},
        {"31-11", "There is no 31-Nov-2026: the date stays 15-Dec-2026."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(Qt::TabFocusReason);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), QDate(2026, 12, 15));
        EXPECT_EQ(box->time(), QTime(10, 30));
        EXPECT_EQ(BoxNoteText(box), QString::fromLatin1(c.note));
        EXPECT_EQ(box->currentSection(), QDateTimeEdit::DaySection); // to be typed again
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->date(), QDate(2026, 12, 15));
        EXPECT_EQ(BoxNoteText(box), QString::fromLatin1(c.note)); // still there to read
    }
}

TEST_F(TypedDatesTest, ADayThatWaitsForItsYearIsRefusedWhenTheBoxIsLeftWithout) {
    enter(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("29-02"));
    EXPECT_EQ(box->date(), QDate(2026, 12, 29)); // no 29-Feb-2026: nothing moved
    EXPECT_EQ(BoxNoteText(box),
              QStringLiteral("There is no 29-Feb-2026: type the rest of the date."));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(2026, 12, 15));
    EXPECT_EQ(BoxNoteText(box),
              QStringLiteral("There is no 29-Feb-2026: the date stays 15-Dec-2026."));

    // Two digits of a leap year make it a day as the box is left; a day that
    // then comes is shown, and the note goes.
    enter(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("29-02-24"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(2024, 2, 29));
    EXPECT_EQ(BoxNoteText(box), QString());

    // Enter ends the typing as Tab does, before the window sees the key.
    enter(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("31-4"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->date(), QDate(2026, 12, 15));

    // The day typed first waits for its month: "30" in February, then March.
    other->setFocus();
    box->setDate(QDate(2026, 2, 10));
    box->setFocus(Qt::TabFocusReason);
    test::settle();
    QTest::keyClicks(box, QStringLiteral("30"));
    EXPECT_EQ(BoxNoteText(box),
              QStringLiteral("There is no 30-Feb-2026: type the rest of the date."));
    QTest::keyClicks(box, QStringLiteral("-3-2025"));
    EXPECT_EQ(box->date(), QDate(2025, 3, 30));
    EXPECT_EQ(BoxNoteText(box), QString());
}

TEST_F(TypedDatesTest, AYearOrMonthTypedAloneNeverMovesTheDayKept) {
    struct Case {
        int clickAt;
        const char* typed;
        QDate before;
        const char* note;
    };
    const Case cases[] = {
        {8, "2023", QDate(2024, 2, 29), "There is no 29-Feb-2023: the date stays 29-Feb-2024."},
        {4, "apr", QDate(2024, 3, 31), "There is no 31-Apr-2024: the date stays 31-Mar-2024."},
        {4, "2", QDate(2024, 1, 30), "There is no 30-Feb-2024: the date stays 30-Jan-2024."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        other->setFocus();
        box->setDate(c.before);
        auto* edit = box->findChild<QLineEdit*>();
        const int x = edit->fontMetrics().horizontalAdvance(edit->text().left(c.clickAt)) + 4;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
        test::settle();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), c.before);
        EXPECT_EQ(BoxNoteText(box), QString::fromLatin1(c.note));
    }
}

TEST_F(TypedDatesTest, StartsAtTheDayByTabEitherWayAtTheClickedPartOrAtTheDayAfterSelectAll) {
    struct Case {
        Qt::FocusReason how;
        int clickAt; // characters of the shown text left of the click
        bool selectAll;
        const char* typed;
        QDate date;
        const char* shown;
    };
    const Case cases[] = {
        {Qt::MouseFocusReason, 0, false, "21", QDate(2026, 12, 21), "21-Dec-2026"},
        {Qt::MouseFocusReason, 4, false, "3", QDate(2026, 3, 15), "15-Mar-2026"},
        {Qt::MouseFocusReason, 4, false, "aug", QDate(2026, 8, 15), "15-Aug-2026"},
        {Qt::MouseFocusReason, 8, false, "2019", QDate(2019, 12, 15), "15-Dec-2019"},
        {Qt::MouseFocusReason, 8, true, "21/12/2015", QDate(2015, 12, 21), "21-Dec-2015"},
        {Qt::TabFocusReason, 0, true, "31-Mar-2024", QDate(2024, 3, 31), "31-Mar-2024"},
        {Qt::TabFocusReason, 0, false, "01-03-2011", QDate(2011, 3, 1), "01-Mar-2011"},
        {Qt::BacktabFocusReason, 0, false, "01-03-2011", QDate(2011, 3, 1), "01-Mar-2011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(c.how, c.clickAt);
        if (c.selectAll)
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), c.date);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(TypedDatesTest, TwoYearDigitsCountAsThisCenturyWhenTheBoxIsLeft) {
    enter(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("5-4-24"));
    EXPECT_EQ(box->date(), QDate(2026, 4, 5)); // not yet: more digits may follow
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->date(), QDate(2024, 4, 5));

    enter(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("5-4-7"));
    other->setFocus();
    EXPECT_EQ(box->date(), QDate(2026, 4, 5)); // one digit is no year
}

TEST_F(TypedDatesTest, TheArrowsStillStepTheDay) {
    enter(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->date(), QDate(2026, 12, 16));
    QTest::keyClicks(box, QStringLiteral("2"));
    EXPECT_EQ(box->date(), QDate(2026, 12, 2));
}

} // namespace
} // namespace qm
