/*
 * Two small windows print ID cards through their own ReportControl: one for every student of a
 * chosen class, one for a single student by number. Each Print returns quietly on an empty choice
 * and otherwise hands the choice to PrintClassIdCards or PrintStudentIdCard. reloadData refills
 * the list and also runs from the constructor.
 */
#include "students/IdCardWindows.h"

#include "core/Messages.h"
#include "core/SharedValues.h"
#include "students/StudentParts.h"
#include "students/StudentPrints.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace qm {

ClassIdCardWindow::ClassIdCardWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ID_Class"));
    setWindowTitle(QStringLiteral("Print Classwise ID Cards"));
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Please Select a Class/Level to view:"), this), 0, 0,
                    1, 2);
    auto* caption = new QLabel(QStringLiteral("Class/Level:"), this);
    m_class = new QComboBox(this);
    m_class->setObjectName(QStringLiteral("Combo1"));
    caption->setBuddy(m_class);
    grid->addWidget(caption, 1, 0);
    grid->addWidget(m_class, 1, 1);
    auto* print = new StyledButton(QStringLiteral("Print"), this);
    grid->addWidget(print, 2, 1);
    resize(420, 130);
    connect(print, &QPushButton::clicked, this, &ClassIdCardWindow::Print);
    reloadData();
}

void ClassIdCardWindow::reloadData() {
    m_class->clear();
    // Class names come from the lLevel column of lClass; the index of -1 leaves none chosen, so
    // Print does nothing until the user picks one.
    m_class->addItems(studentparts::listColumn(QStringLiteral("SELECT lLevel FROM lClass")));
    m_class->setCurrentIndex(-1);
}

void ClassIdCardWindow::Print() {
    const QString className = m_class->currentText();
    if (className.isEmpty())
        return;
    PrintClassIdCards(m_control, className);
}

StudentIdCardWindow::StudentIdCardWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ID_Stud"));
    setWindowTitle(QStringLiteral("Print ID Card"));
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Please Select a Student:"), this), 0, 0, 1, 2);
    m_caption = new QLabel(QStringLiteral("VNO:"), this);
    m_picker = new StudentPicker(PickerLoads{}, this);
    m_picker->setObjectName(QStringLiteral("Combo1"));
    m_caption->setBuddy(m_picker);
    grid->addWidget(m_caption, 1, 0);
    grid->addWidget(m_picker, 1, 1);
    auto* print = new StyledButton(QStringLiteral("Print"), this);
    grid->addWidget(print, 2, 1);
    resize(420, 130);
    connect(print, &QPushButton::clicked, this, &StudentIdCardWindow::Print);
    reloadData();
}

void StudentIdCardWindow::reloadData() {
    m_picker->fill(StudentList::Session);
    m_caption->setText(Shared().RollNoLabel); // as loaded with the settings
}

void StudentIdCardWindow::Print() {
    const QString typed = m_picker->currentText();
    if (typed.isEmpty())
        return;
    // Typed text that WholeStudentNumber does not turn into a number gets the range message
    // instead of a print.
    const std::optional<int> vno = WholeStudentNumber(typed);
    if (!vno) {
        Messages::show(QStringLiteral("A student number is a whole number from 1 to 32767."));
        return;
    }
    PrintStudentIdCard(m_control, *vno, Shared().RollNoLabel);
}

} // namespace qm
