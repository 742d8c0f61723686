/*
 * Builds the pieces the academic windows share: form setup, titled frames, captioned drop-downs,
 * buttons and a labelled list, all placed in design twips, plus readers for the class, subject and
 * session examination lists and a printer that drives the main window's cr1 report control. The
 * three list readers go through readList, so a DbError from the database becomes a logged failure
 * and an empty list instead of reaching the window.
 */
#include "academics/AcademicParts.h"

#include "academics/ExamLists.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "reports/MainReportControls.h"
#include "reports/PrepareReport.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/ReadingOrder.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace qm::academic {

void setUp(QWidget* form, const QString& name, const QString& caption, QSize twips,
           const QColor& back) {
    form->setObjectName(name);
    form->setWindowTitle(caption);
    // Every form set up here gets the same font; captioned and existingList then hand
    // parent->font() to their labels, so the captions match the form.
    form->setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    parts::fillBackground(form, back);
    form->resize(twipsToPixels(twips));
}

QGroupBox* frame(QWidget* parent, const QString& title, int left, int top, int width, int height,
                 const QColor& back) {
    QGroupBox* box = parts::colouredGroup(parent, title, back, QString());
    parts::placeAt(box, left, top, width, height);
    return box;
}

QLabel* captioned(QWidget* parent, QWidget* control, const QString& caption, int top, int height) {
    // Every captioned row uses the same fixed column layout, so captions and controls line up from
    // row to row and from form to form.
    return parts::captionedRow(parent, control, caption, parent->font(), {240, 1800, 2100, 2640},
                               top, height);
}

QComboBox* captionedList(QWidget* parent, const QString& name, const QString& caption, int top,
                         bool editable) {
    QComboBox* box = editable ? parts::typingList(parent, name) : new QComboBox(parent);
    // The name is set again after typingList, so both kinds of box carry `name` whatever
    // typingList itself does with it.
    box->setObjectName(name);
    captioned(parent, box, caption, top);
    return box;
}

QPushButton* button(QWidget* parent, const QString& caption, int left, int top, int width,
                    int height) {
    return parts::button(parent, caption, left, top, width, height);
}

QListWidget* existingList(QWidget* parent, const QString& caption, int left, int top, int width,
                          int height) {
    QLabel* label = parts::label(parent, caption, parent->font());
    // The label is 255 twips tall and the list starts 300 twips below `top`, which leaves a
    // 45-twip gap between them.
    parts::placeAt(label, left, top, width, 255);
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("List1"));
    ShowsOnly(list);
    parts::placeAt(list, left, top + 300, width, height);
    // Setting the list as the buddy makes the label's mnemonic move focus to the list.
    label->setBuddy(list);
    return list;
}

void setEntries(QComboBox* box, const QStringList& entries) {
    box->clear();
    box->addItems(entries);
    // Adding items to an empty combo box selects the first one, so the index is reset to -1 to
    // leave nothing chosen; editable boxes also lose any typed text.
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->clearEditText();
}

QStringList readList(const QString& what, const std::function<QStringList()>& read) {
    try {
        // Only DbError is caught here; any other exception passes on to the caller.
        return read();
    } catch (const DbError& error) {
        LogFailure(what, error);
        return {};
    }
}

QStringList SessionExams() {
    return readList(QStringLiteral("The examinations could not be listed."),
                    [] { return SessionExamCodes(DbConnection(), Shared().CurrentSession); });
}

QStringList Classes() {
    return readList(QStringLiteral("The classes could not be listed."),
                    [] { return ClassNames(DbConnection()); });
}

QStringList Subjects() {
    return readList(QStringLiteral("The subjects could not be listed."),
                    [] { return SubjectNames(DbConnection()); });
}

bool PrintOnMainCr1(const QString& file, const QString& selection, const QString& heading) {
    MainFrame* main = MainFrame::current();
    // With no main window, nothing is prepared or printed.
    if (!main)
        return false;
    ReportControl& cr1 = main->reports().cr1;
    // cr1 is shared with other reports, so it is prepared first and only then given this report's
    // file, selection and heading.
    PrepareReport(cr1);
    // The file name is resolved inside the program folder, so callers pass a bare report file
    // name.
    cr1.setReportFile(ProgramFolder::file(file));
    cr1.setRecordSelection(selection);
    cr1.setReportHeading(heading);
    return cr1.run();
}

} // namespace qm::academic
