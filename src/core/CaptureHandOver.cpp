/*
 * Routes a camera picture to the window that asked for it. RequestCapture stores the target in the
 * shared values and opens the camera window; ShowCapturedPicture later looks that target up among
 * the receivers registered at that moment.
 */
#include "core/CaptureHandOver.h"

#include "core/ProgramFolder.h"
#include "core/SharedValues.h"

#include <QHash>

namespace qm {

namespace {

QHash<int, PictureReceiver*>& receivers() {
    static QHash<int, PictureReceiver*> map;
    return map;
}

std::function<void()>& cameraOpener() {
    static std::function<void()> opener;
    return opener;
}

} // namespace

void CaptureHandOver::registerReceiver(int target, PictureReceiver* receiver) {
    // One receiver per target: registering again under the same target replaces the earlier
    // receiver.
    receivers().insert(target, receiver);
}

void CaptureHandOver::unregisterReceiver(PictureReceiver* receiver) {
    // Removes the receiver under every target it holds, erasing as it walks.
    for (auto it = receivers().begin(); it != receivers().end();) {
        if (it.value() == receiver)
            it = receivers().erase(it);
        else
            ++it;
    }
}

void CaptureHandOver::setCameraOpener(std::function<void()> opener) {
    cameraOpener() = std::move(opener);
}

void RequestCapture(int target) {
    Shared().CaptureTarget = target;
    if (cameraOpener())
        cameraOpener()();
}

bool ShowCapturedPicture(const QByteArray& bytes) {
    PictureReceiver* receiver = receivers().value(Shared().CaptureTarget);
    if (!receiver || bytes.isEmpty())
        return false;
    receiver->receiveCapturedPicture(bytes, ScratchPicturePath());
    return true;
}

QString ScratchPicturePath() {
    return ProgramFolder::file(QStringLiteral("sp"));
}

} // namespace qm
