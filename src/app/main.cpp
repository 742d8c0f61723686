// Quillmere: the office system of one school.
#include "app/SharedValues.h"
#include "app/WindowCatalog.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/FreshDatabase.h"
#include "ui/QtFileChooser.h"
#include "ui/QtMessageSink.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));

    qm::QtMessageSink messages;
    qm::Messages::setSink(&messages);
    qm::QtFileChooser files;
    qm::FileChooser::setSink(&files);

    try {
        qm::InstallFreshDatabaseIfMissing();
        qm::CompactAndRepair();
    } catch (const qm::DbError& error) {
        qm::Messages::show(error.message());
        return 1;
    }

    // The start-up window, login and the full main window take this place.
    QMainWindow window;
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    qm::WindowRegistry registry(area);
    qm::RegisterWindows(registry);
    window.setWindowTitle(QStringLiteral("%1 - Session %2")
                              .arg(qm::Shared().SchoolName, qm::Shared().CurrentSession));
    window.showMaximized();
    const int result = QApplication::exec();
    qm::CloseDatabase();
    return result;
}
