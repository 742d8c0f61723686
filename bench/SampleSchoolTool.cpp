// Writes a generated school database, keyed like the program's own, for trying
// backups, restores and reports on realistic data:
//   sample_school [--size <megabytes>] <path>
// Without --size, the school of 5,000 pupils on roll (about 85 MB); with it,
// that school grown by more years to about that size (300 and 1000 are the
// benchmarks' larger schools).
#include "SampleSchool.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <exception>

namespace {

int usage() {
    std::fprintf(stderr, "usage: sample_school [--size <megabytes>] <path of the new database>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    qint64 megabytes = 0;
    QString path;
    if (arguments.size() == 1) {
        path = arguments.at(0);
    } else if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--size")) {
        bool ok = false;
        megabytes = arguments.at(1).toLongLong(&ok);
        if (!ok || megabytes < 1 || megabytes > 4000)
            return usage();
        path = arguments.at(2);
    } else {
        return usage();
    }
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s exists; not replaced\n", qPrintable(path));
        return 1;
    }
    qm::SampleSchoolSize size;
    try {
        size = qm::WriteSampleOfficeSchool(path, qm::DatabaseKey(), megabytes);
    } catch (const qm::DbError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%s: %lld bytes, %d pupils on roll and %d who left, %d sessions, %d cash-book "
                "rows; log in as \"%s\", password \"%s\"\n",
                qPrintable(path), static_cast<long long>(QFileInfo(path).size()), size.students,
                size.leaverCount(), size.sessions, size.cashBookRows, qm::kSampleUser,
                qm::kSamplePassword);
    return 0;
}
