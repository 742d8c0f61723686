// The compaction a start runs, alone in a process of its own: the program
// folder's main.mdb compacted and put in place.  db_bench times it as a whole
// process; it links only what compaction uses, as the shell it is compared
// with links only what VACUUM INTO uses.
//
// It prints its memory as "memory <resident before> <peak> <peak restarted>"
// (bytes): the resident size of the whole process just before the compaction
// starts, and its peak from then to the end of the compaction (the kernel's
// high-water mark, restarted at that moment; when the system does not allow
// the restart, the peak of the process's whole life).
//
// Usage: compaction_child <program folder>
#include "PeakMemory.h"
#include "core/AddressSpace.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/CopyInPlace.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

using namespace qm;

int main(int argc, char** argv) {
    // As the program does.
    ShareOneMallocArena();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: compaction_child <program folder>\n");
        return 2;
    }
    try {
        ProgramFolder::setPath(QString::fromLocal8Bit(argv[1]));
        const bool restarted = bench::restartPeak();
        const qint64 before = bench::residentBytes();
        CompactDatabase(ProgramFolder::database(), ProgramFolder::compactionTarget(),
                        DatabaseKey());
        PutCompactedCopyInPlace(ProgramFolder::compactionTarget(), ProgramFolder::database());
        std::printf("memory %lld %lld %d\n", static_cast<long long>(before),
                    static_cast<long long>(bench::peakResidentBytes()), restarted ? 1 : 0);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "compaction failed: %s\n", error.what());
        return 1;
    }
}
