// One test for each scenario file, found when the tests run, so a new file
// needs no rebuild.
#include "ScenarioRunner.h"

#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace qm::test {
namespace {

struct ScenarioFile {
    QString path;
    std::string testName;
};

// Test names allow letters, digits and '_' only; a clash gets a number.
std::vector<ScenarioFile> scenarioFiles() {
    std::vector<ScenarioFile> files;
    QSet<QString> taken;
    for (const QString& path : ScenarioFiles(QStringLiteral(QUILLMERE_SCENARIO_DIR))) {
        QString name = QFileInfo(path).completeBaseName();
        for (QChar& c : name) {
            if (!c.isLetterOrNumber() || c.unicode() > 127)
                c = QLatin1Char('_');
        }
        if (name.isEmpty())
            name = QStringLiteral("unnamed");
        const QString base = name;
        for (int n = 2; taken.contains(name); ++n)
            name = base + QStringLiteral("_%1").arg(n);
        taken.insert(name);
        files.push_back({path, name.toStdString()});
    }
    return files;
}

void PrintTo(const ScenarioFile& file, std::ostream* out) {
    *out << file.path.toStdString();
}

class Scenario : public ::testing::TestWithParam<ScenarioFile> {};

TEST_P(Scenario, Passes) {
    const QString path = GetParam().path;
    const ScenarioOutcome outcome = ScenarioRunner().runFile(path);
    if (!outcome.passed)
        ADD_FAILURE_AT(path.toStdString().c_str(), outcome.line) << outcome.reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, Scenario, ::testing::ValuesIn(scenarioFiles()),
                         [](const auto& info) { return info.param.testName; });
// An empty folder is fine.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Scenario);

} // namespace
} // namespace qm::test
