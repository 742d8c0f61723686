/*
 * Supplies start-up's display switch: a file-level Linux default, unless set() has installed a
 * replacement, which current() then prefers.
 */
#include "app/DisplaySwitch.h"

#include <QGuiApplication>
#include <QScreen>

namespace qm {

namespace {

class LinuxDisplay final : public DisplaySwitch {
public:
    int screenWidthPixels() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen, the width is taken as 1024.
        return screen ? screen->geometry().width() : 1024;
    }
    DisplayChange switchTo1024x768() override { return DisplayChange::Unchanged; }
    void restartMachine() override {}
};

LinuxDisplay linuxDisplay;
DisplaySwitch* replacement = nullptr;

} // namespace

DisplaySwitch& DisplaySwitch::current() {
    return replacement ? *replacement : linuxDisplay;
}

DisplaySwitch* DisplaySwitch::set(DisplaySwitch* next) {
    DisplaySwitch* previous = replacement;
    replacement = next;
    return previous;
}

} // namespace qm
