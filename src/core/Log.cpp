#include "core/Log.h"

#include "core/FileKind.h"
#include "core/ProgramFolder.h"
#include "core/SystemErrors.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// No one entry may fill the log by itself.
constexpr qsizetype kLongestEntry = 16 * 1024;

QString lineOf(const QString& entry) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString line =
        entry.size() > kLongestEntry ? entry.left(kLongestEntry) + QStringLiteral(" [cut]") : entry;
    line.replace(breaks, QStringLiteral(" "));
    const QString key = DatabaseKey();
    if (!key.isEmpty())
        line.replace(key, QStringLiteral("****"));
    return QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line +
           QLatin1Char('\n');
}

// Makes room for `bytes` more: a full log becomes the older copy.
void rotateFor(qint64 bytes) {
    QFile current(Log::path());
    if (!current.exists() || current.size() + bytes <= Log::kLimit)
        return;
    QFile::remove(Log::olderPath());
    if (!current.rename(Log::olderPath()))
        current.remove();
}

} // namespace

QString Log::path() {
    return ProgramFolder::file(QStringLiteral("quillmere.log"));
}

QString Log::olderPath() {
    return ProgramFolder::file(QStringLiteral("quillmere.log.1"));
}

void Log::write(const QString& entry) {
    const QByteArray line = lineOf(entry).toUtf8();
    // A named pipe or a device in the log's place would hold the program up
    // for good on its open: the entry goes only to the terminal then.
    if (const FileKind kind = FileKindAt(path());
        kind != FileKind::None && kind != FileKind::File) {
        qWarning("quillmere.log is not a file: %s", qPrintable(line));
        return;
    }
    rotateFor(line.size());
    // Opened without waiting, and held to being a file once open: a pipe
    // put there since is not written to.
    const int fd = ::open(QFile::encodeName(path()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        qWarning("quillmere.log is not a file: %s", qPrintable(line));
        return;
    }
    QFile file;
    if (fd < 0 ||
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFile::AutoCloseHandle) ||
        file.write(line) != line.size()) {
        // Nowhere else to keep it: the failure itself was already handled.
        qWarning("quillmere.log could not be written: %s",
                 qPrintable(fd < 0 ? SystemReason(errno) : file.errorString()));
        if (fd >= 0 && !file.isOpen())
            ::close(fd);
    }
}

} // namespace qm
