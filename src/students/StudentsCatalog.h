#pragma once

namespace qm {

class Registrar;

// The student windows, the certificates, the ID cards and the camera window.
void RegisterStudents(Registrar& registrar);

} // namespace qm
