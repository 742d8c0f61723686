/*
 * Remembers, for the whole process, the stamps of files found fit, and walks every page of a file
 * whose current stamp is not among them. StoredContentProblem starts a page account under checked
 * limits and walks each page on its own worker pool. It returns the unfit reason, or passes on a
 * DbError. ForgetContentChecked removes a file whatever its stamp.
 */
#include "storage/StoredContent.h"

#include "core/DbError.h"
#include "core/FileStamp.h"
#include "core/WorkerPool.h"
#include "storage/AccountWalk.h"
#include "storage/FileCipher.h"
#include "storage/PageAccount.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <optional>

namespace qm {

namespace {

// The files found fit, the latest few.
QMutex checkedMutex;
QList<FileStamp> checkedFiles;

void remember(const FileStamp& file) {
    QMutexLocker lock(&checkedMutex);
    if (checkedFiles.contains(file))
        return;
    // At most 8 stamps are kept; a ninth pushes out the one appended first.
    if (checkedFiles.size() >= 8)
        checkedFiles.removeFirst();
    checkedFiles.append(file);
}

bool remembered(const std::optional<FileStamp>& file) {
    QMutexLocker lock(&checkedMutex);
    // A file without a stamp is never taken as remembered.
    return file && checkedFiles.contains(*file);
}

} // namespace

QString StoredContentProblem(const QString& path, const FileCipher& cipher) {
    if (remembered(StampOf(path)))
        return {};
    const std::optional<FileStamp> before = StampBeforeReading(path);
    WorkerPool workers(AccountWorkers(), &FileCipher::releaseThreadContexts);
    try {
        PageAccount account = StartAccount(path, cipher, PageAccount::Limits::Checked);
        if (!account.failed())
            WalkEveryPage(account, path, cipher, workers);
        if (account.failed()) {
            if (!account.unfitReason().isEmpty()) {
                ForgetContentChecked(path);
                return account.unfitReason();
            }
            account.throwProblem();
        }
    } catch (const DbError& error) {
        // Not taken as checked again by any stamp, one it had before included.
        if (error.isDamage())
            ForgetContentChecked(path);
        throw;
    }
    // The stamp is taken before the walk and remembered only if the file still matches it after,
    // so a change made during the check is never recorded as fit.
    if (before && StampOf(path) == before)
        remember(*before);
    return {};
}

void RememberContentChecked(const FileStamp& stamp) {
    remember(stamp);
}

bool IsContentChecked(const QString& path) {
    return remembered(StampOf(path));
}

void ForgetContentChecked(const QString& path) {
    const std::optional<FileStamp> file = StampOf(path);
    if (!file)
        return;
    QMutexLocker lock(&checkedMutex);
    // Matches on device and inode only, so every stamp of that file goes, whatever its size or
    // time.
    checkedFiles.removeIf([&](const FileStamp& checked) {
        return checked.device == file->device && checked.inode == file->inode;
    });
}

} // namespace qm
