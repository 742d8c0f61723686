#include "storage/CopyWriter.h"

#include "core/DbError.h"
#include "core/ReadFully.h"
#include "core/WakeWord.h"
#include "core/WorkerPool.h"
#include "storage/FileCipher.h"
#include "storage/FileSystemFailure.h"
#include "storage/PageSpans.h"
#include "storage/PlainBuffer.h"
#include "storage/WrittenPages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

// The copy is encrypted and written in batches of this size, this many at
// once on their way: a batch is encrypted in a fraction of the time the
// engine takes to fill one, and each is memory first written as it is used.
constexpr qsizetype kWriteBatchBytes = qsizetype(1) << 20;
constexpr int kBatches = 4;

int writeFully(int fd, const unsigned char* data, qsizetype size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

} // namespace

class CopyWriter::Impl {
public:
    Impl(int fd, const FileCipher& cipher, WorkerPool& workers, FileSystemFailure& failure,
         const CipherStepFault& fault, const CipherPageFault& pageFault,
         std::atomic<qint64>& written, WrittenPages* notes)
        : m_fd(fd), m_cipher(cipher), m_workers(workers), m_failure(failure), m_fault(fault),
          m_pageFault(pageFault), m_written(written), m_notes(notes), m_pageSize(cipher.pageSize()),
          m_pagesPerBatch(std::max<qsizetype>(1, kWriteBatchBytes / m_pageSize)) {
        m_page =
            CarvePieces(m_buffer, m_batches, kBatches, m_pagesPerBatch * m_pageSize, m_pageSize);
        m_buffer.preferLargePages();
        for (Batch& batch : m_batches) {
            batch.pages.reserve(size_t(m_pagesPerBatch));
            batch.ivs.resize(size_t(m_pagesPerBatch) * FileCipher::kIvSize);
            if (m_notes)
                batch.checks.resize(size_t(m_pagesPerBatch));
        }
    }
    ~Impl() { flush(); }

    qint64 size() const { return m_size; }

    int write(const unsigned char* data, int amount, qint64 offset) {
        if (m_failure.failed())
            return m_failure.code();
        // The engine writes whole pages of the size it was given.
        if (amount != m_pageSize || offset % m_pageSize != 0) {
            m_failure.note(QStringLiteral("the engine wrote part of a page of the copy"));
            return SQLITE_IOERR_WRITE;
        }
        Batch* batch = &m_batches[size_t(m_current)];
        if (qsizetype(batch->pages.size()) == m_pagesPerBatch) {
            send();
            batch = &m_batches[size_t(m_current)];
            if (m_failure.failed())
                return m_failure.code();
        }
        std::memcpy(batch->data + qsizetype(batch->pages.size()) * m_pageSize, data,
                    size_t(m_pageSize));
        batch->pages.push_back(std::uint32_t(offset / m_pageSize + 1));
        m_size = std::max(m_size, offset + amount);
        return SQLITE_OK;
    }

    // Every page written so far on its file; the engine's code for a failure.
    int flush() noexcept {
        send();
        // Oldest first: with no worker, each batch is done by this thread in turn.
        for (size_t i = 0; i < m_batches.size(); ++i)
            settle(m_batches[(size_t(m_current) + i) % m_batches.size()]);
        return m_failure.failed() ? m_failure.code() : SQLITE_OK;
    }

    // A page written before, read back: the engine reads what it spilled.
    int read(unsigned char* out, int amount, qint64 offset) {
        if (m_failure.failed())
            return m_failure.code();
        return ReadThroughPages(out, amount, offset, m_pageSize,
                                [this](std::uint32_t page, const unsigned char*& data) {
                                    return pageBack(page, data);
                                });
    }

    // A page of the copy: still in a batch, or read back from the file.
    int pageBack(std::uint32_t page, const unsigned char*& data) {
        if ((data = unsent(page)))
            return SQLITE_OK;
        if (const int rc = awaitWritten(page))
            return rc;
        data = m_page;
        const qint64 got = ReadFully(m_fd, m_page, m_pageSize, (qint64(page) - 1) * m_pageSize);
        if (got < 0) {
            const int error = errno;
            m_failure.note(
                QStringLiteral("the copy could not be read back: %1").arg(SystemReason(error)),
                error);
            return SQLITE_IOERR_READ;
        }
        if (got < m_pageSize) {
            std::memset(m_page, 0, size_t(m_pageSize));
            return SQLITE_IOERR_SHORT_READ;
        }
        if (!OpenAsWritten(m_cipher, m_notes, m_page, page)) {
            m_failure.note(FileSystemFailure::copyPageWords(page));
            return SQLITE_IOERR_DATA;
        }
        return SQLITE_OK;
    }

    int truncate(qint64 size) {
        if (const int rc = flush())
            return rc;
        if (::ftruncate(m_fd, off_t(size)) != 0) {
            const int error = errno;
            m_failure.note(
                QStringLiteral("the copy could not be shortened: %1").arg(SystemReason(error)),
                error);
            return SQLITE_IOERR_TRUNCATE;
        }
        m_size = size;
        return SQLITE_OK;
    }

private:
    struct Batch {
        unsigned char* data = nullptr;
        std::vector<std::uint32_t> pages;
        std::vector<unsigned char> ivs;
        std::vector<WrittenPages::Check> checks;
        WorkerPool::Ticket ticket;
    };

    // The page as last written, when it is still in the batch being filled.
    const unsigned char* unsent(std::uint32_t page) const {
        const Batch& batch = m_batches[size_t(m_current)];
        const auto found = std::find(batch.pages.rbegin(), batch.pages.rend(), page);
        if (found == batch.pages.rend())
            return nullptr;
        return batch.data + qsizetype(batch.pages.rend() - found - 1) * m_pageSize;
    }

    // Returns once the page's last writing is on the file: the batches on
    // their way are written in turn, so the newest that holds it is waited
    // for, and the older ones with it (oldest first: with no worker, each is
    // done by this thread).  The engine's code for a failure.
    int awaitWritten(std::uint32_t page) noexcept {
        const size_t count = m_batches.size();
        size_t newest = 0; // how many batches after the one being filled
        for (size_t after = count - 1; after >= 1 && newest == 0; --after) {
            const Batch& batch = m_batches[(size_t(m_current) + after) % count];
            if (std::find(batch.pages.begin(), batch.pages.end(), page) != batch.pages.end())
                newest = after;
        }
        for (size_t after = 1; after <= newest; ++after)
            settle(m_batches[(size_t(m_current) + after) % count]);
        return m_failure.failed() ? m_failure.code() : SQLITE_OK;
    }

    void settle(Batch& batch) noexcept {
        if (batch.ticket) {
            try {
                m_workers.wait(batch.ticket);
            } catch (...) {
                m_failure.noteCurrentException();
            }
            batch.ticket.reset();
        }
        batch.pages.clear();
    }

    // The batch being filled goes to the workers; the next one is made free.
    void send() noexcept {
        Batch& batch = m_batches[size_t(m_current)];
        if (batch.pages.empty() || batch.ticket)
            return;
        const std::uint32_t sequence = m_sequence++;
        try {
            batch.ticket = m_workers.submit([this, &batch, sequence] { process(batch, sequence); });
        } catch (...) {
            m_failure.noteCurrentException();
            // The batches after it must not wait for its turn.
            m_nextToWrite.store(kAbandoned);
            return;
        }
        m_current = (m_current + 1) % int(m_batches.size());
        settle(m_batches[size_t(m_current)]);
    }

    // On a worker: encrypted, then written once the batches before it are.
    void process(Batch& batch, std::uint32_t sequence) noexcept {
        const qsizetype count = qsizetype(batch.pages.size());
        try {
            if (!m_failure.failed()) {
                if (m_fault)
                    m_fault(CipherFileSystemStep::EncryptCopy);
                if (RAND_bytes(batch.ivs.data(), int(count * FileCipher::kIvSize)) != 1)
                    throw DbError(DbError::FileError,
                                  QStringLiteral("no random numbers could be had to encrypt "
                                                 "the copy"));
                // What is meant to reach the file, noted as it is encrypted,
                // before anything can alter it.
                m_cipher.encryptPagesInPlace(batch.data, batch.pages.data(), count,
                                             batch.ivs.data(),
                                             m_notes ? batch.checks.data() : nullptr);
                if (m_pageFault) {
                    for (qsizetype i = 0; i < count; ++i)
                        m_pageFault(batch.pages[size_t(i)], batch.data + i * m_pageSize,
                                    m_pageSize);
                }
            }
        } catch (...) {
            m_failure.noteCurrentException();
        }
        for (std::uint32_t turn = m_nextToWrite.load(); turn != sequence && turn < kAbandoned;
             turn = m_nextToWrite.load())
            m_nextToWrite.waitWhile(turn);
        try {
            if (!m_failure.failed()) {
                if (m_fault)
                    m_fault(CipherFileSystemStep::WriteCopy);
                writeOut(batch, count);
            }
        } catch (...) {
            m_failure.noteCurrentException();
        }
        m_nextToWrite.add(1);
    }

    // Runs of pages that follow each other go to the file in one write.
    // Batches are written one at a time, in the order their pages came.
    void writeOut(const Batch& batch, qsizetype count) {
        if (m_notes) {
            for (qsizetype i = 0; i < count; ++i)
                m_notes->note(batch.pages[size_t(i)], batch.checks[size_t(i)]);
        }
        qsizetype begin = 0;
        while (begin < count) {
            qsizetype end = begin + 1;
            while (end < count && batch.pages[size_t(end)] == batch.pages[size_t(end - 1)] + 1)
                ++end;
            const qint64 offset = qint64(batch.pages[size_t(begin)] - 1) * m_pageSize;
            const qsizetype bytes = (end - begin) * m_pageSize;
            if (const int error =
                    writeFully(m_fd, batch.data + begin * m_pageSize, bytes, offset)) {
                m_failure.note(
                    QStringLiteral("the copy could not be written: %1").arg(SystemReason(error)),
                    error);
                return;
            }
            // On its way to the disk now: the sync at the end finds little left.
            ::sync_file_range(m_fd, offset, bytes, SYNC_FILE_RANGE_WRITE);
            m_written.fetch_add(bytes);
            begin = end;
        }
    }

    int m_fd;
    FileCipher m_cipher;
    WorkerPool& m_workers;
    FileSystemFailure& m_failure;
    const CipherStepFault& m_fault;
    const CipherPageFault& m_pageFault;
    std::atomic<qint64>& m_written;
    WrittenPages* m_notes; // null where pages are proved by their HMACs
    int m_pageSize;
    qsizetype m_pagesPerBatch;
    PlainBuffer m_buffer;
    std::vector<Batch> m_batches;
    unsigned char* m_page = nullptr;
    int m_current = 0;
    std::uint32_t m_sequence = 0;
    qint64 m_size = 0;
    // The batch whose turn it is to be written; kAbandoned and above once a
    // batch could not be sent, so that none waits for its turn.
    // (Batches of megabytes: the count never comes near it.)
    static constexpr std::uint32_t kAbandoned = std::uint32_t(1) << 31;
    WakeWord m_nextToWrite{0};
};

CopyWriter::CopyWriter(int fd, const FileCipher& cipher, WorkerPool& workers,
                       FileSystemFailure& failure, const CipherStepFault& fault,
                       const CipherPageFault& pageFault, std::atomic<qint64>& written,
                       WrittenPages* notes)
    : m(std::make_unique<Impl>(fd, cipher, workers, failure, fault, pageFault, written, notes)) {}

CopyWriter::~CopyWriter() = default;

qint64 CopyWriter::size() const {
    return m->size();
}

int CopyWriter::write(const unsigned char* data, int amount, qint64 offset) {
    return m->write(data, amount, offset);
}

int CopyWriter::read(unsigned char* out, int amount, qint64 offset) {
    return m->read(out, amount, offset);
}

int CopyWriter::truncate(qint64 size) {
    return m->truncate(size);
}

int CopyWriter::flush() noexcept {
    return m->flush();
}

} // namespace qm
