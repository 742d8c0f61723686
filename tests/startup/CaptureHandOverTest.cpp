/*
 * Checks that a captured picture reaches only the receiver registered for the current
 * Shared().CaptureTarget. Each request sets that target and calls the camera opener. When no
 * receiver is registered for the target, or the target is invalid, the picture is dropped. The
 * test clears its registrations and shared values at the end.
 */
#include "core/CaptureHandOver.h"

#include "core/SharedValues.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Keeps the last picture and path handed to it.
struct Receiver final : PictureReceiver {
    QByteArray bytes;
    QString path;
    void receiveCapturedPicture(const QByteArray& b, const QString& p) override {
        bytes = b;
        path = p;
    }
};

} // namespace

TEST(CaptureHandOver, ThePictureGoesToTheWindowOfTheLatestRequestOnly) {
    Receiver newStaff, teacher;
    CaptureHandOver::registerReceiver(CaptureNewStaff, &newStaff);
    CaptureHandOver::registerReceiver(CaptureTeacherRecord, &teacher);
    int cameraOpened = 0;
    CaptureHandOver::setCameraOpener([&] { ++cameraOpened; });

    EXPECT_FALSE(ShowCapturedPicture("BMframe")) << "no request yet: target 0";

    RequestCapture(CaptureNewStaff);
    // The later request replaces the earlier one's target, and the opener runs once for each
    // request.
    RequestCapture(CaptureTeacherRecord);
    EXPECT_EQ(Shared().CaptureTarget, CaptureTeacherRecord);
    EXPECT_EQ(cameraOpened, 2);
    EXPECT_TRUE(ShowCapturedPicture("BMframe"));
    EXPECT_EQ(teacher.bytes, QByteArray("BMframe"));
    // The receiver is handed the scratch picture path along with the bytes.
    EXPECT_EQ(teacher.path, ScratchPicturePath());
    EXPECT_TRUE(newStaff.bytes.isEmpty());

    // The asking window was closed meanwhile: the picture is dropped.
    CaptureHandOver::unregisterReceiver(&teacher);
    EXPECT_FALSE(ShowCapturedPicture("BMnext"));
    // Targets without a receiver, such as 7 and -1, also drop the picture.
    for (int other : {7, -1}) {
        Shared().CaptureTarget = other;
        EXPECT_FALSE(ShowCapturedPicture("BM")) << other;
    }

    // Unregistering, removing the opener and resetting the shared values leaves later tests with
    // target 0 and no camera opener.
    CaptureHandOver::unregisterReceiver(&newStaff);
    CaptureHandOver::setCameraOpener({});
    Shared() = SharedValues{};
}
