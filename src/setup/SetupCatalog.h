#pragma once

namespace qm {

class Registrar;

// School information, sessions, backup and restore.
void RegisterSetup(Registrar& registrar);

} // namespace qm
