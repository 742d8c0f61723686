#include "ui/DateTyping.h"

#include "ui/BoxNote.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace qm {

namespace {

bool isSeparator(QChar c) {
    return c == u'-' || c == u'/' || c == u'.' || c == u' ' || c == u',';
}

bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// The most days the month has in any year.
int mostDays(int month) {
    return QDate(2024, month, 1).daysInMonth();
}

// The typing of one box: what has been typed of the part the caret is in, and
// the parts of the date typed so far.  A date is shown only when every part
// of it was typed or kept: a day the month does not have is never moved to
// another day.  It waits while a part still to come can make it a day (29
// February, the year yet to be typed); otherwise it is refused, and the box
// goes back to the date it held before the typing and says why.
class DateTypist final : public QObject {
public:
    explicit DateTypist(QDateTimeEdit* box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Shift+Tab enters at the day as Tab does: a box entered at its
            // year made "01-03-2011" typed there the 15-Dec-2011.
            if (watched == m_box &&
                static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason) {
                QFocusEvent asTab(QEvent::FocusIn, Qt::TabFocusReason);
                QCoreApplication::sendEvent(m_box, &asTab);
                return true;
            }
            [[fallthrough]];
        case QEvent::MouseButtonPress:
            finish();
            restart();
            break;
        case QEvent::FocusOut:
            finishYear();
            finish();
            restart();
            break;
        case QEvent::KeyPress:
            return key(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return false;
    }

private:
    using Section = QDateTimeEdit::Section;

    // What may still be typed after the part just typed.
    enum class Still { Month, Year, Nothing };

    void restart() {
        m_typed.clear();
        m_section = QDateTimeEdit::NoSection;
        m_justMoved = false;
        m_typing = false;
        m_day = m_month = m_year = 0;
        m_waiting = false;
        m_refused = false;
    }

    // Returns true when the key was taken here.
    bool key(QKeyEvent* event) {
        if (isModifier(event->key()))
            return false;
        if (event->matches(QKeySequence::SelectAll)) {
            finish();
            restart();
            select(QDateTimeEdit::DaySection);
            return true;
        }
        const QString text = event->text();
        const Qt::KeyboardModifiers mods =
            event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (text.size() != 1 || !text.front().isPrint() || mods != Qt::NoModifier) {
            finishYear();
            m_typed.clear();
            m_justMoved = false;
            // Left and Right move to another part of the same date; Enter,
            // Tab, the arrows that step and the rest keep their own meaning,
            // on the date as it was typed or as it was before.
            if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
                finish();
                restart();
            }
            return false;
        }
        // The rest of a refused date makes no other date.
        if (m_box->isReadOnly() || m_refused)
            return true;
        if (!m_typing) {
            m_typing = true;
            m_before = m_box->date();
        }
        const QChar c = text.front();
        if (m_typed.isEmpty())
            m_section = m_box->currentSection();
        if (isSeparator(c)) {
            if (!m_typed.isEmpty()) {
                finishYear();
                moveOn();
            } else if (m_justMoved) {
                m_justMoved = false; // the separator after a finished part
            } else {
                moveOn();
            }
            return true;
        }
        m_justMoved = false;
        switch (m_section) {
        case QDateTimeEdit::DaySection:
            dayKey(c);
            break;
        case QDateTimeEdit::MonthSection:
            monthKey(c);
            break;
        case QDateTimeEdit::YearSection:
            yearKey(c);
            break;
        default:
            break;
        }
        return true;
    }

    void dayKey(QChar c) {
        if (!c.isDigit())
            return;
        const int value = (m_typed + c).toInt();
        if (m_typed.size() == 1 && (value < 1 || value > 31))
            return;
        m_typed += c;
        if (value == 0)
            return; // a leading 0: the day follows
        m_day = value;
        show(Still::Month);
        if (m_refused)
            return;
        if (m_typed.size() == 2 || value > 3)
            moveOn();
        else
            select(m_section);
    }

    void monthKey(QChar c) {
        if (c.isDigit()) {
            if (!m_typed.isEmpty() && !m_typed.front().isDigit())
                return;
            const int value = (m_typed + c).toInt();
            if (m_typed.size() == 1 && (value < 1 || value > 12))
                return;
            m_typed += c;
            if (value == 0)
                return;
            m_month = value;
            // "1" may still become 10, 11 or 12.
            const bool decided = m_typed.size() == 2 || value > 1;
            show(decided ? Still::Year : Still::Month);
            if (m_refused)
                return;
            if (decided)
                moveOn();
            else
                select(m_section);
            return;
        }
        if (!c.isLetter() || (!m_typed.isEmpty() && m_typed.front().isDigit()))
            return;
        const QString typed = m_typed + c;
        QList<int> matching;
        for (int month = 1; month <= 12; ++month) {
            if (m_box->locale()
                    .monthName(month, QLocale::ShortFormat)
                    .startsWith(typed, Qt::CaseInsensitive))
                matching.append(month);
        }
        if (matching.isEmpty())
            return;
        m_typed = typed;
        m_month = matching.front();
        show(matching.size() == 1 ? Still::Year : Still::Month);
        if (m_refused)
            return;
        if (matching.size() == 1)
            moveOn();
        else
            select(m_section);
    }

    void yearKey(QChar c) {
        if (!c.isDigit() || m_typed.size() == 4)
            return;
        m_typed += c;
        if (m_typed.size() == 4) {
            m_year = m_typed.toInt();
            show(Still::Nothing);
            if (m_refused)
                return;
            m_typed.clear();
            m_justMoved = true; // a separator now changes nothing
        }
        select(QDateTimeEdit::YearSection);
    }

    // Two digits of a year count as this century's when the box is left.
    void finishYear() {
        if (m_section == QDateTimeEdit::YearSection && m_typed.size() == 2) {
            m_year = 2000 + m_typed.toInt();
            show(Still::Nothing);
        }
        m_typed.clear();
    }

    // The parts typed, the others as the box shows them.
    int day() const { return m_day ? m_day : m_box->date().day(); }
    int month() const { return m_month ? m_month : m_box->date().month(); }
    int year() const { return m_year ? m_year : m_box->date().year(); }

    // "31-Apr-2026", also for a day that is none.
    QString typedDate() const {
        return QStringLiteral("%1-%2-%3")
            .arg(day(), 2, 10, QLatin1Char('0'))
            .arg(m_box->locale().monthName(month(), QLocale::ShortFormat))
            .arg(year(), 4, 10, QLatin1Char('0'));
    }

    // Shows the date typed when it is a day; else waits for what may still
    // make it one, or refuses it.
    void show(Still still) {
        const QDate date(year(), month(), day());
        if (date.isValid()) {
            m_waiting = false;
            m_box->setDate(date);
            HideBoxNote(m_box);
            return;
        }
        const bool mayBecomeADay =
            still == Still::Month || (still == Still::Year && day() <= mostDays(month()));
        if (!mayBecomeADay) {
            refuse();
            return;
        }
        m_waiting = true;
        ShowBoxNote(m_box,
                    QStringLiteral("There is no %1: type the rest of the date.").arg(typedDate()));
    }

    // The typing is over: a date still waiting for its day is refused.
    void finish() {
        if (m_waiting)
            refuse();
    }

    void refuse() {
        const QString none = typedDate();
        m_box->setDate(m_before);
        ShowBoxNote(m_box, QStringLiteral("There is no %1: the date stays %2.")
                               .arg(none, m_box->date().toString(dateFormat())));
        const bool typingOn = m_box->hasFocus();
        restart();
        if (typingOn) {
            m_refused = true;
            select(QDateTimeEdit::DaySection);
        }
    }

    void moveOn() {
        m_typed.clear();
        m_justMoved = true;
        if (m_section != QDateTimeEdit::NoSection)
            m_box->setCurrentSection(m_section);
        const int index = std::min(m_box->currentSectionIndex() + 1, m_box->sectionCount() - 1);
        m_section = m_box->sectionAt(index);
        select(m_section);
    }

    void select(Section section) {
        m_box->setCurrentSection(section);
        m_box->setSelectedSection(section);
    }

    QDateTimeEdit* m_box;
    QString m_typed;
    Section m_section = QDateTimeEdit::NoSection;
    bool m_justMoved = false;
    bool m_typing = false; // a date is being typed
    QDate m_before;        // the box's date when the typing began
    int m_day = 0;         // the parts typed; 0 for one not typed
    int m_month = 0;
    int m_year = 0;
    bool m_waiting = false; // the parts typed make no day yet
    bool m_refused = false; // until the typing ends: what was typed was refused
};

} // namespace

void TypedDates(QDateTimeEdit* box) {
    // The program's own three-letter month names ("Sep", never a language's
    // "Sept"), whatever the desktop's language: the C locale's, fixed in Qt.
    box->setLocale(QLocale::c());
    box->setDisplayFormat(dateFormat());
    auto* typist = new DateTypist(box);
    box->installEventFilter(typist);
    // A click lands on the box's inner line edit.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->installEventFilter(typist);
}

} // namespace qm
