#include "setup/Huffman.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/ReadFully.h"
#include "ui/FileExists.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A file read a piece at a time into a buffer the caller owns: no copy of the
// whole file is ever made.
class FileSource : public huffman::ByteSource {
public:
    // What is no file (a named pipe, a device) is refused, never waited on.
    FileSource(const QString& path, const QString& source)
        : m_source(source), m_file(path), m_fd(m_file.fd()) {
        if (!m_file.isOpen())
            throw fileError(m_file.error(), source);
        const qint64 size = m_file.size();
        if (size < 0)
            throw fileError(m_file.error(), source);
        if (size > INT_MAX)
            throw HuffmanError::tooLarge(source);
        m_size = size;
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    qint64 size() const override { return m_size; }

    void rewind() override {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throw fileError(errno, m_source);
    }

    qsizetype read(char* buffer, qsizetype capacity) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, size_t(capacity));
            if (got >= 0)
                return qsizetype(got);
            if (errno != EINTR)
                throw fileError(errno, m_source);
        }
    }

private:
    QString m_source;
    ReadOnlyFile m_file;
    int m_fd = -1;
    qint64 m_size = 0;
};

// The coder's output written beside `path` and put in its place by commit(),
// so a failure never leaves a partial file under that name; the failures are
// told in the coder's terms.
class ReplacingSink : public huffman::ByteSink {
public:
    // Unnamed until it is whole, where the file system allows: a backup
    // stopped on the way leaves nothing in a folder no start clears.
    ReplacingSink(const QString& path, const QString& source) : m_source(source) {
        told([&] { m_file.emplace(path, ReplacingFile::Temporary::Unnamed); });
    }

    void write(const char* data, qsizetype size) override {
        told([&] { m_file->write(data, size); });
        // The disk takes each piece while the coder goes on: the sync at
        // commit() then waits for the last piece alone.
        m_unstarted += size;
        if (m_unstarted >= kWritebackBytes) {
            m_file->startWriteback();
            m_unstarted = 0;
        }
    }

    // The file is in place once renamed: a folder that cannot be synced
    // after that is logged, as the file is what the caller goes on with.
    void commit() {
        told([&] { m_file->commit(ReplacingFile::UnsyncedFolder::Log); });
    }

private:
    template <typename Step> void told(Step step) {
        try {
            step();
        } catch (const FileWriteError& error) {
            throw fileError(error.error(), m_source);
        }
    }

    static constexpr qsizetype kWritebackBytes = qsizetype(4) << 20;

    QString m_source;
    std::optional<ReplacingFile> m_file;
    qsizetype m_unstarted = 0;
};

// What the user can do about a file that failed while the backup was made.
QString fileAdvice(int number) {
    switch (number) {
    case HuffmanError::DiskFull:
        return QStringLiteral("\r\n") + DiskFullAdvice();
    case HuffmanError::OutOfMemory:
    case HuffmanError::Overflow: // the description says it all
        return QString();
    default:
        return QStringLiteral("\r\nThe backup folder is gone or cannot be written to: check "
                              "that it is there and that you may write in it, then try again.");
    }
}

HuffmanError missingSource(const QString& source) {
    return HuffmanError(HuffmanError::Kind::MissingSource, HuffmanError::kNumber, source,
                        QStringLiteral("Source file does not exist"));
}

} // namespace

void clsHuffman::EncodeFile(const QString& SourceFile, const QString& DestFile) {
    try {
        if (!FileExists(SourceFile))
            throw missingSource(kEncodeSource);
        // In pieces: the backup is never held whole beside the database.
        FileSource source(SourceFile, kEncodeSource);
        ReplacingSink backup(DestFile, kEncodeSource);
        huffman::encode(source, backup, progressSink());
        backup.commit();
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
            // What failed, the reason with its number, and what to do about it.
            QString text = QStringLiteral("The backup was not made.\r\n") +
                           QString::number(error.number()) + QStringLiteral("\r\n") +
                           error.description();
            if (error.kind() == HuffmanError::Kind::MissingSource)
                text += QStringLiteral("\r\nThe database file is gone from the program's "
                                       "folder: check that the folder is there, then try again.");
            else if (error.kind() == HuffmanError::Kind::File)
                text += fileAdvice(error.number());
            Messages::show(text);
        }
    } catch (const std::bad_alloc&) {
        Messages::show(QString::number(int(HuffmanError::OutOfMemory)) +
                       QStringLiteral("\r\nOut of memory"));
    }
}

void clsHuffman::DecodeToFile(const QString& SourceFile, const QString& DestFile) {
    if (!FileExists(SourceFile))
        throw missingSource(kDecodeFileSource);
    FileSource source(SourceFile, kDecodeFileSource);
    ReplacingSink decoded(DestFile, kDecodeFileSource);
    huffman::decode(source, decoded, progressSink());
    decoded.commit();
}

void clsHuffman::DecodeFile(const QString& SourceFile, const QString& DestFile) {
    DecodeToFile(SourceFile, DestFile);
    const QString database = ProgramFolder::databaseFile();
    try {
        // A journal left beside the database would be played back into the
        // restored file on the next open.
        removeJournalsOf(database);
    } catch (const DbError&) {
        throw HuffmanError(HuffmanError::Kind::File, HuffmanError::PermissionDenied,
                           kDecodeFileSource, QStringLiteral("Permission denied"));
    }
    try {
        // Beside the database this is the copy and the delete in one step.
        replaceFile(DestFile, database);
        return;
    } catch (const DbError&) {
        // Another file system: copy the bytes over, then delete DestFile.
    }
    {
        FileSource decoded(DestFile, kDecodeFileSource);
        ReplacingSink copy(database, kDecodeFileSource);
        std::vector<char> piece(size_t(1) << 20);
        while (const qsizetype got = decoded.read(piece.data(), qsizetype(piece.size())))
            copy.write(piece.data(), got);
        copy.commit();
    }
    if (!QFile::remove(DestFile))
        throw HuffmanError(HuffmanError::Kind::File, HuffmanError::FileAccessError,
                           kDecodeFileSource, QStringLiteral("Path/File access error"));
}

void clsHuffman::EncodeByte(QByteArray& ByteArray, qint32 ByteLen) {
    if (ByteLen < 0 || ByteLen > ByteArray.size())
        throw std::invalid_argument("EncodeByte: ByteLen outside the array");
    ByteArray = huffman::encode(QByteArrayView(ByteArray.constData(), ByteLen), progressSink());
}

void clsHuffman::DecodeByte(QByteArray& ByteArray, qint32 ByteLen) {
    if (ByteLen < 0 || ByteLen > ByteArray.size())
        throw std::invalid_argument("DecodeByte: ByteLen outside the array");
    ByteArray = huffman::decode(QByteArrayView(ByteArray.constData(), ByteLen), progressSink());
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
