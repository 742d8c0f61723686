/*
 * Builds a window that lists the cameras reported by Camera::source(), previews the chosen one on
 * a timer and captures one still picture. StartCam connects the device selected in the list and
 * starts the timer. Each tick runs showFrame, which grabs a frame, decodes it and puts it in the
 * black preview label. StopCam and StopPreview stop the timer and release the device. TakePic
 * grabs a final frame, stops the preview and builds the picture with CapturedPicture. It writes
 * the picture to the scratch path and passes it on with ShowCapturedPicture, and closes the window
 * only if that hand-over succeeds. m_previewing records whether a device is connected, so every
 * stop path, the destructor included, releases it just once.
 */
#include "students/ImageCaptureWindow.h"

#include "core/Camera.h"
#include "core/CaptureHandOver.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "students/CapturedPicture.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/StyledButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <exception>

namespace qm {

ImageCaptureWindow::ImageCaptureWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmImageCapture"));
    setWindowTitle(QStringLiteral("Image Capture"));
    parts::fillBackground(this, Qt::white);
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    setFont(font);

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    parts::fillBackground(m_frame, Qt::white);
    // The frame has a fixed starting size and does not fill the window; showEvent and resizeEvent
    // keep it centred.
    m_frame->resize(330, 330);
    auto* layout = new QGridLayout(m_frame);

    auto* devices = new QGroupBox(QStringLiteral("Available devices"), m_frame);
    parts::fillBackground(devices, colors::kFrameLightBlue);
    auto* deviceColumn = new QVBoxLayout(devices);
    m_devices = new QListWidget(devices);
    m_devices->setObjectName(QStringLiteral("lstDevices"));
    deviceColumn->addWidget(m_devices);
    layout->addWidget(devices, 0, 0, 1, 2);

    auto* preview = new QGroupBox(QStringLiteral("Picture Peview"), m_frame);
    parts::fillBackground(preview, colors::kFrameLightGreen);
    auto* previewColumn = new QVBoxLayout(preview);
    m_preview = new QLabel(preview);
    m_preview->setObjectName(QStringLiteral("picCapture"));
    // The preview has a fixed size, so setting pictures of any size on it does not change the
    // layout.
    m_preview->setFixedSize(kCapturePictureBox);
    parts::fillBackground(m_preview, Qt::black);
    previewColumn->addWidget(m_preview);
    layout->addWidget(preview, 1, 0);

    auto* controls = new QGroupBox(QStringLiteral("Controls"), m_frame);
    parts::fillBackground(controls, colors::kFrameLightRed);
    auto* buttons = new QVBoxLayout(controls);
    m_start = new StyledButton(QStringLiteral("Start Cam"), controls);
    m_stop = new StyledButton(QStringLiteral("Stop Cam"), controls);
    m_take = new StyledButton(QStringLiteral("Take Pic"), controls);
    auto* cancel = new StyledButton(QStringLiteral("Cancel"), controls);
    for (StyledButton* button : {m_start, m_stop, m_take, cancel})
        buttons->addWidget(button);
    layout->addWidget(controls, 1, 1);

    connect(m_start, &QPushButton::clicked, this, &ImageCaptureWindow::StartCam);
    connect(m_stop, &QPushButton::clicked, this, &ImageCaptureWindow::StopCam);
    connect(m_take, &QPushButton::clicked, this, &ImageCaptureWindow::TakePic);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
    // With 66 ms between ticks the preview shows about fifteen frames a second. The timer runs
    // only between StartCam and StopPreview.
    m_previewTimer.setInterval(66);
    connect(&m_previewTimer, &QTimer::timeout, this, &ImageCaptureWindow::showFrame);

    const QStringList names = Camera::source().devices();
    for (const QString& name : names)
        m_devices->addItem(name.trimmed());
    // With no camera, the list gets a placeholder row and Start stays disabled. showIdle also
    // checks the source's device count, so the placeholder alone cannot turn Start back on.
    if (names.isEmpty()) {
        m_start->setEnabled(false);
        m_devices->addItem(QStringLiteral("No Device Available"));
    } else {
        // Row 0 is preselected, so Start works without a click; StartCam reads the current row.
        m_devices->setCurrentRow(0);
    }
    // Stop and Take stay off until a camera has been connected.
    m_stop->setEnabled(false);
    m_take->setEnabled(false);
}

ImageCaptureWindow::~ImageCaptureWindow() {
    // If the window is destroyed during a preview, the device is released here instead of being
    // left connected.
    if (m_previewing)
        StopPreview();
}

void ImageCaptureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Re-centres the fixed-size frame whenever the window is shown or resized.
    CenterFrame(this, m_frame, false);
}

void ImageCaptureWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterFrame(this, m_frame, false);
}

void ImageCaptureWindow::StartCam() {
    // The list row is used as the device index, so the rows must stay in the order devices()
    // returned them. A row of -1 means nothing is selected.
    m_deviceIndex = m_devices->currentRow();
    // On failure nothing else changes, so Start stays enabled and the user can pick another device
    // and try again.
    if (m_deviceIndex < 0 || !Camera::source().connectDevice(m_deviceIndex)) {
        m_take->setEnabled(false);
        return;
    }
    // The flag is set before the timer starts, so showFrame, StopCam and TakePic all see the
    // camera as connected.
    m_previewing = true;
    m_previewTimer.start();
    m_take->setEnabled(true);
    m_stop->setEnabled(true);
    // Start is disabled so that connectDevice is not called again while this device is open.
    m_start->setEnabled(false);
}

void ImageCaptureWindow::StopPreview() {
    // Callers check m_previewing first, so this teardown runs once for each successful StartCam.
    m_previewTimer.stop();
    Camera::source().disconnectDevice();
    m_previewing = false;
}

void ImageCaptureWindow::showIdle() {
    m_stop->setEnabled(false);
    m_take->setEnabled(false);
    // Start comes back only if the list has rows and the source still reports at least one device.
    // The placeholder row alone therefore never enables it.
    m_start->setEnabled(m_devices->count() > 0 && Camera::source().devices().size() > 0);
}

void ImageCaptureWindow::StopCam() {
    if (m_previewing)
        StopPreview();
    showIdle();
}

void ImageCaptureWindow::showFrame() {
    // An empty or undecodable grab gives a null image, and the last preview then stays on screen
    // instead of going blank.
    const QImage frame = QImage::fromData(Camera::source().grabFrame());
    if (!frame.isNull())
        m_preview->setPixmap(QPixmap::fromImage(PreviewOf(frame)));
}

void ImageCaptureWindow::TakePic() {
    // Without a connected camera there is no frame to grab, so the click is ignored.
    if (!m_previewing)
        return;
    // The frame is grabbed before StopPreview, because stopping releases the device that holds it.
    const QByteArray frame = Camera::source().grabFrame();
    StopPreview();
    const QByteArray picture = CapturedPicture(frame);
    bool handedOver = false;
    if (!picture.isEmpty()) {
        m_preview->setPixmap(QPixmap::fromImage(QImage::fromData(picture)));
        // A write failure is logged rather than shown, and handedOver stays false.
        try {
            writeFileAtomically(ScratchPicturePath(), picture);
            // The picture is written to the scratch path first and handed over second. Only a true
            // result from the hand-over lets the window close.
            handedOver = ShowCapturedPicture(picture);
        } catch (const std::exception& error) {
            Log::write(QStringLiteral("The camera picture could not be written: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
    }
    // If there was no usable picture, the write failed or the hand-over was refused, the window
    // stays open and idle with the camera already stopped, ready to start again.
    if (!handedOver) {
        showIdle();
        return;
    }
    closeWindow(this);
}

} // namespace qm
