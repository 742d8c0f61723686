/*
 * Turns errno values into the system's own words, decoded from the local encoding, and picks out
 * the ones that mean a full disk.
 */
#include "core/SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace qm {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsFullDisk(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace qm
