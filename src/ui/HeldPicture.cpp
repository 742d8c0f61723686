#include "ui/HeldPicture.h"

#include "core/FileChooser.h"
#include "core/Messages.h"
#include "core/NoPicture.h"
#include "db/ProgramFolder.h"
#include "ui/PictureFiles.h"

#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>

namespace qm {

HeldPicture::HeldPicture(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setFrameShape(QFrame::Box);
}

bool HeldPicture::take(const QByteArray& bytes, const QString& source) {
    if (!display(bytes))
        return false;
    m_bytes = bytes;
    setSource(source);
    return true;
}

void HeldPicture::showMissing() {
    take(MissingPictureBytes(), ProgramFolder::file(QStringLiteral("np")));
}

void HeldPicture::showMissingKeeping(const QByteArray& kept) {
    showMissing();
    m_bytes = kept;
}

void HeldPicture::clearPicture() {
    m_bytes.clear();
    m_image = QImage();
    clear();
}

void HeldPicture::chooseFile() {
    const QString path = FileChooser::openFile(QString(), PictureFilter(), PictureFolder());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !take(file.readAll(), path))
        Messages::show(QStringLiteral("Unable to load file."));
}

void HeldPicture::setSource(const QString& source) {
    if (m_sourceBox)
        m_sourceBox->setText(source);
}

void HeldPicture::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void HeldPicture::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    redraw();
}

bool HeldPicture::display(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return false;
    m_image = std::move(image);
    redraw();
    return true;
}

void HeldPicture::redraw() {
    if (m_image.isNull() || size().isEmpty())
        return;
    setPixmap(QPixmap::fromImage(
        m_image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

CaptureInto::CaptureInto(int target, HeldPicture* picture) : m_target(target), m_picture(picture) {
    CaptureHandOver::registerReceiver(target, this);
}

CaptureInto::~CaptureInto() {
    CaptureHandOver::unregisterReceiver(this);
}

void CaptureInto::receiveCapturedPicture(const QByteArray& bytes, const QString& path) {
    m_picture->take(bytes, path);
}

} // namespace qm
