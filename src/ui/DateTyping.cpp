#include "ui/DateTyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace qm {

namespace {

bool isSeparator(QChar c) {
    return c == u'-' || c == u'/' || c == u'.' || c == u' ' || c == u',';
}

// The typing of one box: what has been typed of the part the caret is in.
class DateTypist final : public QObject {
public:
    explicit DateTypist(QDateTimeEdit* box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            restart();
            break;
        case QEvent::FocusOut:
            finishYear();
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

    void restart() {
        m_typed.clear();
        m_section = QDateTimeEdit::NoSection;
        m_justMoved = false;
        m_day = 0;
    }

    // Returns true when the key was taken here.
    bool key(QKeyEvent* event) {
        if (event->matches(QKeySequence::SelectAll)) {
            restart();
            select(QDateTimeEdit::DaySection);
            return true;
        }
        const QString text = event->text();
        const Qt::KeyboardModifiers mods =
            event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (text.size() != 1 || !text.front().isPrint() || mods != Qt::NoModifier) {
            // Enter, Tab, the arrows and the rest keep their own meaning.
            finishYear();
            m_typed.clear();
            m_justMoved = false;
            return false;
        }
        if (m_box->isReadOnly())
            return true;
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
        show(m_box->date().year(), m_box->date().month());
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
            show(m_box->date().year(), value);
            if (m_typed.size() == 2 || value > 1)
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
        show(m_box->date().year(), matching.front());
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
            show(m_typed.toInt(), m_box->date().month());
            m_typed.clear();
            m_justMoved = true; // a separator now changes nothing
        }
        select(QDateTimeEdit::YearSection);
    }

    // Two digits of a year count as this century's when the box is left.
    void finishYear() {
        if (m_section == QDateTimeEdit::YearSection && m_typed.size() == 2)
            show(2000 + m_typed.toInt(), m_box->date().month());
        m_typed.clear();
    }

    // The box's date with this year and month, and the day typed (or kept),
    // no later than the month's last day.
    void show(int year, int month) {
        const QDate now = m_box->date();
        if (m_day == 0)
            m_day = now.day();
        const int days = QDate(year, month, 1).daysInMonth();
        const QDate date(year, month, std::min(m_day, days));
        if (date.isValid())
            m_box->setDate(date);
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
    int m_day = 0; // the day typed, kept while the month may not have it
};

} // namespace

void TypedDates(QDateTimeEdit* box) {
    // Month names in the form the office knows, whatever the desktop's language.
    box->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    box->setDisplayFormat(dateFormat());
    auto* typist = new DateTypist(box);
    box->installEventFilter(typist);
    // A click lands on the box's inner line edit.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->installEventFilter(typist);
}

} // namespace qm
