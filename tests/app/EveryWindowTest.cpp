#include "CutControls.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "app/WindowCatalog.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "ui/DateTyping.h"
#include "ui/ReadingOrder.h"
#include "ui/StudentPicker.h"
#include "ui/WindowRegistry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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

TEST_F(EveryWindowTest, EveryDateBoxWritesTheProgramsMonthNamesWhateverTheLanguage) {
    // A desktop in British English, whose September is "Sept".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    int boxes = 0;
    for (const QString& name : names()) {
        QWidget* form = open(name);
        for (QDateTimeEdit* box : form->findChildren<QDateTimeEdit*>()) {
            SCOPED_TRACE((name + QLatin1Char('/') + box->objectName()).toStdString());
            box->setDate(QDate(2024, 9, 15));
            EXPECT_EQ(box->text(), QStringLiteral("15-Sep-2024"));
            if (!usable(box) || box->isReadOnly())
                continue;
            ++boxes;
            box->setDate(QDate(2026, 12, 15));
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("1 sep 2024"));
            EXPECT_EQ(box->date(), QDate(2024, 9, 1));
        }
        close(name);
    }
    QLocale::setDefault(before);
    EXPECT_GE(boxes, 20);
}

TEST_F(EveryWindowTest, NoWindowCutsItsControlsOrTheirText) {
    for (const QString& name : names()) {
        QWidget* form = open(name);
        EXPECT_EQ(test::cutControls(form), QStringList()) << name.toStdString();
        close(name);
    }
}

// A box one types into, and how to read what it holds.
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
    QWidget* clickTarget() const {
        if (auto* list = qobject_cast<QComboBox*>(widget))
            return list->lineEdit();
        if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(widget))
            return scrolled->viewport();
        return widget;
    }
};

// Widgets that are part of another control: a list's text box, a date box's,
// a grid's or a multi-line box's insides.
bool partOfAControl(const QWidget* widget, const QWidget* form) {
    for (const QWidget* w = widget->parentWidget(); w && w != form; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    }
    return false;
}

// The boxes of a form one can type into.
QList<Box> typingBoxes(QWidget* form) {
    QList<Box> boxes;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const bool box =
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            (qobject_cast<QComboBox*>(widget) && static_cast<QComboBox*>(widget)->isEditable()) ||
            (qobject_cast<QLineEdit*>(widget) && !partOfAControl(widget, form));
        if (box && usable(widget) && !IsReadOnlyBox(widget))
            boxes.append(Box{widget});
    }
    return boxes;
}

// The lists Tab stops at because choosing in them does something; every
// other list only shows.
bool choosingList(const QString& window, const QWidget* list) {
    static const QSet<QString> lists = {
        QStringLiteral("Search/DataGrid1"),  QStringLiteral("ModExam/DataGrid1"),
        QStringLiteral("SelRpt/lstTypes"),   QStringLiteral("SelRpt/lstReports"),
        QStringLiteral("frm_sel_path/Dir1"),
    };
    return lists.contains(window + QLatin1Char('/') + list->objectName());
}

// What Tab should reach on a form, by this test's own reckoning: every shown,
// enabled control that takes the focus by Tab and can be used, but boxes that
// cannot be typed into and lists that only show; of option buttons that
// exclude each other, the chosen one (or the first).
QList<QWidget*> expectedStops(const QString& window, QWidget* form) {
    QList<QWidget*> stops;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!usable(widget) || !(widget->focusPolicy() & Qt::TabFocus) ||
            partOfAControl(widget, form) || IsReadOnlyBox(widget))
            continue;
        if (qobject_cast<QAbstractItemView*>(widget) && !choosingList(window, widget))
            continue;
        if (auto* option = qobject_cast<QRadioButton*>(widget); option && !option->isChecked()) {
            const QList<QRadioButton*> set =
                option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
            const bool anyChosen =
                std::any_of(set.begin(), set.end(), [](auto* o) { return o->isChecked(); });
            if (anyChosen || set.front() != option)
                continue;
        }
        stops.append(widget);
    }
    return stops;
}

QString nameOf(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("(nothing)");
    if (auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        return button->text();
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The control the focus is in: a list or date box rather than its text box.
QWidget* controlOf(QWidget* focus, const QList<QWidget*>& stops) {
    for (QWidget* stop : stops) {
        if (stop == focus || stop->isAncestorOf(focus))
            return stop;
    }
    return focus;
}

QRect placeOn(const QWidget* widget, const QWidget* form) {
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

// The reading-order rule, told apart from how the program finds its order:
// the next control never stands wholly above the one before (unless in a
// column to its right) nor wholly to its left on the same row.
QString stepBack(const QRect& from, const QRect& to) {
    constexpr int touch = 2;
    const bool columnToTheRight = to.left() >= from.right() - touch;
    if (to.bottom() <= from.top() + touch && !columnToTheRight)
        return QStringLiteral("goes up");
    const bool sameRow = to.top() < from.bottom() - touch && from.top() < to.bottom() - touch;
    if (sameRow && to.right() <= from.left() + touch)
        return QStringLiteral("goes left");
    return QString();
}

// Saves the form with its tab stops numbered, when asked for (to look at).
void saveTabShot(const QString& name, QWidget* form, const QList<QWidget*>& visited) {
    const QString folder = qEnvironmentVariable("QUILLMERE_TAB_SHOTS");
    if (folder.isEmpty())
        return;
    QPixmap shot = form->grab();
    QPainter painter(&shot);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
    for (int i = 0; i < visited.size(); ++i) {
        const QRect at = placeOn(visited[i], form);
        const QRect tag(at.topLeft(), QSize(18, 13));
        painter.fillRect(tag, i == 0 ? Qt::red : Qt::blue);
        painter.setPen(Qt::white);
        painter.drawText(tag, Qt::AlignCenter, QString::number(i + 1));
    }
    painter.end();
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The frame `stop` stands in when the frame holds nothing Tab reaches but
// command buttons (Save and Cancel): read after the boxes beside it, so the
// step into it may go up.  Null otherwise.
const QWidget* buttonFrameOf(const QWidget* stop, const QWidget* form,
                             const QList<QWidget*>& stops) {
    const QWidget* frame = stop->parentWidget();
    if (!qobject_cast<const QPushButton*>(stop) || !frame || frame == form)
        return nullptr;
    for (const QWidget* other : stops) {
        if (frame->isAncestorOf(other) && !qobject_cast<const QPushButton*>(other))
            return nullptr;
    }
    return frame;
}

TEST_F(EveryWindowTest, OpensWithTheCursorInItsFirstBoxAndTabFollowsTheReadingOrder) {
    for (const QString& name : names()) {
        SCOPED_TRACE(name.toStdString());
        QWidget* form = open(name);
        const QList<QWidget*> expected = expectedStops(name, form);
        if (expected.isEmpty()) {
            close(name);
            continue;
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && form->isAncestorOf(focus)) << "the focus is outside the window";
        QWidget* first = controlOf(focus, expected);
        // The first box: a box, and no box stands before it.
        const QList<Box> boxes = typingBoxes(form);
        const bool hasBoxes =
            !boxes.isEmpty() || std::any_of(expected.begin(), expected.end(), [](QWidget* w) {
                return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
            });
        if (auto* picker = form->findChild<StudentPicker*>(); picker && usable(picker)) {
            EXPECT_EQ(first, picker) << "opens on " << nameOf(first).toStdString();
        } else if (hasBoxes) {
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(first))
                << "opens on " << nameOf(first).toStdString();
            for (QWidget* other : expected) {
                if (other == first || qobject_cast<QAbstractButton*>(other))
                    continue;
                EXPECT_EQ(stepBack(placeOn(first, form), placeOn(other, form)), QString())
                    << nameOf(other).toStdString() << " stands before "
                    << nameOf(first).toStdString();
            }
        }

        // Tab from each control to the next, round to the first again: one
        // step at most goes back, from the last control to the first.
        QList<QWidget*> visited{first};
        QStringList backSteps;
        for (int step = 0; step < 2 * expected.size() + 2; ++step) {
            QWidget* before = QApplication::focusWidget();
            QWidget* leaving = controlOf(before, expected);
            const bool typed = std::any_of(boxes.begin(), boxes.end(),
                                           [&](const Box& b) { return b.widget == leaving; });
            const QString text = typed ? Box{leaving}.text() : QString();
            QTest::keyClick(before, Qt::Key_Tab);
            test::settle();
            if (typed) {
                EXPECT_EQ(Box{leaving}.text(), text)
                    << "Tab changed " << nameOf(leaving).toStdString();
            }
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now && form->isAncestorOf(now))
                << "Tab from " << nameOf(leaving).toStdString() << " left the window";
            QWidget* reached = controlOf(now, expected);
            if (expected.size() == 1)
                break;
            ASSERT_NE(reached, leaving) << "Tab stays in " << nameOf(leaving).toStdString();
            const QWidget* buttons = buttonFrameOf(reached, form, expected);
            const bool intoButtons = buttons && buttons != buttonFrameOf(leaving, form, expected);
            if (const QString back = stepBack(placeOn(leaving, form), placeOn(reached, form));
                !back.isEmpty() && !intoButtons)
                backSteps << nameOf(leaving) + QStringLiteral(" to ") + nameOf(reached) +
                                 QStringLiteral(" ") + back;
            if (reached == first)
                break;
            ASSERT_FALSE(visited.contains(reached)) << nameOf(reached).toStdString() << " twice";
            visited.append(reached);
        }
        EXPECT_LE(backSteps.size(), 1) << backSteps.join(QStringLiteral("; ")).toStdString();
        saveTabShot(name, form, visited);
        QStringList missed, extra;
        for (QWidget* w : expected) {
            if (!visited.contains(w))
                missed << nameOf(w);
        }
        for (QWidget* w : std::as_const(visited)) {
            if (!expected.contains(w))
                extra << nameOf(w);
        }
        EXPECT_EQ(missed, QStringList()) << "never reached by Tab";
        EXPECT_EQ(extra, QStringList()) << "reached by Tab, but cannot be used";
        close(name);
    }
}

// A box whose text starts what is typed into it.
bool continuedText(const QString& window, const QWidget* box) {
    return window == QStringLiteral("Bank_Send") && box->objectName() == QStringLiteral("Text1");
}

TEST_F(EveryWindowTest, AClickOrTabIntoABoxSelectsItsWholeText) {
    int checked = 0;
    for (const QString& name : names()) {
        QWidget* form = open(name);
        for (const Box& box : typingBoxes(form)) {
            // An empty box gets a text to select.
            if (auto* line = qobject_cast<QLineEdit*>(box.widget); line && line->text().isEmpty())
                line->setText(QStringLiteral("12"));
            const QString start = box.text();
            if (start.isEmpty())
                continue;
            for (Qt::FocusReason how : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
                SCOPED_TRACE((name + QLatin1Char('/') + box.widget->objectName() +
                              (how == Qt::MouseFocusReason ? QStringLiteral(" by mouse")
                                                           : QStringLiteral(" by Tab")))
                                 .toStdString());
                area.setFocus();
                if (how == Qt::MouseFocusReason)
                    QTest::mouseClick(box.clickTarget(), Qt::LeftButton, {},
                                      box.clickTarget()->rect().center());
                else
                    box.widget->setFocus(Qt::TabFocusReason);
                if (continuedText(name, box.widget)) {
                    // The caret after the words the box starts with.
                    auto* plain = static_cast<QPlainTextEdit*>(box.widget);
                    EXPECT_EQ(box.selected(), QString());
                    EXPECT_EQ(plain->textCursor().position(),
                              plain->document()->characterCount() - 1);
                } else {
                    EXPECT_EQ(box.selected(), start);
                }
                ++checked;
            }
        }
        close(name);
    }
    EXPECT_GE(checked, 300);
}

// A window of the catalog, as a clerk meets it: the cursor in its first box,
// what is typed going there, Enter on it saving nothing.
TEST_F(EveryWindowTest, TheAccountAndDriverWindowsOpenWithTheCursorInTheirFirstBox) {
    const struct {
        const char* window;
        const char* first;
    } cases[] = {{"NewAcNm", "Combo1"}, {"NewAcTyp", "Text1"}, {"NewDriver", "txtName"},
                 {"NewBank", "Text5"},  {"teach", "Text1"},    {"NewStaff", "dtAppointment"}};
    const auto accounts = [] {
        return DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt();
    };
    const int before = accounts();
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.window);
        SCOPED_TRACE(c.window);
        QWidget* form = open(name);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        auto* first = form->findChild<QWidget*>(QString::fromLatin1(c.first));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(focus == first || first->isAncestorOf(focus)) << nameOf(focus).toStdString();
        QTest::keyClick(focus, Qt::Key_Return);
        test::settle();
        EXPECT_EQ(registry.find(name), form) << "Enter closed the window";
        close(name);
    }
    EXPECT_EQ(accounts(), before);
    EXPECT_EQ(test::messages().texts(), QStringList());

    // Typed at once, the name replaces the placeholder of the driver's first box.
    QWidget* driver = open(QStringLiteral("NewDriver"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Aslam"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("35202"));
    EXPECT_EQ(driver->findChild<QLineEdit*>(QStringLiteral("txtName"))->text(),
              QStringLiteral("Aslam"));
    EXPECT_EQ(driver->findChild<QLineEdit*>(QStringLiteral("txtNic"))->text(),
              QStringLiteral("35202"));
}

// A clicked "0" takes the amount typed whole.
TEST_F(EveryWindowTest, AnAmountTypedIntoAClickedZeroBoxIsTheAmount) {
    QWidget* form = open(QStringLiteral("Exp"));
    auto* amount = form->findChild<QLineEdit*>(QStringLiteral("Text2"));
    ASSERT_EQ(amount->text(), QStringLiteral("0"));
    QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(amount->width() - 4, 4));
    QTest::keyClicks(amount, QStringLiteral("5000"));
    EXPECT_EQ(amount->text(), QStringLiteral("5000"));
}

// Lists that start blank, refilled as the admission window fills them: Down
// gives the first entry, also when there is only one.
TEST_F(EveryWindowTest, DownInABlankListGivesItsFirstEntry) {
    DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('One'), ('Two')"));
    DbConnection().exec(
        QStringLiteral("INSERT INTO T_Code (transport_code, route_name) VALUES ('T-1', 'North')"));
    const struct {
        const char* window;
        const char* list;
        const char* first;
    } cases[] = {{"newstud", "Combo3", "One"},
                 {"newstud", "Combo2", "T-1"},
                 {"NewStaff", "cboRoute", "T-1"},
                 {"teach", "Combo4", "T-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        QWidget* form = open(QString::fromLatin1(c.window));
        auto* list = form->findChild<QComboBox*>(QString::fromLatin1(c.list));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentText(), QString());
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentText(), QString::fromLatin1(c.first));
        EXPECT_EQ(list->currentIndex(), 0);
        close(QString::fromLatin1(c.window));
    }
}

} // namespace
} // namespace qm
