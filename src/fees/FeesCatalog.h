#pragma once

namespace qm {

class Registrar;

// The fee windows: Stud_fee, ModStudAcc and VeFee.
void RegisterFees(Registrar& registrar);

} // namespace qm
