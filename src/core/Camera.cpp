/*
 * Picks the camera source: one set with setSource wins, then the default the shell installed, then
 * a built-in source with no devices whose connect fails and whose frame is empty.
 */
#include "core/Camera.h"

namespace qm {

namespace {

class NoCamera final : public CameraSource {
public:
    QStringList devices() override { return {}; }
    bool connectDevice(int) override { return false; }
    void disconnectDevice() override {}
    QByteArray grabFrame() override { return {}; }
};

NoCamera noCamera;
CameraSource* currentSource = nullptr;
CameraSource* defaultSource = nullptr;

} // namespace

CameraSource& Camera::source() {
    if (currentSource)
        return *currentSource;
    return defaultSource ? *defaultSource : noCamera;
}

CameraSource* Camera::setSource(CameraSource* source) {
    // Returns the previous source, so a test can put it back.
    CameraSource* previous = currentSource;
    currentSource = source;
    return previous;
}

void Camera::setDefaultSource(CameraSource* source) {
    defaultSource = source;
}

} // namespace qm
