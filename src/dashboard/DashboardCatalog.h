#pragma once

namespace qm {

class Registrar;

// The dashboard window `info`.
void RegisterDashboard(Registrar& registrar);

} // namespace qm
