/*
 * Builds a read-only student search window. The text box, field list and partial checkbox feed
 * SearchStudents, and the rows found fill a grid. RunSearch runs on the Search button or on Enter
 * in the text box. It maps the list position to a SearchField and shows database errors with
 * ShowFailure. Choosing a cell turns its text into a student number with ChosenStudentNumber.
 * m_chosen holds that number, with zero meaning none, and decides whether Open Records is enabled
 * and what it opens.
 */
#include "students/SearchWindow.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "db/Database.h"
#include "students/StudentRecords.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/ListChoice.h"
#include "ui/OpenOnStudent.h"
#include "ui/StyledButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

QGroupBox* frame(QWidget* parent, const QColor& color, const char* name) {
    // Each frame is a coloured group box with no title and the given object name.
    return parts::colouredGroup(parent, QString(), color, QString::fromLatin1(name));
}

} // namespace

SearchWindow::SearchWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Search"));
    setWindowTitle(QStringLiteral("Search"));
    parts::fillBackground(this, Qt::white);
    const QFont verdana = designFont(QStringLiteral("Verdana"), 8.25, true);
    const QFont tahoma = designFont(QStringLiteral("Tahoma"), 8.25, true);

    QGroupBox* outer = frame(this, QColor(0xFF, 0xFF, 0x00), "Frame4");
    QGroupBox* controls = frame(outer, QColor(0x00, 0x00, 0xFF), "Frame1");
    auto* controlRow = new QHBoxLayout(controls);
    QLabel* searchCaption = parts::label(controls, QStringLiteral("Search:"), verdana, Qt::white);
    m_text = parts::textBox(controls, QStringLiteral("Text1"), tahoma);
    searchCaption->setBuddy(m_text);
    QLabel* fieldCaption = parts::label(controls, QStringLiteral("In Field:"), verdana, Qt::white);
    m_field = new QComboBox(controls);
    m_field->setObjectName(QStringLiteral("Combo1"));
    m_field->setFont(verdana);
    m_field->addItems({QStringLiteral("Name"), QStringLiteral("Father Name"),
                       QStringLiteral("Location"), QStringLiteral("AWR NO")});
    // No field is selected at first, so RunSearch does nothing until the user picks one.
    m_field->setCurrentIndex(-1);
    fieldCaption->setBuddy(m_field);
    m_partial = new QCheckBox(QStringLiteral("Partial Search String"), controls);
    m_partial->setObjectName(QStringLiteral("Check1"));
    parts::setPaletteColor(m_partial, QPalette::WindowText, Qt::white);
    auto* search = new StyledButton(QStringLiteral("Search"), controls);
    controlRow->addWidget(searchCaption);
    controlRow->addWidget(m_text, 1);
    controlRow->addWidget(fieldCaption);
    controlRow->addWidget(m_field);
    controlRow->addWidget(m_partial);
    controlRow->addWidget(search);

    QGroupBox* results = frame(outer, QColor(0xFF, 0x00, 0x00), "Frame2");
    auto* resultColumn = new QVBoxLayout(results);
    m_count = parts::label(results, QString(), tahoma);
    m_count->setObjectName(QStringLiteral("Label1"));
    m_grid = new QTableWidget(0, 5, results);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("vno"), QStringLiteral("name"),
                                       QStringLiteral("fname"), QStringLiteral("location"),
                                       QStringLiteral("class")});
    // The grid is read only and allows a single selection, since ChooseCell looks only at the
    // current cell.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    resultColumn->addWidget(m_count);
    resultColumn->addWidget(m_grid, 1);

    QGroupBox* chosen = frame(outer, QColor(0x00, 0x80, 0x00), "Frame3");
    auto* chosenRow = new QHBoxLayout(chosen);
    m_cell = parts::label(chosen, QString(), designFont(QStringLiteral("Verdana"), 14.25, true),
                          Qt::white);
    m_cell->setObjectName(QStringLiteral("Label5"));
    m_open = new StyledButton(QStringLiteral("Open Records"), chosen);
    // Open Records stays off until ChooseCell finds a nonzero student number.
    m_open->setEnabled(false);
    chosenRow->addWidget(m_cell, 1);
    chosenRow->addWidget(m_open);

    auto* outerColumn = new QVBoxLayout(outer);
    outerColumn->addWidget(controls);
    outerColumn->addWidget(results, 1);
    outerColumn->addWidget(chosen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);

    // The filter catches Enter in the text box, so the user can type and press Enter to search.
    m_text->installEventFilter(this);
    connect(m_field, &QComboBox::activated, this, [this](int index) {
        // Picking Name, Father Name or Location ticks Partial Search String, and picking AWR NO
        // clears it. This follows only user picks (activated), and the user can still change the
        // box afterwards.
        m_partial->setChecked(m_field->itemText(index) != QStringLiteral("AWR NO"));
    });
    connect(search, &QPushButton::clicked, this, &SearchWindow::RunSearch);
    // ChooseCell reads the grid's current item itself, so the index passed in is not used.
    ActOnChoice(m_grid, [this](const QModelIndex&) { ChooseCell(); });
    connect(m_open, &QPushButton::clicked, this, &SearchWindow::OpenRecords);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    // Return and Enter are consumed once the search has run. Every other event goes on to the
    // default handling.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunSearch();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchWindow::RunSearch() {
    const QString text = m_text->text();
    // Blank text or no chosen field means no search. The text is not trimmed, so a single space is
    // still searched.
    if (text.isEmpty() || m_field->currentIndex() < 0)
        return;
    // This array must follow the order of the items added to m_field, because the combo index
    // picks from it directly: index 3, AWR NO, gives SearchField::AwrNo.
    static const SearchField fields[] = {SearchField::Name, SearchField::FatherName,
                                         SearchField::Location, SearchField::AwrNo};
    const SearchField field = fields[m_field->currentIndex()];
    // The grid is disabled during the query. It is cleared with its signals blocked, so removing
    // the rows does not emit selection changes.
    m_grid->setEnabled(false);
    {
        const QSignalBlocker quiet(m_grid);
        m_grid->setRowCount(0);
    }
    std::optional<FoundStudents> found;
    try {
        // On a database error found stays empty and the failure is shown. The grid is re-enabled
        // but stays cleared, and the count label keeps its old text.
        found = SearchStudents(DbConnection(), field, text, m_partial->isChecked());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The search could not be run."), error);
    }
    m_grid->setEnabled(true);
    if (!found)
        return;
    {
        const QSignalBlocker quiet(m_grid);
        // The rows are filled with signals blocked. The current cell is then set to none, so
        // nothing is chosen until the user picks a cell.
        m_grid->setRowCount(int(found->size()));
        for (qsizetype row = 0; row < found->size(); ++row)
            for (int c = 0; c < FoundStudents::kCells; ++c)
                m_grid->setItem(int(row), c, new QTableWidgetItem(found->cell(row, c).toString()));
        m_grid->setCurrentCell(-1, -1);
    }
    // Each column as wide as its longest text, the class column to the edge.
    m_grid->resizeColumnsToContents();
    // No rows gives "0 Records found."
    m_count->setText(QString::number(found->size()) + QStringLiteral(" Records found."));
}

void SearchWindow::ChooseCell() {
    // m_chosen is reset first. If there is no current item, or ChosenStudentNumber gives zero,
    // Open Records ends up disabled.
    m_chosen = 0;
    const QTableWidgetItem* item = m_grid->currentItem();
    if (item) {
        // The label shows the cell's text even when it is not a student number.
        m_cell->setText(item->text());
        m_chosen = ChosenStudentNumber(item->text());
    }
    m_open->setEnabled(m_chosen != 0);
}

void SearchWindow::OpenRecords() {
    // A zero number is never opened; the record is opened by the number's text.
    if (m_chosen != 0)
        OpenStudentRecord(QString::number(m_chosen));
}

} // namespace qm
