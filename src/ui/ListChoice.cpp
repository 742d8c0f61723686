#include "ui/ListChoice.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <utility>

namespace qm {

namespace {

class ChoiceWatcher final : public QObject {
public:
    ChoiceWatcher(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_choose(std::move(choose)) {
        view->installEventFilter(this);
        m_viewport->installEventFilter(this);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { becameCurrent(current); });
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            // A click that made the entry current was answered as it did so.
            if (index.isValid() && index == m_currentAtPress)
                m_choose(index);
        });
    }

    // Events also reach here while the view is being destroyed: only the
    // pointers are compared before the event is known to be the clerk's.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_viewport && event->type() == QEvent::MouseButtonPress)
            m_currentAtPress = m_view->currentIndex();
        if (watched != m_view)
            return false;
        if (event->type() == QEvent::FocusIn) {
            // Qt makes the first entry current when a list without one gets
            // the focus, unless told it has none: then Down gives the first
            // entry, as in a list that shows none, and Tab chooses nothing.
            if (!m_view->currentIndex().isValid())
                m_view->setCurrentIndex(QModelIndex());
        } else if (event->type() == QEvent::KeyPress) {
            // A cell being edited has the keys in its editor, not here.
            const auto* key = static_cast<QKeyEvent*>(event);
            // Qt takes every key in a list without a current entry to its
            // first entry: End and Page Down go on from there.
            if (!m_view->currentIndex().isValid() &&
                (key->key() == Qt::Key_End || key->key() == Qt::Key_PageDown))
                startAtFirstEntry();
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                m_view->currentIndex().isValid())
                m_choose(m_view->currentIndex());
        }
        return false;
    }

private:
    // Made current without being chosen: the key that follows moves on.
    void startAtFirstEntry() {
        const QModelIndex first = m_view->model()->index(0, 0, m_view->rootIndex());
        if (!first.isValid())
            return;
        m_quiet = true;
        m_view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        m_quiet = false;
    }

    void becameCurrent(const QModelIndex& current) {
        if (!current.isValid() || m_quiet)
            return;
        // A click marks its entry only after making it current: marked now,
        // the entry shown is the one chosen while it is being answered.
        QItemSelectionModel* selection = m_view->selectionModel();
        if (!selection->isSelected(current)) {
            QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
            if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
                how |= QItemSelectionModel::Rows;
            selection->select(current, how);
        }
        m_choose(current);
    }

    QAbstractItemView* m_view;
    QWidget* m_viewport;
    std::function<void(const QModelIndex&)> m_choose;
    QPersistentModelIndex m_currentAtPress;
    bool m_quiet = false;
};

} // namespace

void ActOnChoice(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose) {
    new ChoiceWatcher(view, std::move(choose));
}

} // namespace qm
