#pragma once

#include "ui/DataReloadable.h"

#include <QWidget>

class QDateTimeEdit;
class QLineEdit;
class QListWidget;

namespace qm {

// NewClass: adds a class, says so and closes.
class NewClassWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewClassWindow(QWidget* parent = nullptr);
    void Create();

private:
    QLineEdit* m_name = nullptr;
};

// NewSubj: adds a subject, says so and closes.
class NewSubjectWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewSubjectWindow(QWidget* parent = nullptr);
    void Add();

private:
    QLineEdit* m_name = nullptr;
};

// NewExam: adds an examination of the current session under a code no
// examination has yet, and closes.
class NewExamWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit NewExamWindow(QWidget* parent = nullptr);
    void Add();
    void reloadData() override;

private:
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QListWidget* m_existing = nullptr;
};

} // namespace qm
