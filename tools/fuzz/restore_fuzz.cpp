// Puts arbitrary bytes through the restore check as a restored database file:
// as they stand (almost always refused at page 1), and as the image of a file
// (DatabaseImage.h) sealed with the program's key, which reaches the page-1
// check, the engine and the schema checks.  The check must accept
// or refuse in the user's words; a file it accepts must then open as the
// program opens main.mdb at a start, or fail there with the engine's error,
// never be called a foreign database or one without settings.
#include "DatabaseImage.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/BackupRestore.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

// The program folder, in a temporary folder of this process.
const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    static const bool set = [] {
        if (!dir.isValid())
            std::abort();
        qm::ProgramFolder::setPath(dir.path());
        return true;
    }();
    (void)set;
    return dir;
}

void write(const QString& path, const QByteArray& bytes) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

void check(const QByteArray& file) {
    const QString restored = folder().filePath(QStringLiteral("Main_bk.mdb"));
    write(restored, file);
    const QString problem = qm::RestoredDatabaseProblem(restored, qm::DatabaseKey());
    if (!problem.isEmpty()) {
        if (!problem.startsWith(QLatin1String("The backup file ")) &&
            !problem.startsWith(QLatin1String("The database in the backup file ")))
            std::abort();
        return;
    }

    QFile accepted(restored);
    if (!accepted.open(QIODevice::ReadOnly))
        std::abort();
    write(qm::ProgramFolder::database(), accepted.readAll());
    try {
        qm::OpenDatabase();
    } catch (const qm::DbError& error) {
        if (error.code() == qm::DbError::NotADatabase ||
            error.code() == qm::DbError::SettingsMissing)
            std::abort();
    }
    qm::CloseDatabase();
}

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Each run opens and closes the database several times; the large buffers
// it frees fill the default quarantine of freed memory and slow runs fivefold.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As they stand only when that costs no key derivation of its own: a file
    // shorter than a page, or one with the images' salt.
    if (bytes.size() < qm::Connection::kLegacyPageSize || bytes.startsWith(qm::fuzz::ImageSalt()))
        check(bytes);
    if (!bytes.isEmpty())
        check(qm::fuzz::SealImage(bytes, qm::DatabaseKey()));
    return 0;
}
