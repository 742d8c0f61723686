#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace qm {

// The windows that take a photograph with the camera, by capture target.
enum CaptureTargetWindow : int {
    CaptureNone = 0,
    CaptureNewStudent = 1,    // newstud
    CaptureStudentRecord = 2, // Modstud
    CaptureNewTeacher = 3,    // teach
    CaptureTeacherRecord = 4, // ModTeach
    CaptureNewStaff = 5,      // NewStaff
    CaptureStaffRecord = 6,   // ModStaff
};

// A window that can receive the camera's picture.  It keeps the bytes until
// it saves; `path` is the scratch file the camera wrote, for windows that show
// where the picture came from.
class PictureReceiver {
public:
    virtual ~PictureReceiver() = default;
    virtual void receiveCapturedPicture(const QByteArray& bytes, const QString& path) = 0;
};

// The six picture windows register while they are open; the camera window
// hands its picture over through ShowCapturedPicture.
class CaptureHandOver {
public:
    static void registerReceiver(int target, PictureReceiver* receiver);
    static void unregisterReceiver(PictureReceiver* receiver);
    // How the camera window is opened (the shell sets it).
    static void setCameraOpener(std::function<void()> opener);
};

// Sets CaptureTarget to the asking window and opens the camera window.
void RequestCapture(int target);

// Gives the picture to the window named by CaptureTarget.  False when no such
// window is open (the picture is then dropped and the camera window stays).
bool ShowCapturedPicture(const QByteArray& bytes);

// The scratch picture file the camera writes: `sp` in the program folder.
QString ScratchPicturePath();

} // namespace qm
