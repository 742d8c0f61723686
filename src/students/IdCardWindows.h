/*
 * Declares the class-wise and single-student ID card windows, each owning a ReportControl created
 * with its report's name.
 */
#pragma once

#include "reports/ReportControl.h"
#include "ui/DataReloadable.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace qm {

class StudentPicker;

// ID_Class: the ID cards of a class's students on roll.
class ClassIdCardWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit ClassIdCardWindow(QWidget* parent = nullptr);
    void Print();
    void reloadData() override;
    // Gives callers the window's own report control, the same one Print passes on.
    ReportControl& control() { return m_control; }

private:
    QComboBox* m_class = nullptr;
    ReportControl m_control{QStringLiteral("cr_id_class")};
};

// ID_Stud: one student's ID card.
class StudentIdCardWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit StudentIdCardWindow(QWidget* parent = nullptr);
    void Print();
    void reloadData() override;
    ReportControl& control() { return m_control; }

private:
    StudentPicker* m_picker = nullptr;
    QLabel* m_caption = nullptr;
    ReportControl m_control{QStringLiteral("cr_id_sin")};
};

} // namespace qm
