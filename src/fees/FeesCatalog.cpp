#include "fees/FeesCatalog.h"

#include "fees/AccountCorrectionWindow.h"
#include "fees/FeeCollectionWindow.h"
#include "fees/OneTimeFeeWindow.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterFees(Registrar& registrar) {
    // What they show belongs to the current session: a new session or a
    // restore closes them.
    registrar.window("Stud_fee", WindowKind::Work, [] { return new FeeCollectionWindow; });
    registrar.window("ModStudAcc", WindowKind::Work, [] { return new AccountCorrectionWindow; });
    registrar.window("VeFee", WindowKind::WorkStaysMaximised, [] { return new OneTimeFeeWindow; });
}

} // namespace qm
