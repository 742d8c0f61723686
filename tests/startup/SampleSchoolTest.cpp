// The generated school a newcomer tries the program on: it can be logged
// into, it names itself, and every student's class is one of its classes.
#include "SampleSchool.h"

#include "app/UserAccounts.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(SampleSchoolTest, CanBeLoggedIntoAndHasTheClassesOfItsStudents) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("main.mdb"));
    const QString key = QStringLiteral("sample key");
    SampleSchoolSize size;
    size.students = 120;
    size.photoBytes = 64;
    size.sessions = 1;
    size.cashBookRows = 30;
    WriteSampleSchool(path, key, size);
    AddSampleOffice(path, key);

    Connection db;
    db.open(path, key);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM school")).toLongLong(), 120);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM lClass")).toLongLong(), 12);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT lLevel) FROM lClass")).toLongLong(),
              12);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM school WHERE class IS NULL OR "
                                       "class NOT IN (SELECT lLevel FROM lClass)"))
                  .toLongLong(),
              0);
    // The title reads "<school>:  Session <year>", printed headers name the
    // school and the student windows label the student number.
    RowSet basic = OpenSettingsRow(db);
    EXPECT_EQ(basic.text(0), QLatin1String(kSampleSchoolName));
    EXPECT_EQ(basic.text(1), QLatin1String(kSampleSchoolAddress));
    EXPECT_EQ(basic.text(8), QLatin1String("2022"));
    EXPECT_EQ(basic.text(9), QLatin1String("Roll No"));
    basic.close();
    struct Case {
        const char* user;
        const char* password;
        LoginCheck::Result result;
    };
    const Case cases[] = {
        {kSampleUser, kSamplePassword, LoginCheck::Result::LoggedIn},
        {kSampleUser, "Sample", LoginCheck::Result::WrongPassword},
        {"admin", kSamplePassword, LoginCheck::Result::UnknownUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(LoginCheck(db).run(QString::fromLatin1(c.user), QString::fromLatin1(c.password)),
                  c.result);
    }
}

} // namespace
} // namespace qm
