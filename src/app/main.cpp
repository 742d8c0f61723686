// Quillmere: the office system of one school.
#include "app/Shell.h"
#include "app/Startup.h"
#include "core/AddressSpace.h"
#include "core/DbError.h"
#include "db/FreshDatabase.h"
#include "ui/DesktopConventions.h"
#include "ui/QtFileChooser.h"
#include "ui/QtMessageSink.h"

#include <QApplication>

namespace {

// Qt's own threads for windows (the window system's event reader and the
// accessibility bridge's D-Bus connection) only wait and hand events on.
constexpr std::size_t kQtWindowThreadStackBytes = 512 * 1024;

} // namespace

int main(int argc, char** argv) {
    // Before any thread: arenas of their own would take address space that a
    // start short of it needs.
    qm::ShareOneMallocArena();
    // So would Qt's threads with the system's stack of megabytes each.  Where
    // the size is refused they take the system's, which the guard counts.
    const std::size_t systemStack = qm::DefaultThreadStackBytes();
    const bool smallStacks = qm::SetDefaultThreadStackBytes(kQtWindowThreadStackBytes);
    QApplication app(argc, argv);
    // The windows' threads and room first, before anything else takes them.
    const bool windows = qm::PrepareWindows();
    // Threads made later (a camera's, a file dialog's) keep the system's stack.
    if (smallStacks)
        qm::SetDefaultThreadStackBytes(systemStack);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    qm::InstallDesktopConventions();
    // The shell ends the program itself; hiding the main window at Log out must not.
    QApplication::setQuitOnLastWindowClosed(false);

    // A message box is a window too: without the windows' threads and room
    // each message goes to standard error, as the fallback sink writes it.
    qm::QtMessageSink messages;
    if (windows)
        qm::Messages::setSink(&messages);
    qm::QtFileChooser files;
    qm::FileChooser::setSink(&files);

    // Everything from the database file on is the shell's start, as tests run it.
    qm::Shell shell;
    QObject::connect(&shell, &qm::Shell::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    if (!shell.start())
        return 1;
    return QApplication::exec();
}
