#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/Clock.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "fees/AccountCorrectionWindow.h"
#include "fees/FeeCollectionWindow.h"
#include "fees/MonthGrid.h"
#include "fees/OneTimeFeeWindow.h"
#include "ui/StudentPicker.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class FeeWindowsTest : public ::testing::Test {
protected:
    FeeWindowsTest() {
        test::messages().clear();
        Clock::setToday(QDate(2025, 6, 14));
        SelectInto(db(), QStringLiteral("2025"), QStringLiteral("SesData"));
        Shared().CurrentSession = QStringLiteral("2025");
        db().exec(QStringLiteral(
            "INSERT INTO school (vno, name, account_no, inschool, security_deposit) VALUES "
            "(12, 'NN', 40, 1, 100), (15, 'Other', 41, 1, 0), (20, 'Gone', 42, 0, 0);"
            "INSERT INTO \"2025\" (vno, inschool, April, AprPaid, HApr) VALUES "
            "(12, 1, 1000, 200, 50), (15, 1, 0, 0, 0), (20, 0, 0, 0, 0)"));
    }
    ~FeeWindowsTest() override {
        Clock::setToday(QDate());
        Shared().CurrentSession.clear();
    }
    static Connection& db() { return DbConnection(); }
    template <class T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(QWidget* form, const char* name) {
        return child<QLineEdit>(form, name)->text();
    }

    test::TempProgramFolder folder;
};

TEST_F(FeeWindowsTest, APickerTextSetByCodeLoadsInEveryFeeWindow) {
    OneTimeFeeWindow oneTime;
    oneTime.findChild<StudentPicker*>()->setEditText(QStringLiteral("15"));
    EXPECT_EQ(text(&oneTime, "Text3"), QStringLiteral("Other"));
    FeeCollectionWindow monthly;
    EXPECT_EQ(text(&monthly, "Text2"), QStringLiteral("NN")) << "the first on roll";
    monthly.findChild<StudentPicker*>()->setEditText(QStringLiteral("15"));
    EXPECT_EQ(text(&monthly, "Text2"), QStringLiteral("Other"));
}

} // namespace
} // namespace qm
