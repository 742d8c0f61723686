#pragma once

#include <QString>

namespace qm::test {

// Why a step cannot go on.  The runner reports it at the step's line, or at
// `line` when the cause lies on another one (a message box nobody expected).
struct StepFailure {
    QString reason;
    int line = 0;
};

} // namespace qm::test
