#pragma once

#include <QByteArray>
#include <QStringList>

namespace qm {

// The camera behind the image-capture window.  The real device layer comes
// with that window; until then, and in tests, a replaceable source stands in.
class CameraSource {
public:
    virtual ~CameraSource() = default;
    // Names of the capture devices; empty when there is none.
    virtual QStringList devices() = 0;
    virtual bool connectDevice(int index) = 0;
    virtual void disconnectDevice() = 0;
    // The current frame as an image file's bytes (BMP), empty on failure.
    virtual QByteArray grabFrame() = 0;
};

class Camera {
public:
    static CameraSource& source();
    // Returns the previous source; null restores the default.
    static CameraSource* setSource(CameraSource* source);
    // The source used while none is set: the machine's cameras, which the
    // shell installs; without one, no device.
    static void setDefaultSource(CameraSource* source);
};

} // namespace qm
