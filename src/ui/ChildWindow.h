#pragma once

#include <QMdiSubWindow>

namespace qm {

// The frame of a window shown inside the main window: wraps the window's own
// form (a plain QWidget) and is deleted when closed.
class ChildWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit ChildWindow(QWidget* form, QWidget* parent = nullptr);

    QWidget* form() const { return widget(); }

Q_SIGNALS:
    // The window accepted its close and is going away.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_opened = false;
};

// Closes the window a form stands in: its child-window frame when it has one,
// else its top-level window.
void closeWindow(QWidget* form);

// The widget whose outer size is the window's: the child-window frame or the top-level window.
QWidget* outerWindow(QWidget* form);

} // namespace qm
