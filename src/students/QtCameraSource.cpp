/*
 * Implements CameraSource on Qt Multimedia. devices and connectDevice share the order of
 * QMediaDevices::videoInputs, so an index means the same input in both. connectDevice wires a
 * capture session to a video sink whose signal stores each new frame in m_frame. grabFrame encodes
 * that frame as BMP bytes on demand, and disconnectDevice drops the session and the stored frame.
 */
#include "students/QtCameraSource.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

namespace qm {

QtCameraSource::QtCameraSource() = default;

QtCameraSource::~QtCameraSource() {
    disconnectDevice();
}

QStringList QtCameraSource::devices() {
    QStringList names;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        names << device.description().trimmed();
    return names;
}

bool QtCameraSource::connectDevice(int index) {
    // The previous camera is released first, so at most one session is open at a time.
    disconnectDevice();
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (index < 0 || index >= inputs.size())
        return false;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    m_camera = std::make_unique<QCamera>(inputs[index]);
    QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                     [this](const QVideoFrame& frame) { m_frame = frame; });
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    m_camera->start();
    // If the start reports an error at once, everything is released and the source is left
    // disconnected.
    if (m_camera->error() != QCamera::NoError) {
        disconnectDevice();
        return false;
    }
    return true;
}

void QtCameraSource::disconnectDevice() {
    if (m_camera)
        m_camera->stop();
    m_session.reset();
    m_camera.reset();
    m_sink.reset();
    m_frame = QVideoFrame();
}

QByteArray QtCameraSource::grabFrame() {
    if (!m_frame.isValid())
        return {};
    const QImage image = m_frame.toImage();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The frame is converted to 32-bit RGB first, so the BMP has one fixed pixel format whatever
    // the camera delivers.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

} // namespace qm
