// Quillmere: the office system of one school.
#include "app/Shell.h"
#include "core/AddressSpace.h"
#include "core/DbError.h"
#include "db/FreshDatabase.h"
#include "ui/DesktopConventions.h"
#include "ui/QtFileChooser.h"
#include "ui/QtMessageSink.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before any thread: arenas of their own would take address space that a
    // start short of it needs.
    qm::ShareOneMallocArena();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    qm::InstallDesktopConventions();
    // The shell ends the program itself; hiding the main window at Log out must not.
    QApplication::setQuitOnLastWindowClosed(false);

    qm::QtMessageSink messages;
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
