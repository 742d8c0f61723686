/*
 * A non-inline entry point to the constexpr BGR-to-QColor conversion.
 */
#include "ui/Colors.h"

namespace qm {

QColor fromBgr(quint32 bbggrr) {
    return detail::bgr(bbggrr);
}

} // namespace qm
