#pragma once

#include "ScenarioParser.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qm {
class WindowRegistry;
}

namespace qm::test {

// Adds windows beside the program's own, for tests of the runner itself.
using ExtraWindows = std::function<void(WindowRegistry&)>;

struct ScenarioOutcome {
    bool passed = true;
    int line = 0; // of the failing step; 0 for the file as a whole
    QString reason;
};

// Runs scenarios: reads the whole text first, then runs its steps in order
// and stops at the first that fails.  Each run starts from nothing (no
// database, no windows, no messages, no reports, today from the system) and
// leaves nothing behind.
class ScenarioRunner {
public:
    explicit ScenarioRunner(ExtraWindows extraWindows = {});

    ScenarioOutcome run(const QString& text) const;
    ScenarioOutcome runFile(const QString& path) const;

private:
    ExtraWindows m_extraWindows;
};

// The scenario files (*.scn) of a folder, by name.
QStringList ScenarioFiles(const QString& folder);

} // namespace qm::test
