#pragma once

namespace qm {

class Registrar;

// Teachers, non-teaching staff, drivers, transport routes and their reports,
// the teachers' certificates, and the task and stock windows.
void RegisterStaff(Registrar& registrar);

} // namespace qm
