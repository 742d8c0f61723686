#pragma once

#include "core/Camera.h"

#include <QVideoFrame>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace qm {

// The machine's cameras through Qt Multimedia (V4L2 through GStreamer on Linux).
class QtCameraSource final : public CameraSource {
public:
    QtCameraSource();
    ~QtCameraSource() override;

    QStringList devices() override;
    bool connectDevice(int index) override;
    void disconnectDevice() override;
    QByteArray grabFrame() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QCamera> m_camera;
    QVideoFrame m_frame;
};

} // namespace qm
