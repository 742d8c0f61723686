// main() of every test binary: headless Qt, scripted message boxes and file
// choosers, then GoogleTest.  Discovery runs this binary at build time, so the
// platform is set here rather than by the caller.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "ui/DesktopConventions.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere-tests"));
    // The user's settings (remembered folders) go to a folder of this run only.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    qm::test::RemoveAtChildExit(settings.path());
    qm::InstallDesktopConventions();
    qm::Messages::setSink(&qm::test::messages());
    qm::FileChooser::setSink(&qm::test::files());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
