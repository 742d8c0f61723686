#include "ScenarioHost.h"

#include "StepFailure.h"
#include "app/WindowCatalog.h"
#include "ui/WindowRegistry.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>

namespace qm::test {

ScenarioHost::ScenarioHost(const ExtraWindows& extraWindows)
    : m_main(std::make_unique<QMainWindow>()) {
    m_area = new QMdiArea;
    m_main->setCentralWidget(m_area);
    m_main->resize(1024, 768);
    // A child of the main window, so it outlives the windows it tracks.
    m_registry = new WindowRegistry(m_area, m_main.get());
    RegisterWindows(*m_registry);
    if (extraWindows)
        extraWindows(*m_registry);

    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        m_main->show();
        m_main->activateWindow();
        if (!QTest::qWaitForWindowActive(m_main.get()))
            throw StepFailure{QStringLiteral("the main window did not become active")};
    }
}

ScenarioHost::~ScenarioHost() = default;

} // namespace qm::test
