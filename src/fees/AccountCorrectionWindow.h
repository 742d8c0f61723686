#pragma once

#include "fees/StudentGridWindow.h"

namespace qm {

// ModStudAcc: corrects the monthly charges of a student of the session,
// shown beside the amounts paid.
class AccountCorrectionWindow : public StudentGridWindow {
    Q_OBJECT
public:
    explicit AccountCorrectionWindow(QWidget* parent = nullptr);

    // "Update": writes the 36 fee boxes to the student's session row.
    void Update();
};

} // namespace qm
