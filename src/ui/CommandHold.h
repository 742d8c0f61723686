#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace qm {

// While one lives, nothing but the work in hand can reach the database: the
// main window's menus and tool bars, every other child window and the given
// controls of the working window are disabled, and the main window runs no
// command, whether from a menu, a tool bar, a shortcut or code.  What it
// disabled is enabled again when it goes, whatever became of the work.
class CommandHold {
public:
    // `worker`: the form doing the work; `controls`: those of its controls
    // that would start the work again or change its input.
    CommandHold(QWidget* worker, const QList<QWidget*>& controls);
    ~CommandHold();
    CommandHold(const CommandHold&) = delete;
    CommandHold& operator=(const CommandHold&) = delete;

    // True while any hold lives.
    static bool active();

private:
    void disable(QWidget* widget);

    QList<QPointer<QWidget>> m_disabled;
};

} // namespace qm
