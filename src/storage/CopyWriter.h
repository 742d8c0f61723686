#pragma once

#include "storage/CipherSteps.h"

#include <QtGlobal>
#include <atomic>
#include <memory>

namespace qm {

class FileCipher;
class FileSystemFailure;
class WorkerPool;
class WrittenPages;

// The copy the engine writes through the cipher file system: each page
// encrypted and given its HMAC on the workers, under a fresh random IV (page
// 1 beginning with the cipher's salt), several chains at a time, and written
// to the copy's file in the order written.  A failure is noted in `failure`
// and told to the engine by its code.
class CopyWriter {
public:
    // Writes to the file open at `fd` (not taken over), counting the bytes
    // handed to it in `written`.  `notes`, when given (and where the
    // processor can), notes each page as it was encrypted, for a reading
    // back to prove it by.
    CopyWriter(int fd, const FileCipher& cipher, WorkerPool& workers, FileSystemFailure& failure,
               const CipherStepFault& fault, const CipherPageFault& pageFault,
               std::atomic<qint64>& written, WrittenPages* notes);
    // Writes what is left.
    ~CopyWriter();
    CopyWriter(const CopyWriter&) = delete;
    CopyWriter& operator=(const CopyWriter&) = delete;

    // The copy's size as the engine wrote it.
    qint64 size() const;
    // Each a call of the engine's, with its codes.
    int write(const unsigned char* data, int amount, qint64 offset);
    int read(unsigned char* out, int amount, qint64 offset);
    int truncate(qint64 size);
    // Every page written so far on its file.
    int flush() noexcept;

private:
    class Impl;
    std::unique_ptr<Impl> m;
};

} // namespace qm
