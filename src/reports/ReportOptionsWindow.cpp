/*
 * Builds the Select Reports window: report types on the left, a preview with Set Default and Close
 * in the middle, and the chosen type's templates on the right. Choosing a type lists its templates
 * with a tick on the default; choosing a template writes its preview to RP and shows it, enabling
 * Set Default only for a template that is not yet the default. Each action opens a fresh
 * ReportOptions on the program's connection and shows database failures to the user instead of
 * passing them on. Whether an item is the default lives in its UserRole data, which markDefault
 * keeps in step with the item's icon, colour and tooltip.
 */
#include "reports/ReportOptionsWindow.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "reports/ReportOptions.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/ListChoice.h"
#include "ui/StyledButton.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr QColor kOuterFrame = detail::bgr(0x0080FF80);
constexpr QColor kDefaultMark(0, 112, 0);

QFont windowFont() {
    return designFont(QStringLiteral("Verdana"), 8.25, true);
}

// A list under its caption, on a frame of the given colour.
QListWidget* captionedList(QWidget* parent, const QString& caption, const QColor& color,
                           const QString& name, QFrame** frameOut) {
    // The object names come from the given name: "Types" gives fraTypes, lblTypes and lstTypes.
    QFrame* frame = parts::colouredFrame(parent, color, QStringLiteral("fra") + name);
    auto* layout = new QVBoxLayout(frame);
    QLabel* label = parts::label(frame, caption, windowFont());
    label->setObjectName(QStringLiteral("lbl") + name);
    auto* list = new QListWidget(frame);
    list->setObjectName(QStringLiteral("lst") + name);
    list->setFont(windowFont());
    layout->addWidget(label);
    layout->addWidget(list, 1);
    *frameOut = frame;
    return list;
}

// A tick for the default template, and a blank of its size for the others so
// the names stay in line.
QIcon defaultMark(bool isDefault) {
    // Every icon is 16 by 16 and starts transparent, so a non-default item gets an empty icon
    // taking the same room as the tick.
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    if (isDefault) {
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kDefaultMark, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}}));
    }
    return QIcon(mark);
}

} // namespace

// Reads the flag markDefault stores; an item that was never marked has no data there and reads as
// false.
bool ReportOptionsWindow::isMarkedDefault(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toBool();
}

// Flag, tick, colour and tooltip are always set together, so re-marking an item can never leave it
// half changed.
void ReportOptionsWindow::markDefault(QListWidgetItem* item, bool isDefault) {
    item->setData(Qt::UserRole, isDefault);
    item->setIcon(defaultMark(isDefault));
    item->setForeground(isDefault ? QBrush(kDefaultMark) : QBrush());
    item->setToolTip(isDefault ? QStringLiteral("The report printed now") : QString());
}

ReportOptionsWindow::ReportOptionsWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SelRpt"));
    setWindowTitle(QStringLiteral("Select Reports"));
    parts::fillBackground(this, colors::kWhite);

    QFrame* outer = parts::colouredFrame(this, kOuterFrame, QStringLiteral("fraMain"));
    auto* row = new QHBoxLayout(outer);

    QFrame* typesFrame = nullptr;
    m_types = captionedList(outer, QStringLiteral("Report Types"), colors::kFrameLightCyan,
                            QStringLiteral("Types"), &typesFrame);

    QFrame* preview =
        parts::colouredFrame(outer, colors::kFrameLightBlue, QStringLiteral("fraPreview"));
    auto* previewLayout = new QVBoxLayout(preview);
    QLabel* previewCaption = parts::label(preview, QStringLiteral("Report Preview"), windowFont());
    m_picture = new QLabel(preview);
    m_picture->setObjectName(QStringLiteral("picPreview"));
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setScaledContents(true);
    m_picture->setMinimumSize(200, 200);
    m_setDefault = new StyledButton(QStringLiteral("Set Default"), preview);
    // Stays disabled until a template that is not already the default is chosen.
    m_setDefault->setEnabled(false);
    auto* close = new StyledButton(QStringLiteral("Close"), preview);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_setDefault);
    buttons->addWidget(close);
    previewLayout->addWidget(previewCaption);
    previewLayout->addWidget(m_picture, 1);
    previewLayout->addLayout(buttons);

    QFrame* templatesFrame = nullptr;
    m_templates =
        captionedList(outer, QStringLiteral("Available Reports"), colors::kFrameLightGreen,
                      QStringLiteral("Reports"), &templatesFrame);

    // Stretch factors 1, 2 and 1 give the preview twice the width of each list.
    row->addWidget(typesFrame, 1);
    row->addWidget(preview, 2);
    row->addWidget(templatesFrame, 1);

    // Never shown; chooseType keeps the chosen type's number in it as text, empty when the name
    // matches no type.
    m_typeNumber = new QLabel(this);
    m_typeNumber->setObjectName(QStringLiteral("lblType"));
    m_typeNumber->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);

    // Both lists pass the chosen row's text, so types and templates are looked up by name, not by
    // position.
    ActOnChoice(m_types, [this](const QModelIndex& type) { chooseType(type.data().toString()); });
    ActOnChoice(m_templates,
                [this](const QModelIndex& report) { chooseTemplate(report.data().toString()); });
    connect(m_setDefault, &QPushButton::clicked, this, &ReportOptionsWindow::setDefault);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    // On failure the type list stays empty but the window still opens.
    try {
        m_types->addItems(ReportOptions(DbConnection()).typeNames());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The report types could not be read."), error);
    }
}

// The chosen type is remembered by its text before the clear, which deletes the items themselves.
void ReportOptionsWindow::reloadData() {
    const QListWidgetItem* chosen = m_types->currentItem();
    const QString type = chosen ? chosen->text() : QString();
    m_types->clear();
    m_templates->clear();
    m_picture->clear();
    m_typeNumber->clear();
    m_setDefault->setEnabled(false);
    try {
        m_types->addItems(ReportOptions(DbConnection()).typeNames());
        // If the type is gone after reloading, nothing is made current and the template list stays
        // empty.
        const QList<QListWidgetItem*> found = m_types->findItems(type, Qt::MatchExactly);
        // Made current, it is chosen again: its templates are listed anew.
        if (!type.isEmpty() && !found.isEmpty())
            m_types->setCurrentItem(found.first());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The report types could not be read again."), error);
    }
}

void ReportOptionsWindow::chooseType(const QString& typeName) {
    // Cleared before reading, so a failed read leaves no templates or picture from the previous
    // type on screen.
    m_templates->clear();
    m_picture->clear();
    m_setDefault->setEnabled(false);
    try {
        ReportOptions options(DbConnection());
        const auto type = options.typeNumber(typeName);
        m_typeNumber->setText(type ? QString::number(*type) : QString());
        if (type) {
            for (const ReportOptions::Entry& entry : options.templates(*type)) {
                auto* item = new QListWidgetItem(entry.name, m_templates);
                markDefault(item, entry.isDefault);
            }
        }
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The reports of this type could not be read."), error);
    }
}

// The picture is cleared and the button disabled before the read, so a failure shows nothing left
// over from the previous template.
void ReportOptionsWindow::chooseTemplate(const QString& name) {
    m_picture->clear();
    m_setDefault->setEnabled(false);
    std::optional<ReportOptions::Template> found;
    try {
        found = ReportOptions(DbConnection()).findTemplate(name);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The report could not be read."), error);
        return;
    }
    // A template already marked default, or a name no longer in the table, leaves the button
    // disabled.
    m_setDefault->setEnabled(found && !found->isDefault);
    if (!found)
        return;
    // The picture is shown from the file, as written, so RP always matches the screen.
    if (ReportOptions::writePreviewFile(found->preview))
        m_picture->setPixmap(QPixmap(ReportOptions::previewFilePath()));
}

void ReportOptionsWindow::setDefault() {
    const QListWidgetItem* item = m_templates->currentItem();
    // Disabled at once so a second click cannot run the change twice; after a failure it stays off
    // until another template is chosen.
    m_setDefault->setEnabled(false);
    if (!item)
        return;
    const auto outcome = ReportOptions(DbConnection()).setDefault(item->text());
    if (outcome.ok) {
        // Every item is marked again, with only the clicked one as default, so the ticks match the
        // table without reading it anew.
        for (int i = 0; i < m_templates->count(); ++i)
            markDefault(m_templates->item(i), m_templates->item(i) == item);
        Messages::show(QStringLiteral("New Report File Selected."));
        return;
    }
    // A refusal or failure shows the outcome's reason in a critical message under the program's
    // title.
    MessageRequest request;
    request.text = outcome.error;
    request.title = QLatin1String(Messages::kAppTitle);
    request.icon = MessageIcon::Critical;
    Messages::show(request);
}

} // namespace qm
