#include "ui/Colors.h"

namespace qm {

QColor fromVbColor(quint32 bbggrr) {
    return detail::vbColor(bbggrr);
}

} // namespace qm
