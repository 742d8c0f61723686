// Writes the fresh main.mdb the program is installed with.
#include "db/DbError.h"
#include "db/FreshDatabase.h"
#include "db/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fresh_db <main.mdb>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile::remove(path);
    try {
        qm::CreateFreshDatabase(path, qm::DatabaseKey());
    } catch (const qm::DbError& error) {
        QFile::remove(path);
        std::fprintf(stderr, "make_fresh_db: %s\n", error.what());
        return 1;
    }
    return 0;
}
