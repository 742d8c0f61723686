#pragma once

#include "storage/CipherSteps.h"

#include <QString>
#include <memory>

namespace qm {

class WrittenPages;

// A file system, registered with the encrypted engine while this object
// lives, through which it writes a copy it makes: every call goes to the
// engine's own file system, but for the copy's file each page written is
// noted (WrittenPages) on its way to the disk, and each page read back must
// be what was last written there.  A page that is not (a write the disk
// lost, repeated or misplaced, a page of the source in its place: with the
// same key either proves by its HMAC) fails the read, and the copy with it
// (failure()).  The engine writes the copy on one thread.
class NotingFileSystem {
public:
    // `copy`: the file (made already, empty) whose pages of `pageSize` bytes
    // are noted into `notes`.  `pageFault`, when given, is called with each
    // page once it is noted, before it is written, as CipherPageFault says.
    // Throws DbError when the file system cannot be registered.
    NotingFileSystem(const QString& copy, int pageSize, WrittenPages& notes,
                     CipherPageFault pageFault = {});
    ~NotingFileSystem();
    NotingFileSystem(const NotingFileSystem&) = delete;
    NotingFileSystem& operator=(const NotingFileSystem&) = delete;

    // The file system's name, for the engine's open of the source (a copy
    // attached to it is opened through it too).
    const char* name() const;
    // The copy's first failure in plain words, or empty.
    QString failure() const;
    // The system's error number of the first read of the copy the disk
    // failed, and of the first write (a full disk's among them); 0 for none.
    int readError() const;
    int writeError() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

} // namespace qm
