/*
 * Tests three small information windows through their widgets: the about window's version label
 * and OK button, the agreement window's label filled from the agreement table, and the update
 * window, whose buttons leave it as it was. A shared click helper finds a push button whose object
 * name equals its caption and clicks it. Each agreement case first changes the database through
 * the accounts fixture and then builds a fresh window, so the window shows what that case stored.
 */
#include "AccountsFixture.h"
#include "app/AboutWindow.h"
#include "app/AgreementWindow.h"
#include "app/ProgramVersion.h"
#include "app/UpdateWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

// The button is found by an object name equal to the caption. A failed ASSERT here returns only
// from this helper, and the test then goes on with its next checks.
void click(QWidget* form, const QString& caption) {
    auto* button = form->findChild<QPushButton*>(caption);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(AboutWindow, ShowsTheVersionAndClosesOnOk) {
    EXPECT_EQ(VersionText(), QStringLiteral("Version 1.0.59"));
    AboutWindow about;
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quillmere"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), VersionText());
    click(&about, QStringLiteral("OK"));
    EXPECT_FALSE(about.isVisible());
}

class AgreementWindowTest : public test::AccountsFixture {};

TEST_F(AgreementWindowTest, ShowsTheStoredTextAsItIs) {
    struct Case {
        const char* what;
        const char* setup;
        QVariant text;
        QString shown;
    };
    // The cases share one database and run in order, so the table is dropped only in the last
    // case. Markup and a line break must come through as typed, while a null value, a missing row
    // and a missing table all give an empty label.
    const Case cases[] = {
        {"text", "UPDATE agreement SET AgreementText = ?", QStringLiteral("Line 1\n<b>Line 2</b>"),
         QStringLiteral("Line 1\n<b>Line 2</b>")},
        {"null", "UPDATE agreement SET AgreementText = ?", QVariant(), QString()},
        {"no row", "DELETE FROM agreement", {}, QString()},
        {"no table", "DROP TABLE agreement", {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromLatin1(c.setup);
        // Only a statement with a placeholder gets the case's value bound, so the DELETE and DROP
        // cases run with no values.
        if (sql.contains(QLatin1Char('?')))
            DbConnection().exec(sql, {c.text});
        else
            DbConnection().exec(sql);
        AgreementWindow agree;
        agree.show();
        auto* label = agree.findChild<QLabel*>(QStringLiteral("lblAgreement"));
        EXPECT_EQ(label->text(), c.shown);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
        click(&agree, QStringLiteral("I Agree"));
        EXPECT_FALSE(agree.isVisible());
    }
}

TEST(UpdateWindow, ButtonsLeaveItOpenAndUnchanged) {
    UpdateWindow update;
    update.show();
    // The same label objects, in the same order, must still be there after both clicks: the
    // buttons add and remove no labels.
    const QList<QLabel*> before = update.findChildren<QLabel*>();
    for (const char* caption : {"Check For Updates", "Cancel"})
        click(&update, QString::fromLatin1(caption));
    EXPECT_TRUE(update.isVisible());
    EXPECT_EQ(update.windowTitle(), QStringLiteral("Check for Online Updates"));
    EXPECT_EQ(update.findChildren<QLabel*>(), before);
}

} // namespace
} // namespace qm
