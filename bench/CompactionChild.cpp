// The compaction a start runs, alone in a process of its own: the program
// folder's main.mdb compacted and put in place.  db_bench times it as a whole
// process; it links only what compaction uses, as the shell it is compared
// with links only what VACUUM INTO uses.
//
// Usage: compaction_child <program folder>
#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

using namespace qm;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: compaction_child <program folder>\n");
        return 2;
    }
    try {
        ProgramFolder::setPath(QString::fromLocal8Bit(argv[1]));
        CompactDatabase(ProgramFolder::database(), ProgramFolder::compactionTarget(),
                        DatabaseKey());
        replaceFile(ProgramFolder::compactionTarget(), ProgramFolder::database());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "compaction failed: %s\n", error.what());
        return 1;
    }
}
