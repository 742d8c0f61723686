#pragma once

namespace qm {

class Registrar;

// The main window's dues-slip and dues-list commands.
void RegisterDues(Registrar& registrar);

} // namespace qm
