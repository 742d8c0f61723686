#include "ui/DesktopConventions.h"

#include "ui/Keys.h"
#include "ui/ProgramIcon.h"

#include <QApplication>

namespace qm {

void InstallDesktopConventions() {
    QApplication::setWindowIcon(ProgramIcon());
    // Lets the desktop match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    EnterPressesFocusedButtons();
}

} // namespace qm
