/*
 * Keeps a picture box's bytes next to its decoded image. take decodes through display first, and
 * only on success stores the bytes and names the source, so a failed load leaves both as they
 * were. redraw stretches the kept image to the label's size on each resize. ConnectPictureButtons
 * wires Add Pic to chooseFile and Take Pic to a CaptureInto child, which registers with
 * CaptureHandOver for one target for as long as it lives.
 */
#include "ui/HeldPicture.h"

#include "core/CaptureHandOver.h"
#include "core/FileChooser.h"
#include "core/Messages.h"
#include "core/NoPicture.h"
#include "core/ProgramFolder.h"
#include "ui/PictureFiles.h"

#include <QAbstractButton>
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
    // This goes through take, so the source box shows the path of the np file.
    take(MissingPictureBytes(), ProgramFolder::file(QStringLiteral("np")));
}

void HeldPicture::showMissingKeeping(const QByteArray& kept) {
    showMissing();
    // This replaces the placeholder bytes that showMissing kept, so a save writes back `kept` and
    // not the missing-picture image.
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
    // A file that will not open and bytes that are no picture both give the same message; take has
    // changed nothing in either case.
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
    // There is nothing to draw before an image is held or while the label has no size; resizeEvent
    // calls this again once it has one.
    if (m_image.isNull() || size().isEmpty())
        return;
    setPixmap(QPixmap::fromImage(
        m_image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

namespace {

// Registered for one capture target while the picture box it belongs to lives.
class CaptureInto : public QObject, public PictureReceiver {
public:
    CaptureInto(int target, HeldPicture* picture)
        : QObject(picture), m_target(target), m_picture(picture) {
        CaptureHandOver::registerReceiver(target, this);
    }
    ~CaptureInto() override { CaptureHandOver::unregisterReceiver(this); }
    CaptureInto(const CaptureInto&) = delete;
    CaptureInto& operator=(const CaptureInto&) = delete;

    // A frame that is no picture leaves the one shown.
    void receiveCapturedPicture(const QByteArray& bytes, const QString& path) override {
        m_picture->take(bytes, path);
    }
    void request() const { RequestCapture(m_target); }

private:
    int m_target;
    HeldPicture* m_picture;
};

} // namespace

void ConnectPictureButtons(HeldPicture* picture, QAbstractButton* addPic, QAbstractButton* takePic,
                           int target) {
    auto* camera = new CaptureInto(target, picture);
    QObject::connect(addPic, &QAbstractButton::clicked, picture, &HeldPicture::chooseFile);
    QObject::connect(takePic, &QAbstractButton::clicked, camera, &CaptureInto::request);
}

} // namespace qm
