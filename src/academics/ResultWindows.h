#pragma once

#include "reports/ReportControl.h"
#include "ui/DataReloadable.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace qm {

class StudentPicker;

// cls_result: the class result with positions, printed on its own control.
class ClassResultWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit ClassResultWindow(QWidget* parent = nullptr);
    void ClassResult();
    void reloadData() override;
    ReportControl& control() { return m_cr1; }

private:
    QComboBox* m_class = nullptr;
    QComboBox* m_exam = nullptr;
    ReportControl m_cr1{QStringLiteral("cr1")};
};

// Subj_result: the marks of one class in one subject of one examination.
class SubjectResultWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit SubjectResultWindow(QWidget* parent = nullptr);
    void ViewResult();
    void reloadData() override;

private:
    QComboBox* m_class = nullptr;
    QComboBox* m_exam = nullptr;
    QComboBox* m_subject = nullptr;
};

// Stud_reslt: one student's marks in one examination.
class StudentResultWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit StudentResultWindow(QWidget* parent = nullptr);
    void ViewResult();
    void reloadData() override;

private:
    QLabel* m_label = nullptr;
    StudentPicker* m_student = nullptr;
    QComboBox* m_exam = nullptr;
};

// cls_result_Year: the session's examinations of every student of one class.
class ClassYearWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit ClassYearWindow(QWidget* parent = nullptr);
    void ViewResult();
    void reloadData() override;

private:
    QComboBox* m_class = nullptr;
};

// Stud_result_Year: the session's examinations of one student.
class StudentYearWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit StudentYearWindow(QWidget* parent = nullptr);
    void ViewResult();
    void reloadData() override;

private:
    QLabel* m_label = nullptr;
    StudentPicker* m_student = nullptr;
};

// viewClassrpt: the students on roll of one class.
class ClassListWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit ClassListWindow(QWidget* parent = nullptr);
    void ViewReport();
    void reloadData() override;

private:
    QComboBox* m_class = nullptr;
};

} // namespace qm
