/*
 * Hands out the run's one SharedValues, which is created on first use.
 */
#include "core/SharedValues.h"

namespace qm {

SharedValues& Shared() {
    static SharedValues values;
    return values;
}

} // namespace qm
