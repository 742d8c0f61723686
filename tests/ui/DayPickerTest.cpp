#include "ui/DayPicker.h"

#include "UiTestUtil.h"
#include "core/Clock.h"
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
        {"21", QDate(2026, 12, 21)},          // the day alone
        {"31-Mar-2024", QDate(2024, 3, 31)},  // as shown
        {"31mar2024", QDate(2024, 3, 31)},    // no separators
        {"21/12/2015", QDate(2015, 12, 21)},  // month by number
        {"5-4-2024", QDate(2024, 4, 5)},      // single digits
        {"05-04-2024", QDate(2024, 4, 5)},    // leading zeros
        {"1 jul 1999", QDate(1999, 7, 1)},    // "Ju" waits for the third letter
        {"31-Jun-2024", QDate(2024, 6, 30)},  // no 31 June: the month's last day
        {"29-Feb-2024", QDate(2024, 2, 29)},  // a leap day
        {"29-Feb-2023", QDate(2023, 2, 28)},  //  and none
        {"31-Feb-2024 ", QDate(2024, 2, 29)}, // a trailing blank changes nothing
        {"3x1-Mar-2024", QDate(2024, 3, 31)}, // letters in the day are dropped
        {"12-Xyz-2024", QDate(2024, 12, 12)}, // no month starts with X
        {"10-13", QDate(2026, 1, 10)},        // no 13th month: "1", then "3" refused
        {"3-2-20245", QDate(2024, 2, 3)},     // a fifth year digit is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(Qt::TabFocusReason);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), c.date);
        EXPECT_EQ(box->time(), QTime(10, 30)); // the time of day is kept
    }
}

TEST_F(TypedDatesTest, StartsWhereTheCaretIsOrAtTheDayAfterSelectAll) {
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
