/*
 * Sorts what a path names by the type bits of its stat mode, with links followed, and words the
 * kinds that are neither file nor folder for a "not a file" message.
 */
#include "core/FileKind.h"

#include <QFile>
#include <sys/stat.h>

namespace qm {

namespace {

QString wordsFor(FileKind kind) {
    switch (kind) {
    case FileKind::Folder:
        return QStringLiteral("a folder");
    case FileKind::NamedPipe:
        return QStringLiteral("a named pipe (FIFO)");
    case FileKind::Socket:
        return QStringLiteral("a socket");
    case FileKind::CharacterDevice:
        return QStringLiteral("a character device");
    case FileKind::BlockDevice:
        return QStringLiteral("a block device");
    case FileKind::None:
    case FileKind::File:
    case FileKind::Other:
        break;
    }
    // None, File and Other all fall through to these general words.
    return QStringLiteral("something of a kind the program does not know");
}

} // namespace

FileKind FileKindOf(mode_t mode) {
    // S_IFMT masks off the permission bits so only the type is compared: a mode of 0100644 gives
    // S_IFREG, a File.
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileKind::File;
    case S_IFDIR:
        return FileKind::Folder;
    case S_IFIFO:
        return FileKind::NamedPipe;
    case S_IFSOCK:
        return FileKind::Socket;
    case S_IFCHR:
        return FileKind::CharacterDevice;
    case S_IFBLK:
        return FileKind::BlockDevice;
    default:
        return FileKind::Other;
    }
}

FileKind FileKindAt(const QString& path) {
    struct stat info {};
    // On failure errno is left as stat set it, so the caller can still say why.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileKind::None;
    return FileKindOf(info.st_mode);
}

bool IsSpecialFile(FileKind kind) {
    // None is excluded too, so a path that cannot be found never counts as special.
    return kind != FileKind::None && kind != FileKind::File && kind != FileKind::Folder;
}

QString NotAFileMessage(const QString& path, FileKind kind) {
    return QStringLiteral("\"%1\" is %2, not a file.").arg(path, wordsFor(kind));
}

} // namespace qm
