// Shows the main window, maximised, on a fresh database in a temporary
// program folder, opens the named window if one is given, and saves a
// picture of the whole screen as PNG.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/FreshDatabase.h"
#include "ui/DesktopConventions.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <picture.png> [window name]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    qm::InstallDesktopConventions();
    const QString target = QString::fromLocal8Bit(argv[1]);

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    try {
        qm::ProgramFolder::setPath(folder.path());
        qm::InstallFreshDatabaseIfMissing();
        qm::OpenDatabase();
        qm::DbConnection().exec(
            QStringLiteral("UPDATE basic SET SchoolName = ?, CurrentSession = ?"),
            {QStringLiteral("Green Field Public School"), QStringLiteral("2026")});
        // Read the settings again, as start-up would find them.
        qm::CloseDatabase();
        qm::OpenDatabase();
        qm::WriteDefaultTemplates();
    } catch (const qm::DbError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    qm::Shared().LoginUser = QStringLiteral("Admin");

    int status = 0;
    {
        qm::MainWindow window;
        // A bare X server has no window manager to maximise the window.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        // Opened once the main window has loaded and shown the dashboard, as a user would.
        if (argc == 3)
            QTimer::singleShot(500, &window,
                               [&] { window.openWindow(QString::fromLocal8Bit(argv[2])); });
        // Give the server time to map and paint the window.
        QTimer::singleShot(1500, &app, [&] {
            QScreen* screen = QGuiApplication::primaryScreen();
            const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
            if (picture.isNull() || !picture.save(target, "PNG")) {
                std::fprintf(stderr, "could not save %s\n", qPrintable(target));
                status = 1;
            }
            QApplication::quit();
        });
        QApplication::exec();
    }
    qm::CloseDatabase();
    qm::ProgramFolder::setPath({});
    return status;
}
