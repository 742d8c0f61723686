#pragma once

#include <QWidget>

namespace qm {

// Update: there is no update check; its buttons do nothing and the window
// stays open until its close box closes it.
class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget* parent = nullptr);
};

} // namespace qm
