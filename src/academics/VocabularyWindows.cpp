/*
 * Defines three small entry windows for adding a class, a subject or an examination. Each lays out
 * its fields with nameBox or datePicker, and lists existing entries for reference. On click it
 * calls the matching database add function. A DbError is shown through ShowFailure and the window
 * stays open with the typed text; success closes the window. Only the exam window reloads its list
 * through reloadData, and it alone reports a code that already exists.
 */
#include "academics/VocabularyWindows.h"

#include "academics/AcademicParts.h"
#include "academics/ExamLists.h"
#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DateTyping.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/SelectAllOnFocus.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace qm {

namespace {

QLineEdit* nameBox(QWidget* parent, const QString& name) {
    QLineEdit* box = parts::textBox(parent, name, parent->font());
    // The placeholder and the select-all-on-focus behaviour are attached as the box is made, so
    // every name box behaves the same way.
    EmptyPlaceholder::start(box);
    SelectAllOnFocus(box);
    return box;
}

QDateTimeEdit* datePicker(QWidget* parent, const QString& name) {
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    TypedDates(picker);
    // Starts at today's date from Clock combined with the current time of day.
    picker->setDateTime(QDateTime(Clock::today(), QTime::currentTime()));
    return picker;
}

} // namespace

NewClassWindow::NewClassWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("NewClass"), QStringLiteral("Create New Class/Level"),
                    QSize(5280, 4200), colors::kFrameLightBlue);
    QLabel* prompt = parts::label(
        this, QStringLiteral("Please Enter a Short Name for the New Class / Level  e.g Prep"),
        font());
    prompt->setWordWrap(true);
    parts::placeAt(prompt, 240, 120, 4800, 495);
    m_name = nameBox(this, QStringLiteral("Text1"));
    parts::placeAt(m_name, 240, 660, 3240, 330);
    // The buddy lets the prompt's mnemonic move focus to the name box.
    prompt->setBuddy(m_name);
    QPushButton* create = academic::button(this, QStringLiteral("Create"), 3600, 600, 1335);
    QListWidget* existing =
        academic::existingList(this, QStringLiteral("Existing Class/Level"), 240, 1200, 4800, 2400);
    // The list is filled once at construction; the class does not implement DataReloadable, so it
    // does not refresh.
    existing->addItems(academic::Classes());
    connect(create, &QPushButton::clicked, this, &NewClassWindow::Create);
}

void NewClassWindow::Create() {
    // The text goes to AddClass exactly as typed. On failure the window stays open so the name can
    // be corrected.
    try {
        AddClass(DbConnection(), m_name->text());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The class was not created."), error);
        return;
    }
    Messages::show(QStringLiteral("Class Created."));
    closeWindow(this);
}

NewSubjectWindow::NewSubjectWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("NewSubj"), QStringLiteral("Add New Subject"),
                    QSize(5280, 4320), colors::kFrameLightBlue);
    m_name = nameBox(this, QStringLiteral("Text1"));
    academic::captioned(this, m_name, QStringLiteral("Subject Name:"), 240);
    QListWidget* existing =
        academic::existingList(this, QStringLiteral("Current Subjects"), 240, 720, 4800, 2520);
    existing->addItems(academic::Subjects());
    QPushButton* add = academic::button(this, QStringLiteral("Add"), 2280, 3660);
    QPushButton* cancel = academic::button(this, QStringLiteral("Cancel"), 3720, 3660);
    connect(add, &QPushButton::clicked, this, &NewSubjectWindow::Add);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

void NewSubjectWindow::Add() {
    // Only an empty box is ignored; text made only of spaces is still passed on.
    if (m_name->text().isEmpty())
        return;
    try {
        AddSubject(DbConnection(), m_name->text());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The subject was not created."), error);
        return;
    }
    Messages::show(QStringLiteral("Subject Created."));
    closeWindow(this);
}

NewExamWindow::NewExamWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("NewExam"), QStringLiteral("Add New Exam"),
                    QSize(8160, 3300), colors::kFrameLightBlue);
    m_code = nameBox(this, QStringLiteral("Text1"));
    academic::captioned(this, m_code, QStringLiteral("Exam Code:"), 240);
    m_name = nameBox(this, QStringLiteral("Text2"));
    academic::captioned(this, m_name, QStringLiteral("Exam Name:"), 720);
    m_from = datePicker(this, QStringLiteral("DTPicker1"));
    academic::captioned(this, m_from, QStringLiteral("From:"), 1200);
    m_to = datePicker(this, QStringLiteral("DTPicker2"));
    academic::captioned(this, m_to, QStringLiteral("To:"), 1680);
    m_existing =
        academic::existingList(this, QStringLiteral("Existing Exams"), 5040, 240, 2880, 2520);
    QPushButton* add = academic::button(this, QStringLiteral("Add"), 2100, 2520);
    QPushButton* cancel = academic::button(this, QStringLiteral("Cancel"), 3540, 2520);
    connect(add, &QPushButton::clicked, this, &NewExamWindow::Add);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
    reloadData();
}

void NewExamWindow::reloadData() {
    // Cleared first so that repeated reloads do not pile up entries.
    m_existing->clear();
    m_existing->addItems(academic::SessionExams());
}

void NewExamWindow::Add() {
    // Both the code and the name are required; the dates always carry a value.
    if (m_code->text().isEmpty() || m_name->text().isEmpty())
        return;
    // Only the dates of the pickers are used, and the session is read from Shared() at the time of
    // the click.
    const NewExamination exam{m_code->text(), m_name->text(), m_from->date(), m_to->date(),
                              Shared().CurrentSession};
    try {
        // A false result means the code already exists; the window stays open so a different code
        // can be typed.
        if (!AddExam(DbConnection(), exam)) {
            Messages::show(QStringLiteral("An examination with this code already exists. "
                                          "Please enter another code."));
            return;
        }
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The examination was not added."), error);
        return;
    }
    // Unlike the class and subject windows, the exam window closes without a confirmation message.
    closeWindow(this);
}

} // namespace qm
