#pragma once

namespace qm {

class Registrar;

// Classes, subjects and examinations, marks entry and correction, the
// results and the class list.
void RegisterAcademics(Registrar& registrar);

} // namespace qm
