#pragma once

#include <QWidget>

namespace qm {

// Windows of the task list and the stock, which are laid out but not built:
// they read nothing, store nothing, and their buttons do nothing.
class NewTaskWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewTaskWindow(QWidget* parent = nullptr);
};

class ModifyTaskWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModifyTaskWindow(QWidget* parent = nullptr);
};

class ModifyStockWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModifyStockWindow(QWidget* parent = nullptr);
};

} // namespace qm
