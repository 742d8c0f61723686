#include "db/ImagePages.h"

#include "core/DbError.h"
#include "db/CipherFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <openssl/rand.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

// The crypto of a page is the work here; a few threads take most of its time
// off a start without crowding the machine.
constexpr unsigned kMostThreads = 4;
// The pages sealed and handed on at a time.
constexpr qint64 kPiecePages = 256;
// Below this many items a thread costs more than it saves.
constexpr qint64 kLeastPerThread = 64;

} // namespace

void InParallel(qint64 count, const std::function<void(qint64 begin, qint64 end)>& work) {
    if (count <= 0)
        return;
    const qint64 threads = std::clamp<qint64>(
        std::min<qint64>(std::max(1u, std::thread::hardware_concurrency()), kMostThreads), 1,
        std::max<qint64>(1, count / kLeastPerThread));
    if (threads == 1) {
        work(0, count);
        return;
    }
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&](qint64 begin, qint64 end) {
        try {
            work(begin, end);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    const qint64 share = (count + threads - 1) / threads;
    try {
        for (qint64 begin = share; begin < count; begin += share)
            helpers.emplace_back(run, begin, std::min(count, begin + share));
    } catch (...) {
        // No thread to be had: what was not handed out is done here.
        const qint64 handed = share * qint64(helpers.size() + 1);
        if (handed < count)
            run(handed, count);
    }
    run(0, std::min(count, share));
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

QByteArray ImageBuffer(qsizetype size) {
    QByteArray buffer(size, Qt::Uninitialized);
    PreferLargePages(buffer.data(), size);
    return buffer;
}

void PreferLargePages(void* data, qsizetype size) {
    constexpr quintptr kLargePage = 2 * 1024 * 1024;
    const auto begin = (quintptr(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (quintptr(data) + quintptr(size)) & ~(kLargePage - 1);
    // Only a hint: without it the buffer works as well, more slowly.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

MemoryReady::MemoryReady(void* data, qsizetype size) {
#ifdef MADV_POPULATE_WRITE
    try {
        // A fresh page costs the system a fault and clearing it: done here,
        // beside the work, not in its way.  An older system refuses, harmlessly.
        m_thread = std::thread([data, size] {
            constexpr qsizetype kStep = 2 * 1024 * 1024;
            auto* bytes = static_cast<char*>(data);
            const auto page = quintptr(::sysconf(_SC_PAGESIZE));
            for (qsizetype at = 0; at < size; at += kStep) {
                const auto begin = quintptr(bytes + at) & ~(page - 1);
                const auto end = quintptr(bytes + std::min(size, at + kStep));
                if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) !=
                    0)
                    return;
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the memory is made ready as it is written.
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

MemoryReady::~MemoryReady() {
    if (m_thread.joinable())
        m_thread.join();
}

void SealImage(QByteArray& image, const FileCipher& cipher,
               const std::function<void(const char* data, qsizetype size)>& put) {
    const qint64 pageSize = cipher.pageSize();
    if (image.size() % pageSize != 0)
        throw DbError(DbError::NotADatabase,
                      QStringLiteral("The database copy is not made of whole pages."));
    const qint64 pages = image.size() / pageSize;
    QByteArray ivs(pages * FileCipher::kIvSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(ivs.data()), int(ivs.size())) != 1)
        throw DbError(DbError::FileError,
                      QStringLiteral("No random numbers could be had to encrypt the database."));
    auto* data = reinterpret_cast<unsigned char*>(image.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(ivs.constData());
    const qint64 pieces = (pages + kPiecePages - 1) / kPiecePages;

    std::mutex mutex;
    std::condition_variable sealed;
    std::vector<char> done(size_t(pieces), 0);
    std::exception_ptr failure;
    std::atomic<qint64> next{0};
    std::atomic<bool> stop{false};
    auto seal = [&] {
        for (;;) {
            const qint64 piece = next.fetch_add(1);
            if (piece >= pieces || stop.load())
                return;
            try {
                const qint64 end = std::min(pages, (piece + 1) * kPiecePages);
                for (qint64 i = piece * kPiecePages; i < end; ++i) {
                    if (!cipher.sealInPlace(data + i * pageSize, std::uint32_t(i + 1),
                                            iv + i * FileCipher::kIvSize))
                        throw DbError(DbError::NotADatabase,
                                      QStringLiteral("The database copy could not be encrypted."));
                }
                const std::lock_guard lock(mutex);
                done[size_t(piece)] = 1;
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop.store(true);
            }
            sealed.notify_all();
        }
    };
    std::vector<std::thread> sealers;
    const unsigned threads =
        std::min(kMostThreads, std::max(1u, std::thread::hardware_concurrency()));
    try {
        for (unsigned i = 0; i < threads && qint64(i) < pieces; ++i)
            sealers.emplace_back(seal);
    } catch (const std::system_error&) {
        // Fewer threads, or none: then this one seals it all first.
    }
    if (sealers.empty())
        seal();
    const auto finish = [&] {
        stop.store(true);
        for (std::thread& sealer : sealers)
            sealer.join();
    };
    try {
        // Each piece goes out as soon as it is sealed, while the next are sealed.
        for (qint64 piece = 0; piece < pieces; ++piece) {
            {
                std::unique_lock lock(mutex);
                sealed.wait(lock, [&] { return done[size_t(piece)] || failure; });
                if (failure)
                    break;
            }
            const qint64 begin = piece * kPiecePages * pageSize;
            put(image.constData() + begin, std::min(kPiecePages * pageSize, image.size() - begin));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qm
