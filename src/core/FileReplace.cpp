#include "core/FileReplace.h"

#include "core/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {

void syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file that is to replace another must be on the disk first: renamed
// unsynced, a power cut could leave the new name on an empty file.
void syncFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0)
        return; // the rename then says what is wrong with the file
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw DbError(DbError::FileError,
                      QStringLiteral("\"%1\" could not be written to the disk: %2.")
                          .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void replaceFile(const QString& from, const QString& to) {
    syncFile(from);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) != 0)
        throw DbError(DbError::FileError,
                      QStringLiteral("\"%1\" could not replace \"%2\": %3.")
                          .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
    syncFolderOf(to);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DbError(
            DbError::FileError,
            QStringLiteral("\"%1\" could not be written: %2.").arg(path, file.errorString()));
}

void makeWritable(const QString& path) {
    QFile file(path);
    if (file.exists())
        file.setPermissions(file.permissions() | QFile::ReadOwner | QFile::WriteOwner);
}

void removeJournalsOf(const QString& database) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString name = database + QLatin1String(suffix);
        if (QFile::exists(name) && !QFile::remove(name))
            throw DbError(DbError::FileError,
                          QStringLiteral("\"%1\" could not be removed.").arg(name));
    }
}

void removeDatabaseFile(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path))
        throw DbError(DbError::FileError, QStringLiteral("\"%1\" could not be removed.").arg(path));
    removeJournalsOf(path);
}

} // namespace qm
