#include "storage/StoredContent.h"

#include "core/WorkerPool.h"
#include "storage/CipherFile.h"
#include "storage/PageAccount.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <optional>
#include <sys/stat.h>

namespace qm {

namespace {

// A file as it stands: the same file, size and time of its last change.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 changed = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The files found fit, the latest few.
QMutex checkedMutex;
QList<FileIdentity> checkedFiles;

void remember(const FileIdentity& file) {
    QMutexLocker lock(&checkedMutex);
    if (checkedFiles.contains(file))
        return;
    if (checkedFiles.size() >= 8)
        checkedFiles.removeFirst();
    checkedFiles.append(file);
}

bool remembered(const std::optional<FileIdentity>& file) {
    QMutexLocker lock(&checkedMutex);
    return file && checkedFiles.contains(*file);
}

} // namespace

QString StoredContentProblem(const QString& path, const FileCipher& cipher) {
    const std::optional<FileIdentity> before = identityOf(path);
    if (remembered(before))
        return {};
    WorkerPool workers(AccountWorkers(), &FileCipher::releaseThreadContexts);
    PageAccount account = StartAccount(path, cipher, PageAccount::Limits::Checked);
    if (!account.failed())
        WalkEveryPage(account, path, cipher, workers);
    if (account.failed()) {
        if (!account.unfitReason().isEmpty())
            return account.unfitReason();
        account.throwProblem();
    }
    if (before && identityOf(path) == before)
        remember(*before);
    return {};
}

void RememberContentChecked(const QString& path) {
    if (const std::optional<FileIdentity> file = identityOf(path))
        remember(*file);
}

} // namespace qm
