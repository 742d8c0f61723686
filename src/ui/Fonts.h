#pragma once

#include <QFont>
#include <QString>

namespace qm {

// The family installed in place of a design font ("Verdana", "Tahoma", "Arial",
// "MS Sans Serif"); any other family is returned as it is.
QString substituteFamily(const QString& designFamily);

// A font as a window design gives it, in the installed substitute family.
QFont designFont(const QString& family, double pointSize, bool bold = false,
                 bool underline = false);

} // namespace qm
