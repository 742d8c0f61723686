#pragma once

#include "ScenarioRunner.h"
#include "TempProgramFolder.h"

#include <memory>

class QMainWindow;
class QMdiArea;

namespace qm::test {

// What the program's main window gives its windows: a fresh database in a
// temporary program folder, and an MDI area whose registry knows every
// window.  Shown only on the offscreen platform, so focus and activation
// work as for a user while nothing appears on a screen.
class ScenarioHost {
public:
    explicit ScenarioHost(const ExtraWindows& extraWindows);
    ~ScenarioHost();
    ScenarioHost(const ScenarioHost&) = delete;
    ScenarioHost& operator=(const ScenarioHost&) = delete;

    WindowRegistry& registry() const { return *m_registry; }
    QMdiArea& area() const { return *m_area; }

private:
    TempProgramFolder m_folder; // first made, last gone: the windows use its database
    std::unique_ptr<QMainWindow> m_main;
    QMdiArea* m_area = nullptr;
    WindowRegistry* m_registry = nullptr;
};

} // namespace qm::test
