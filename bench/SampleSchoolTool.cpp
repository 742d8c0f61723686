// Writes a generated school database, keyed like the program's own, for trying
// backups, restores and reports on realistic data: sample_school <path>.
#include "SampleSchool.h"
#include "db/DbError.h"
#include "db/ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

// As many as the benchmarks' large schools.
constexpr int kStudents = 5000;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_school <path of the new database>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s exists; not replaced\n", argv[1]);
        return 1;
    }
    try {
        qm::SampleSchoolSize size;
        size.students = kStudents;
        qm::WriteSampleSchool(path, qm::DatabaseKey(), size);
        qm::AddSampleOffice(path, qm::DatabaseKey());
    } catch (const qm::DbError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("%s: %lld bytes, %d students; log in as \"%s\", password \"%s\"\n", argv[1],
                static_cast<long long>(QFileInfo(path).size()), kStudents, qm::kSampleUser,
                qm::kSamplePassword);
    return 0;
}
