#pragma once

#include <QString>

namespace qm {

// The school's word for the student number as the settings row holds it now,
// for the windows that read it afresh instead of taking the loaded value.  A
// failed read is logged and gives the loaded value.
QString StoredRollNoLabel();

} // namespace qm
