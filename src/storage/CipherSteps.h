#pragma once

#include <cstdint>
#include <functional>

namespace qm {

// Where a test may make the cipher file system fail (CipherFileSystem::Fault).
enum class CipherFileSystemStep {
    DecryptSource, // a piece of the source is read, proved and decrypted
    EncryptCopy,   // a piece of the copy is encrypted and given its HMAC
    WriteCopy      // an encrypted piece is written to the copy's file
};

// Called at each step, on whatever thread takes it; what it throws fails the
// step (tests).
using CipherStepFault = std::function<void(CipherFileSystemStep)>;
// Called with each page of the copy once it is encrypted, before it is
// written, on a worker: a test may change its bytes as a disk that loses or
// tears a write would.
using CipherPageFault = std::function<void(std::uint32_t page, unsigned char* data, int size)>;
// Called with every page of the source the engine reads, proved and
// decrypted as the engine is to have it (page 1 with its plain header), on
// the engine's thread in the order it reads them; false refuses the page and
// fails the read, which stops the engine.
using CipherSourceWatch = std::function<bool(std::uint32_t page, const unsigned char* data)>;

} // namespace qm
