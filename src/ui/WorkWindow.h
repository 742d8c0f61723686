#pragma once

#include "ui/ChildWindow.h"

namespace qm {

// A sizable child window, shown maximised.  One that stays maximised puts
// itself back to maximised after every resize or state change, so it can be
// neither restored nor minimised.
class WorkWindow : public ChildWindow {
    Q_OBJECT
public:
    WorkWindow(QWidget* form, bool staysMaximised, QWidget* parent = nullptr);

    bool staysMaximised() const { return m_staysMaximised; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void maximiseAgainIfNeeded();
    bool inFront() const;

    bool m_staysMaximised;
    bool m_maximisePending = false;
};

} // namespace qm
