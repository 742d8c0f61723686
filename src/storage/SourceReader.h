#pragma once

#include "storage/CipherSteps.h"

#include <QtGlobal>
#include <memory>

namespace qm {

class FileCipher;
class FileSystemFailure;
class WorkerPool;

// The encrypted database as the cipher file system serves it to the engine:
// each page proved (HMAC) and decrypted as it is read.  While the engine
// reads on in order, the pieces ahead are read and proved on the workers;
// the pages an interior page lists are read ahead in groups as the engine
// walks them.  A page read ahead is decrypted as it is served, straight into
// the engine's room (decrypted on a worker, it would be copied there after).
// A failure is noted in `failure` and told to the engine by its code.
class SourceReader {
public:
    // Reads the file open at `fd` (not taken over).  Throws DbError(FileError)
    // when its size cannot be read.
    SourceReader(int fd, const FileCipher& cipher, WorkerPool& workers, FileSystemFailure& failure,
                 const CipherStepFault& fault, const CipherSourceWatch& watch);
    // Waits for the reading ahead under way.
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // The bytes of the file's whole pages.
    qint64 size() const;
    // `amount` bytes from `offset` into `out`, decrypted; the engine's code.
    int read(unsigned char* out, int amount, qint64 offset);

private:
    class Impl;
    std::unique_ptr<Impl> m;
};

} // namespace qm
