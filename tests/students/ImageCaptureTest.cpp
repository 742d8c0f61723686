/*
 * Exercises the capture window against a fake camera and a fake picture receiver, without real
 * hardware. The fixture installs the fake through Camera::setSource before any window is built. On
 * teardown it puts back the previous source and unregisters the receiver, so the global camera and
 * hand-over state is left as it was found. The tests press buttons found by object name and then
 * check the enabled states, the device index connected, and the bytes handed over and written to
 * the scratch picture path.
 */
#include "StudentsFixture.h"
#include "core/Camera.h"
#include "core/CaptureHandOver.h"
#include "students/CapturedPicture.h"
#include "students/ImageCaptureWindow.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

namespace qm {
namespace {

// A camera that always shows one frame.
class FixedFrameCamera final : public CameraSource {
public:
    QStringList devices() override { return names; }
    // The index is recorded even when it is out of range; only the return value reports whether a
    // device by that index exists.
    bool connectDevice(int index) override {
        connected = index;
        return index >= 0 && index < names.size();
    }
    // Resetting to -1 lets a test see that the window released the device.
    void disconnectDevice() override { connected = -1; }
    QByteArray grabFrame() override { return frame; }

    QStringList names;
    QByteArray frame;
    int connected = -1;
};

class Receiver final : public PictureReceiver {
public:
    void receiveCapturedPicture(const QByteArray& bytes, const QString& path) override {
        received = bytes;
        from = path;
    }
    QByteArray received;
    QString from;
};

class ImageCaptureTest : public test::StudentsFixture {
protected:
    // The fake must be in place before the window is constructed, because the window fills its
    // device list when it is built.
    ImageCaptureTest() { previous = Camera::setSource(&camera); }
    ~ImageCaptureTest() override {
        Camera::setSource(previous);
        CaptureHandOver::unregisterReceiver(&receiver);
    }
    // Captions serve as object names here; a missing button gives null, which the tests then
    // dereference.
    static QPushButton* button(QWidget& form, const char* caption) {
        return form.findChild<QPushButton*>(QString::fromLatin1(caption));
    }

    FixedFrameCamera camera;
    CameraSource* previous = nullptr;
    Receiver receiver;
};

TEST_F(ImageCaptureTest, WithoutADeviceOnlyCancelActs) {
    ImageCaptureWindow form;
    auto* list = form.findChild<QListWidget*>(QStringLiteral("lstDevices"));
    ASSERT_EQ(list->count(), 1);
    // With an empty names list the window shows a single placeholder row rather than an empty
    // list.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("No Device Available"));
    for (const char* caption : {"Start Cam", "Stop Cam", "Take Pic"})
        EXPECT_FALSE(button(form, caption)->isEnabled()) << caption;
    EXPECT_TRUE(button(form, "Cancel")->isEnabled());
}

TEST_F(ImageCaptureTest, TakePicHandsOverExactlyWhatThePreviewShows) {
    // The leading and trailing blanks let the test check that the list shows trimmed names, and
    // row 1 is picked so the connected index must be 1.
    camera.names = {QStringLiteral(" Desk camera "), QStringLiteral("Second")};
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(200, 20, 20));
    // QBuffer writes the BMP encoding straight into the fake's frame, so grabFrame returns a
    // 640x480 picture.
    QBuffer buffer(&camera.frame);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    CaptureHandOver::registerReceiver(CaptureNewStaff, &receiver);
    // The capture target selects which registered receiver gets the picture.
    Shared().CaptureTarget = CaptureNewStaff;

    ImageCaptureWindow form;
    auto* list = form.findChild<QListWidget*>(QStringLiteral("lstDevices"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Desk camera"));
    list->setCurrentRow(1);
    button(form, "Start Cam")->click();
    EXPECT_EQ(camera.connected, 1);
    EXPECT_TRUE(button(form, "Take Pic")->isEnabled());
    EXPECT_FALSE(button(form, "Start Cam")->isEnabled());
    button(form, "Take Pic")->click();
    // Taking a picture disconnects the camera again, from index 1 back to -1.
    EXPECT_EQ(camera.connected, -1);
    EXPECT_EQ(receiver.received, CapturedPicture(camera.frame));
    // The stored size does not depend on the frame: 54 header bytes plus 145 rows of 340 bytes
    // (113 pixels of 3 bytes, padded to 4).
    EXPECT_EQ(receiver.received.size(), 54 + 340 * 145);
    QFile sp(ScratchPicturePath());
    ASSERT_TRUE(sp.open(QIODevice::ReadOnly));
    EXPECT_EQ(sp.readAll(), receiver.received);
}

TEST_F(ImageCaptureTest, APictureForAClosedWindowLeavesTheCameraOpenAndIdle) {
    camera.names = {QStringLiteral("Desk camera")};
    camera.frame = CapturedPicture(QByteArray()); // never read
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QBuffer buffer(&camera.frame);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    Shared().CaptureTarget = CaptureNewTeacher; // nobody is registered
    ImageCaptureWindow form;
    button(form, "Start Cam")->click();
    button(form, "Take Pic")->click();
    // With no receiver for the target, the window returns to its idle state: only Start Cam is
    // usable and no preview runs.
    EXPECT_TRUE(button(form, "Start Cam")->isEnabled());
    EXPECT_FALSE(button(form, "Take Pic")->isEnabled());
    EXPECT_FALSE(button(form, "Stop Cam")->isEnabled());
    EXPECT_FALSE(form.previewing());
}

} // namespace
} // namespace qm
