/*
 * Live holds are counted in one file-level integer. Each hold keeps guarded pointers to the
 * widgets it disabled itself, so its destructor enables only those again and skips any deleted
 * meanwhile.
 */
#include "ui/CommandHold.h"

#include "ui/MainFrame.h"

namespace qm {

namespace {
int holds = 0;
}

CommandHold::CommandHold(QWidget* worker, const QList<QWidget*>& controls) {
    ++holds;
    for (QWidget* control : controls)
        disable(control);
    // Without a current main frame, only the given controls are disabled.
    if (MainFrame* main = MainFrame::current()) {
        for (QWidget* surface : main->commandSurfaces(worker))
            disable(surface);
    }
}

CommandHold::~CommandHold() {
    --holds;
    for (const QPointer<QWidget>& widget : std::as_const(m_disabled)) {
        if (widget)
            widget->setEnabled(true);
    }
}

bool CommandHold::active() {
    return holds > 0;
}

void CommandHold::disable(QWidget* widget) {
    // One that was disabled already stays so afterwards.
    if (!widget || !widget->isEnabled())
        return;
    widget->setEnabled(false);
    m_disabled.append(widget);
}

} // namespace qm
