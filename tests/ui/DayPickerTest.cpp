#include "ui/DayPicker.h"

#include "core/Clock.h"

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
    EXPECT_EQ(picker.text(), QStringLiteral("29/02/2024"));

    picker.setDate(QDate(2023, 12, 1));
    Clock::setToday(QDate(2024, 3, 1));
    picker.showToday();
    EXPECT_EQ(picker.date(), QDate(2024, 3, 1));
}

} // namespace
} // namespace qm
