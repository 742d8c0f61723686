#include "staff/StaffParts.h"

#include "core/FileChooser.h"
#include "core/Messages.h"
#include "staff/StaffRecords.h"
#include "ui/FormParts.h"
#include "ui/MultiLineBox.h"
#include "ui/PictureFiles.h"
#include "ui/StyledButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

namespace staffparts {

QFont windowFont() {
    return designFont(QStringLiteral("Verdana"), 8.25, true);
}

QGroupBox* frame(QWidget* parent, const QString& title, const QColor& color, const QString& name,
                 int left, int top, int width, int height) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    parts::fillBackground(box, color);
    parts::placeAt(box, left, top, width, height);
    return box;
}

QLineEdit* lineBox(QWidget* parent, const QString& name) {
    return parts::textBox(parent, name, windowFont());
}

QPlainTextEdit* multiBox(QWidget* parent, const QString& name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    box->setTabChangesFocus(true);
    return box;
}

QComboBox* pickList(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    return box;
}

QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items) {
    QComboBox* box = pickList(parent, name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

QDateEdit* datePicker(QWidget* parent, const QString& name, const QDate& date) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setFont(windowFont());
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker->setDate(date);
    return picker;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, const QString& name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    return box;
}

StyledButton* button(QWidget* parent, const QString& caption, int left, int top, int width,
                     int height) {
    auto* styled = new StyledButton(caption, parent);
    parts::placeAt(styled, left, top, width, height);
    return styled;
}

void placeRow(QWidget* parent, QWidget* control, const QString& caption, int left, int top,
              int captionWidth, int width, int height) {
    QLabel* label = parts::label(parent, caption, windowFont());
    parts::placeAt(label, left, top + 60, captionWidth - 60, 255);
    parts::placeAt(control, left + captionWidth, top, width, height);
    label->setBuddy(control);
}

QString text(const QPlainTextEdit* box) {
    return boxText(box);
}

} // namespace staffparts

PicturePanel::PicturePanel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Image1"));
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
}

bool PicturePanel::setPicture(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    if (bytes.isEmpty() || image.isNull())
        return false;
    m_bytes = bytes;
    m_image = std::move(image);
    redraw();
    return true;
}

void PicturePanel::showMissing() {
    setPicture(MissingPictureBytes());
}

void PicturePanel::clearPicture() {
    m_bytes.clear();
    m_image = QImage();
    clear();
}

void PicturePanel::chooseFile() {
    const QString path = FileChooser::openFile(QString(), PictureFilter(), PictureFolder());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !setPicture(file.readAll()))
        Messages::show(QStringLiteral("Unable to load file."));
}

void PicturePanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    redraw();
}

void PicturePanel::redraw() {
    if (m_image.isNull() || size().isEmpty())
        return;
    setPixmap(QPixmap::fromImage(
        m_image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

CameraReceiver::CameraReceiver(int target, PicturePanel* panel) : m_target(target), m_panel(panel) {
    CaptureHandOver::registerReceiver(target, this);
}

CameraReceiver::~CameraReceiver() {
    CaptureHandOver::unregisterReceiver(this);
}

void CameraReceiver::receiveCapturedPicture(const QByteArray& bytes, const QString&) {
    // A frame that is no picture leaves the one shown.
    m_panel->setPicture(bytes);
}

} // namespace qm
