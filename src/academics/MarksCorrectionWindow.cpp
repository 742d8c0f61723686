/*
 * Lets the user pick an exam, class and subject, load that paper's stored marks into an editable
 * grid, and correct or delete them. ShowResult builds a MarksCorrection model, hands it to the
 * grid and switches the buttons into editing. SaveChanges and CancelChanges end that state through
 * endEditing. Changes are written as the cursor leaves a row, through leaveRow, and refused edits
 * are reported by the grid's delegate. The flag m_discarding is shared by the window and the
 * delegate through a pointer; it is raised around every step that must close the editor without
 * storing what was typed.
 */
#include "academics/MarksCorrectionWindow.h"

#include "academics/AcademicParts.h"
#include "academics/MarksCorrection.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/RefusedBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace qm {

namespace {

// Hands a refused edit to the window once the grid has closed its editor.
class CorrectionDelegate final : public QStyledItemDelegate {
public:
    // `discarding` points at the window's own flag, so the delegate sees it change without being
    // told; `refused` receives the model's message.
    CorrectionDelegate(const bool* discarding, std::function<void(const QString&)> refused,
                       QObject* parent)
        : QStyledItemDelegate(parent), m_discarding(discarding), m_refused(std::move(refused)) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // While the window discards, the editor's text never reaches setData, so neither the cell
        // nor the held row changes.
        if (*m_discarding)
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
        // The base call has run the model's setData; a non-empty lastError afterwards means that
        // value was refused. A model other than MarksCorrection yields null here, and then nothing
        // is reported.
        auto* rows = qobject_cast<MarksCorrection*>(model);
        if (rows && !rows->lastError().isEmpty())
            m_refused(rows->lastError());
    }

private:
    const bool* m_discarding;
    std::function<void(const QString&)> m_refused;
};

} // namespace

MarksCorrectionWindow::MarksCorrectionWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("ModExam"), QStringLiteral("Modify Exam/Test Results"),
                    QSize(11000, 8400), colors::kWhite);
    QGroupBox* top =
        academic::frame(this, QString(), 120, 120, 10560, 600, colors::kFrameLightBlue);
    QLabel* heading =
        parts::label(top, QStringLiteral("Select an Examination or Test to Modify:"), font());
    parts::placeAt(heading, 240, 180, 6000, 300);

    QGroupBox* picks =
        academic::frame(this, QString(), 120, 840, 10560, 1800, colors::kFrameLightBlue);
    m_exam = academic::captionedList(picks, QStringLiteral("Combo1"), QStringLiteral("Exam Code:"),
                                     240, false);
    m_class = academic::captionedList(picks, QStringLiteral("Combo2"),
                                      QStringLiteral("Level/Form:"), 720, false);
    m_subject = academic::captionedList(picks, QStringLiteral("Combo3"), QStringLiteral("Subject:"),
                                        1200, false);
    m_show = academic::button(picks, QStringLiteral("Show Result"), 5160, 240, 1800);
    m_save = academic::button(picks, QStringLiteral("Save Changes"), 7080, 240, 1800);
    m_cancel = academic::button(picks, QStringLiteral("Cancel"), 5160, 960, 1800);
    QPushButton* exit = academic::button(picks, QStringLiteral("Exit"), 7080, 960, 1800);
    m_delete = academic::button(picks, QStringLiteral("Delete Row"), 9000, 240, 1440);

    m_gridFrame = academic::frame(this, QString(), 120, 2760, 10560, 5400, colors::kFrameLightBlue);
    m_gridFrame->setObjectName(QStringLiteral("Frame3"));
    m_grid = new QTableView(m_gridFrame);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate is owned by the grid but reads m_discarding, which lives in this window.
    m_grid->setItemDelegate(new CorrectionDelegate(
        &m_discarding, [this](const QString& why) { reportRefusal(why); }, m_grid));
    // A row chosen by its number is the current row, as a cell of it would be.
    connect(m_grid->verticalHeader(), &QHeaderView::sectionPressed, this,
            &MarksCorrectionWindow::selectRow);
    parts::placeAt(m_grid, 240, 360, 10080, 4800);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    academic::setEntries(m_exam, academic::SessionExams());
    academic::setEntries(m_subject, academic::Subjects());
    academic::setEntries(m_class, academic::Classes());
    // The window opens in the choosing state: the lists and Show Result are enabled, and Save,
    // Cancel and Delete are disabled.
    setEditing(false);

    connect(m_show, &QPushButton::clicked, this, &MarksCorrectionWindow::ShowResult);
    connect(m_save, &QPushButton::clicked, this, &MarksCorrectionWindow::SaveChanges);
    connect(m_cancel, &QPushButton::clicked, this, &MarksCorrectionWindow::CancelChanges);
    connect(m_delete, &QPushButton::clicked, this, &MarksCorrectionWindow::DeleteRow);
    connect(exit, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

void MarksCorrectionWindow::setEditing(bool editing) {
    m_exam->setEnabled(!editing);
    m_class->setEnabled(!editing);
    m_subject->setEnabled(!editing);
    m_show->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    m_delete->setEnabled(editing);
}

void MarksCorrectionWindow::ShowResult() {
    // Nothing happens until all three lists have a choice.
    if (m_exam->currentIndex() < 0 || m_class->currentIndex() < 0 || m_subject->currentIndex() < 0)
        return;
    // The grid lets go of the previous model before that model is deleted, so the grid never
    // refers to a freed object; the grid stays disabled until a new model is in place.
    m_grid->setModel(nullptr);
    m_grid->setEnabled(false);
    delete m_rows;
    m_rows = nullptr;
    MarksCorrection* rows = nullptr;
    try {
        rows = new MarksCorrection(DbConnection(), m_exam->currentText(), m_class->currentText(),
                                   m_subject->currentText(), this);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The marks could not be read."), error);
        return;
    }
    // A paper with no stored marks is not shown: the new model is deleted, the grid is left empty
    // and disabled, and the lists stay usable.
    if (rows->rowCount() == 0) {
        delete rows;
        Messages::show(QStringLiteral("No Data to Display for Modification."));
        return;
    }
    m_rows = rows;
    // setModel gives the grid a new selection model, so the row-change connection below has to be
    // made after this line, not before.
    m_grid->setModel(m_rows);
    // A row's changes are written when the user leaves it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MarksCorrectionWindow::leaveRow);
    m_grid->setEnabled(true);
    // For example, a paper with 12 stored marks titles the frame "12 Records found."
    m_gridFrame->setTitle(QString::number(m_rows->rowCount()) + QStringLiteral(" Records found."));
    setEditing(true);
    // The cursor goes to the first mark, not to where the disabled button
    // would hand it (Exit, which Enter would then press).
    m_grid->setCurrentIndex(m_rows->index(0, MarksCorrection::kObtainedColumn));
    m_grid->setFocus(Qt::OtherFocusReason);
}

// The message is captured by value because the posted call runs after this function has returned.
void MarksCorrectionWindow::reportRefusal(const QString& why) {
    // After the editor has gone, so the message box does not close it again.
    QTimer::singleShot(0, this, [this, why] { RefuseBox(m_grid, why); });
}

void MarksCorrectionWindow::leaveRow() {
    // Nothing is written while discarding. writePending returns true when no changes are held, so
    // only a real refusal is reported; by then the model has dropped that row's changes.
    if (m_rows && !m_discarding && !m_rows->writePending())
        reportRefusal(m_rows->lastError());
}

void MarksCorrectionWindow::selectRow(int row) {
    // The header can still be pressed after endEditing has detached m_rows from the grid, so the
    // attached model is checked as well as the row's range.
    if (!m_rows || m_grid->model() != m_rows || row < 0 || row >= m_rows->rowCount())
        return;
    // With no current cell the column is -1 and becomes 0, so the first column of the pressed row
    // is chosen.
    const int column = std::max(m_grid->currentIndex().column(), 0);
    // Moving the current index through the selection model raises currentRowChanged, so the row
    // being left is written just as after a cell click.
    m_grid->selectionModel()->setCurrentIndex(m_rows->index(row, column),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
}

void MarksCorrectionWindow::SaveChanges() {
    // m_rows outlives endEditing, so it is checked for rows rather than for being attached.
    if (!m_rows || m_rows->rowCount() == 0) {
        Messages::show(QStringLiteral("Nothing to Modify!"));
        return;
    }
    // Leaving the cell ends the typing; the row still being edited is written.
    m_grid->setCurrentIndex(QModelIndex());
    // On a refusal the message is shown and editing stays open with the grid as it is.
    if (!m_rows->writePending()) {
        Messages::show(m_rows->lastError());
        return;
    }
    endEditing();
}

void MarksCorrectionWindow::CancelChanges() {
    // Neither the value still being typed nor the row's held changes are written.
    m_discarding = true;
    // With the flag raised, clearing the current index closes the editor without setModelData and
    // makes leaveRow skip the write.
    m_grid->setCurrentIndex(QModelIndex());
    if (m_rows)
        m_rows->dropPending();
    endEditing();
    // The flag is lowered only after the grid is detached, so no signal raised on the way stores
    // anything.
    m_discarding = false;
}

void MarksCorrectionWindow::endEditing() {
    // Every connection from the selection model to this window, which is leaveRow, is cut first so
    // that detaching the model cannot trigger a write. m_rows is kept until the next ShowResult
    // deletes it.
    if (m_grid->selectionModel())
        disconnect(m_grid->selectionModel(), nullptr, this, nullptr);
    m_grid->setModel(nullptr);
    m_grid->setEnabled(true);
    m_gridFrame->setTitle(QString());
    setEditing(false);
    // Back to choosing the next paper.
    m_exam->setFocus(Qt::OtherFocusReason);
}

void MarksCorrectionWindow::DeleteRow() {
    if (!m_rows || m_grid->model() != m_rows)
        return;
    // The row is read before the current index is cleared below, which would make it invalid.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    if (Messages::show({m_rows->deleteQuestion(row), QString(), MessageIcon::Question,
                        MessageButtons::YesNo}) != MessageAnswer::Yes)
        return;
    // The row goes with what was typed into it.
    m_rows->dropPending();
    // Closing the editor with the flag raised keeps its text out of the model and keeps leaveRow
    // from writing.
    m_discarding = true;
    m_grid->setCurrentIndex(QModelIndex());
    m_discarding = false;
    try {
        // If the delete fails, the row and the grid stay as they were and only the failure is
        // shown.
        m_rows->deleteRow(row);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The row was not deleted."), error);
        return;
    }
    // The title counts what remains, e.g. "11 Records found." after one of 12 rows is deleted.
    m_gridFrame->setTitle(QString::number(m_rows->rowCount()) + QStringLiteral(" Records found."));
}

} // namespace qm
