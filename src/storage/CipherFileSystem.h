#pragma once

#include "storage/CipherSteps.h"
#include "storage/FileCipher.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sqlite3.h> // the file system's types, the same in every release of the engine

namespace qm {

class WrittenPages;

class WorkerPool;

// A file system, registered with a database engine, through which it reads
// an encrypted database and writes an encrypted copy of it, the plaintext
// never leaving this process's memory and never held whole:
// - the source is served decrypted: each page proved (HMAC) and decrypted
//   as the engine reads it; while it reads on in order, the pieces ahead are
//   read, proved and decrypted on the workers;
// - every page written to the copy is encrypted and given its HMAC on the
//   workers (each under a fresh random IV, page 1 beginning with the
//   cipher's salt) and written to the copy's file in the order written;
// - anything else the engine opens (a journal, a temporary file) is kept in
//   memory, within a bound.
// The buffers of plaintext are kept out of core dumps.  Every call made by
// the engine runs on the engine's one thread; failures are told to the
// engine by its own codes and remembered (failure()), never thrown through it.
class CipherFileSystem {
public:
    // What a test may make fail or change, and what watches the source's
    // pages: see CipherSteps.h.
    using Fault = CipherStepFault;
    using PageFault = CipherPageFault;
    using SourceWatch = CipherSourceWatch;

    // `base` is the engine's own file system, for time and randomness.
    CipherFileSystem(WorkerPool& workers, sqlite3_vfs* base, Fault fault = {});
    ~CipherFileSystem();
    CipherFileSystem(const CipherFileSystem&) = delete;
    CipherFileSystem& operator=(const CipherFileSystem&) = delete;

    // The file system to register with the engine; its name is this
    // object's own.
    sqlite3_vfs* vfs();

    // Serves the encrypted database open at `fd` (not taken over) under
    // `name`, for reading only.
    void serveSource(const QByteArray& name, int fd, const FileCipher& cipher);
    // Takes the pages the engine writes under `name`: encrypted with
    // `cipher` and written to `fd` (not taken over).  `written`, when given
    // (and where the processor can), notes each page as it was encrypted,
    // before PageFault, for a reading back to prove it by.
    void takeCopy(const QByteArray& name, int fd, const FileCipher& cipher,
                  WrittenPages* written = nullptr);
    // Sets the PageFault (before takeCopy).
    void alterWrittenPages(PageFault fault);
    // Sets the SourceWatch (before serveSource).
    void watchSource(SourceWatch watch);

    // Waits until every page written to the copy is on its file.  Throws
    // DbError with failure() when a step failed.
    void finishCopy();
    // The bytes of the copy handed to its file so far (any thread).
    qint64 copyBytesWritten() const;

    // The first failure, in plain words, or empty.
    QString failure() const;
    // The system's error number of the first failure, 0 when it had none.
    int failureErrno() const;
    // The first page of the source that failed its HMAC check, 0 for none.
    qint64 damagedSourcePage() const;
    // The page of the source the SourceWatch refused, 0 for none.
    qint64 refusedSourcePage() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

} // namespace qm
