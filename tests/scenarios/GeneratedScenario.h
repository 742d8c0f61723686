#pragma once

#include "ScenarioRunner.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace qm::test {

// Runs a scenario a test wrote for one of its cases; a failure names the
// case and the step that failed.
inline void ExpectGeneratedScenarioPasses(const QString& title, const QString& text) {
    const ScenarioOutcome outcome = ScenarioRunner().run(text);
    if (outcome.passed)
        return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString step =
        outcome.line > 0 && outcome.line <= lines.size() ? lines.at(outcome.line - 1) : QString();
    ADD_FAILURE() << title.toStdString() << ", line " << outcome.line << " (" << step.toStdString()
                  << "): " << outcome.reason.toStdString();
}

} // namespace qm::test
