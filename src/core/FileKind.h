#pragma once

#include <QString>
#include <sys/types.h>

namespace qm {

// What a name in a folder stands for, as the system tells it (a link
// followed to what it names).
enum class FileKind {
    None, // nothing the system could find: errno says why
    File, // a regular file
    Folder,
    NamedPipe,
    Socket,
    CharacterDevice,
    BlockDevice,
    Other
};

// The kind a file's mode (stat's st_mode) names.
FileKind FileKindOf(mode_t mode);
// The kind of what `path` names; None, errno set, when the system cannot say.
FileKind FileKindAt(const QString& path);

// True for what is neither a file nor a folder (a named pipe, a socket, a
// device): none holds a file's bytes, and an open of one can wait for good.
bool IsSpecialFile(FileKind kind);

// "\"<path>\" is a named pipe (FIFO), not a file.", the words for what is no
// file where one belongs, by its kind.
QString NotAFileMessage(const QString& path, FileKind kind);

} // namespace qm
