#pragma once

namespace qm {

// Qt's raster painter splits a large fill over Qt's global thread pool and
// waits for the parts; a pool thread the system refuses never runs its part,
// and the painter, and the pool at the program's end, wait for ever.  So the
// pool gets a few threads of a small stack, made before anything paints and
// kept for the program's life, and never asks for another.  True once they
// run; false, with the pool untouched, when the system refuses them (the
// process is short of address space): nothing may be painted then.  Made on
// the first call; later calls only tell.
bool KeepPainterThreads();

} // namespace qm
