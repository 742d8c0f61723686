#include "ui/BoxNote.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace qm {

namespace {

// Long enough to read a sentence twice.
constexpr int kShownMs = 8000;

// The box's note, kept by the box: it goes with the box and hides when the
// box is hidden (its window closed).  The note itself stands in the box's
// window, so that it can lie over the boxes below.
class NoteKeeper final : public QObject {
public:
    explicit NoteKeeper(QWidget* box) : QObject(box) {
        setObjectName(QStringLiteral("BoxNoteKeeper"));
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &NoteKeeper::hide);
        box->installEventFilter(this);
    }
    ~NoteKeeper() override { delete m_note.data(); }

    static NoteKeeper* of(const QWidget* box) {
        return box->findChild<NoteKeeper*>(QStringLiteral("BoxNoteKeeper"),
                                           Qt::FindDirectChildrenOnly);
    }

    void show(const QString& text) {
        QWidget* box = static_cast<QWidget*>(parent());
        QWidget* host = box->window();
        if (!m_note || m_note->parentWidget() != host) {
            delete m_note.data();
            m_note = makeNote(host);
        }
        m_note->setText(text);
        place(box);
        m_note->show();
        m_note->raise();
        m_timer.start(kShownMs);
    }

    void hide() {
        m_timer.stop();
        if (m_note)
            m_note->hide();
    }

    QString text() const { return m_note && !m_note->isHidden() ? m_note->text() : QString(); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            hide();
        return false;
    }

private:
    static QLabel* makeNote(QWidget* host) {
        auto* note = new QLabel(host);
        note->setObjectName(QStringLiteral("BoxNote"));
        note->setTextFormat(Qt::PlainText);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setFocusPolicy(Qt::NoFocus);
        note->setAutoFillBackground(true);
        // The desktop's own look for a hint.
        note->setPalette(QToolTip::palette());
        note->setFont(QToolTip::font());
        note->setFrameShape(QFrame::Box);
        note->setMargin(2);
        return note;
    }

    // Above the box, over what the clerk has just left, rather than over the
    // box Tab goes to next; below it when the window has no room above.
    void place(const QWidget* box) {
        QWidget* host = m_note->parentWidget();
        m_note->adjustSize();
        QPoint at = box->mapTo(host, QPoint(0, -m_note->height()));
        if (at.y() < 0)
            at.setY(box->mapTo(host, QPoint(0, box->height())).y());
        at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - m_note->width())));
        at.setY(std::max(0, at.y()));
        m_note->move(at);
    }

    QPointer<QLabel> m_note;
    QTimer m_timer;
};

} // namespace

void ShowBoxNote(QWidget* box, const QString& text) {
    NoteKeeper* keeper = NoteKeeper::of(box);
    if (!keeper)
        keeper = new NoteKeeper(box);
    keeper->show(text);
}

void HideBoxNote(QWidget* box) {
    if (NoteKeeper* keeper = NoteKeeper::of(box))
        keeper->hide();
}

QString BoxNoteText(const QWidget* box) {
    const NoteKeeper* keeper = NoteKeeper::of(box);
    return keeper ? keeper->text() : QString();
}

} // namespace qm
