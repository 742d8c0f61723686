#include "CutControls.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "app/WindowCatalog.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "ui/DateTyping.h"
#include "ui/WindowRegistry.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Every window of the program, opened one at a time in a shown main area.
class EveryWindowTest : public ::testing::Test {
protected:
    EveryWindowTest() : registry(&area) {
        test::messages().clear();
        SelectInto(DbConnection(), QStringLiteral("2025"), QStringLiteral("SesData"));
        Shared().CurrentSession = QStringLiteral("2025");
        RegisterWindows(registry);
        area.resize(1280, 900);
    }
    ~EveryWindowTest() override { Shared().CurrentSession.clear(); }

    void SetUp() override { test::showActive(&area); }

    // The windows with boxes to type into; the camera's and the dashboard have none.
    QStringList names() const {
        QStringList names = registry.names();
        names.removeAll(QStringLiteral("frmImageCapture"));
        names.removeAll(QStringLiteral("info"));
        return names;
    }

    QWidget* open(const QString& name) {
        QWidget* form = registry.open(name);
        test::settle();
        return form;
    }
    void close(const QString& name) {
        if (QMdiSubWindow* frame = registry.subWindow(name))
            frame->close();
        test::settle();
    }

    test::TempProgramFolder folder;
    QMdiArea area;
    WindowRegistry registry;
};

bool usable(const QWidget* box) {
    return box->isVisible() && box->isEnabled();
}

TEST_F(EveryWindowTest, EveryDateBoxShowsOneFormAndTakesADateTyped) {
    int boxes = 0;
    for (const QString& name : names()) {
        QWidget* form = open(name);
        for (QDateTimeEdit* box : form->findChildren<QDateTimeEdit*>()) {
            SCOPED_TRACE((name + QLatin1Char('/') + box->objectName()).toStdString());
            EXPECT_EQ(box->displayFormat(), dateFormat());
            if (!usable(box) || box->isReadOnly())
                continue;
            ++boxes;
            box->setDate(QDate(2026, 12, 15));
            EXPECT_EQ(box->text(), QStringLiteral("15-Dec-2026"));
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("31-Mar-2024"));
            EXPECT_EQ(box->date(), QDate(2024, 3, 31));
            EXPECT_EQ(box->text(), QStringLiteral("31-Mar-2024"));
        }
        close(name);
    }
    EXPECT_GE(boxes, 20);
}

TEST_F(EveryWindowTest, NoWindowCutsItsControlsOrTheirText) {
    for (const QString& name : names()) {
        QWidget* form = open(name);
        EXPECT_EQ(test::cutControls(form), QStringList()) << name.toStdString();
        close(name);
    }
}

// The boxes of a form that show "-empty-", and how to read what they hold.
struct Box {
    QWidget* widget;
    QString text() const {
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->text();
        if (auto* list = qobject_cast<QComboBox*>(widget))
            return list->currentText();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            return plain->toPlainText();
        return static_cast<QTextEdit*>(widget)->toPlainText();
    }
    QString selected() const {
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return line->selectedText();
        if (auto* list = qobject_cast<QComboBox*>(widget))
            return list->lineEdit()->selectedText();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            return plain->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
        return static_cast<QTextEdit*>(widget)->textCursor().selectedText().replace(
            QChar::ParagraphSeparator, u'\n');
    }
    bool holdsPlaceholder() const {
        QString shown = text();
        shown.remove(u'\r');
        return shown == QStringLiteral("-empty-") || shown == QStringLiteral("-empty-\n");
    }
    QWidget* clickTarget() const {
        if (auto* list = qobject_cast<QComboBox*>(widget))
            return list->lineEdit();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            return plain->viewport();
        if (auto* rich = qobject_cast<QTextEdit*>(widget))
            return rich->viewport();
        return widget;
    }
};

QList<Box> placeholderBoxes(QWidget* form) {
    QList<Box> boxes;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const bool box =
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            (qobject_cast<QComboBox*>(widget) && static_cast<QComboBox*>(widget)->isEditable()) ||
            (qobject_cast<QLineEdit*>(widget) &&
             !qobject_cast<QComboBox*>(widget->parentWidget()) &&
             !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()));
        if (box && usable(widget) && Box{widget}.holdsPlaceholder())
            boxes.append(Box{widget});
    }
    return boxes;
}

TEST_F(EveryWindowTest, APlaceholderIsSelectedWheneverItsBoxGetsTheFocus) {
    int checked = 0;
    for (const QString& name : names()) {
        QWidget* form = open(name);
        // The box that has the focus as the window opens.
        if (QWidget* focused = QApplication::focusWidget();
            focused && form->isAncestorOf(focused)) {
            for (const Box& box : placeholderBoxes(form)) {
                if (box.widget == focused || box.widget->isAncestorOf(focused)) {
                    SCOPED_TRACE((name + QStringLiteral(" opened on ") + box.widget->objectName())
                                     .toStdString());
                    EXPECT_EQ(box.selected(), box.text());
                }
            }
        }
        for (const Box& box : placeholderBoxes(form)) {
            const QString start = box.text();
            for (Qt::FocusReason how : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
                SCOPED_TRACE((name + QLatin1Char('/') + box.widget->objectName() +
                              (how == Qt::MouseFocusReason ? QStringLiteral(" by mouse")
                                                           : QStringLiteral(" by Tab")))
                                 .toStdString());
                form->setFocus();
                form->window()->setFocus();
                area.setFocus();
                test::settle();
                if (how == Qt::MouseFocusReason)
                    QTest::mouseClick(box.clickTarget(), Qt::LeftButton, {},
                                      box.clickTarget()->rect().center());
                else
                    box.widget->setFocus(Qt::TabFocusReason);
                test::settle();
                EXPECT_EQ(box.selected(), start);
                ++checked;
            }
        }
        close(name);
    }
    EXPECT_GE(checked, 100);
}

} // namespace
} // namespace qm
