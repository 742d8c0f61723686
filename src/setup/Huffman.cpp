#include "setup/Huffman.h"

#include "app/Messages.h"
#include "db/DbError.h"
#include "db/FileReplace.h"
#include "db/ProgramFolder.h"
#include "ui/FileExists.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

const QString kEncodeSource = QStringLiteral("clsHuffman.EncodeFile()");
const QString kDecodeFileSource = QStringLiteral("clsHuffman.DecodeFile()");

HuffmanError fileError(int error, const QString& source) {
    switch (error) {
    case ENOMEDIUM:
        return HuffmanError(HuffmanError::Kind::File, HuffmanError::DiskNotReady, source,
                            QStringLiteral("Disk not ready"));
    case ENOSPC:
    case EDQUOT:
        return HuffmanError(HuffmanError::Kind::File, HuffmanError::DiskFull, source,
                            QStringLiteral("Disk full"));
    case ENOENT:
    case ENOTDIR:
        return HuffmanError(HuffmanError::Kind::File, HuffmanError::PathNotFound, source,
                            QStringLiteral("Path not found"));
    case EACCES:
    case EPERM:
    case EROFS:
        return HuffmanError(HuffmanError::Kind::File, HuffmanError::PermissionDenied, source,
                            QStringLiteral("Permission denied"));
    case ENOMEM:
        return HuffmanError(HuffmanError::Kind::File, HuffmanError::OutOfMemory, source,
                            QStringLiteral("Out of memory"));
    default:
        return HuffmanError(HuffmanError::Kind::File, HuffmanError::FileAccessError, source,
                            QStringLiteral("Path/File access error"));
    }
}

QByteArray readWholeFile(const QString& path, const QString& source) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, source);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw fileError(error, source);
    }
    if (info.st_size > INT_MAX) {
        ::close(fd);
        throw HuffmanError::tooLarge(source);
    }
    QByteArray bytes;
    try {
        bytes = QByteArray(qsizetype(info.st_size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        throw fileError(ENOMEM, source);
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw fileError(error, source);
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

// Writes the bytes beside `path` and renames them over it, so a failure never
// leaves a partial file under that name.
void writeFileReplacing(const QString& path, const QByteArray& bytes, const QString& source) {
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, source);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return fileError(error, source);
    };
    struct stat old {};
    const mode_t mode =
        ::stat(QFile::encodeName(path).constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0)
        throw fail(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw fail(errno);
        done += put;
    }
    if (::fsync(fd) != 0)
        throw fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        throw fileError(error, source);
    }
    try {
        replaceFile(QFile::decodeName(temp), path);
    } catch (const DbError& error) {
        ::unlink(temp.constData());
        throw HuffmanError(HuffmanError::Kind::File, HuffmanError::FileAccessError, source,
                           error.message());
    }
}

// A journal left beside the database would be played back into the restored
// file on the next open.
void removeJournalsOf(const QString& database, const QString& source) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString name = database + QLatin1String(suffix);
        if (QFile::exists(name) && !QFile::remove(name))
            throw HuffmanError(HuffmanError::Kind::File, HuffmanError::PermissionDenied, source,
                               QStringLiteral("Permission denied"));
    }
}

} // namespace

void clsHuffman::EncodeFile(const QString& SourceFile, const QString& DestFile) {
    try {
        if (!FileExists(SourceFile))
            throw HuffmanError(HuffmanError::Kind::MissingSource, HuffmanError::kNumber,
                               kEncodeSource, QStringLiteral("Source file does not exist"));
        QByteArray bytes = readWholeFile(SourceFile, kEncodeSource);
        EncodeByte(bytes, qint32(bytes.size()));
        writeFileReplacing(DestFile, bytes, kEncodeSource);
        Messages::show({QStringLiteral("Your database is now Backed up and saved.\r\n"
                                       "Remember to Back your database everyday"),
                        QString::fromLatin1(Messages::kAppTitle), MessageIcon::Information});
    } catch (const HuffmanError& error) {
        if (error.number() == HuffmanError::DiskNotReady) {
            Messages::show({QStringLiteral("There is no discette in drive A:\r\n"
                                           "Please insert a disk to backup your data\r\n") +
                                error.description(),
                            QString::fromLatin1(Messages::kAppTitle), MessageIcon::Warning});
        } else {
            Messages::show(QString::number(error.number()) + QStringLiteral("\r\n") +
                           error.description());
        }
    } catch (const std::bad_alloc&) {
        Messages::show(QString::number(int(HuffmanError::OutOfMemory)) +
                       QStringLiteral("\r\nOut of memory"));
    }
}

void clsHuffman::DecodeFile(const QString& SourceFile, const QString& DestFile) {
    if (!FileExists(SourceFile))
        throw HuffmanError(HuffmanError::Kind::MissingSource, HuffmanError::kNumber,
                           kDecodeFileSource, QStringLiteral("Source file does not exist"));
    QByteArray bytes = readWholeFile(SourceFile, kDecodeFileSource);
    DecodeByte(bytes, qint32(bytes.size()));
    writeFileReplacing(DestFile, bytes, kDecodeFileSource);

    const QString database = ProgramFolder::database();
    removeJournalsOf(database, kDecodeFileSource);
    try {
        // Beside the database this is the copy and the delete in one step.
        replaceFile(DestFile, database);
        return;
    } catch (const DbError&) {
        // Another file system: copy the bytes over, then delete DestFile.
    }
    writeFileReplacing(database, bytes, kDecodeFileSource);
    if (!QFile::remove(DestFile))
        throw HuffmanError(HuffmanError::Kind::File, HuffmanError::FileAccessError,
                           kDecodeFileSource, QStringLiteral("Path/File access error"));
}

void clsHuffman::EncodeByte(QByteArray& ByteArray, qint32 ByteLen) {
    if (ByteLen < 0 || ByteLen > ByteArray.size())
        throw std::invalid_argument("EncodeByte: ByteLen outside the array");
    ByteArray = huffman::encode(QByteArrayView(ByteArray.constData(), ByteLen),
                                [this](qint16 value) { raiseProgress(value); });
}

void clsHuffman::DecodeByte(QByteArray& ByteArray, qint32 ByteLen) {
    if (ByteLen < 0 || ByteLen > ByteArray.size())
        throw std::invalid_argument("DecodeByte: ByteLen outside the array");
    ByteArray = huffman::decode(QByteArrayView(ByteArray.constData(), ByteLen),
                                [this](qint16 value) { raiseProgress(value); });
}

// Latin-1 stands in for the ANSI code page: one byte per character, so every
// byte survives the trip through text.
QString clsHuffman::EncodeString(const QString& Text) {
    QByteArray bytes = Text.toLatin1();
    EncodeByte(bytes, qint32(Text.size()));
    return QString::fromLatin1(bytes);
}

QString clsHuffman::DecodeString(const QString& Text) {
    QByteArray bytes = Text.toLatin1();
    DecodeByte(bytes, qint32(Text.size()));
    return QString::fromLatin1(bytes);
}

} // namespace qm
