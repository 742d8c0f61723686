#pragma once

#include <QtGlobal>

namespace qm {

// Reads `size` bytes of the file open at `fd` from `offset` into `into`,
// going on after a short read or an interrupted one: the bytes read, fewer
// than `size` only where the file ends, or -1 with errno set when the system
// failed.  Any thread.
qint64 ReadFully(int fd, void* into, qint64 size, qint64 offset);

} // namespace qm
