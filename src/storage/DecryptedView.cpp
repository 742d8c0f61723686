#include "storage/DecryptedView.h"

#include "core/ReadFully.h"
#include "storage/PageSpans.h"
#include "storage/PassingFileSystem.h"
#include "storage/UnsharedFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

constexpr char kVfsName[] = "quillmere-decrypted";

struct Served {
    QString path;
    FileCipher cipher;
};

QMutex& servedMutex() {
    static QMutex mutex;
    return mutex;
}

QHash<QByteArray, Served>& served() {
    static QHash<QByteArray, Served> views;
    return views;
}

// An open view: the file, its cipher and a page for reads that do not cover
// whole pages (the header, read on its own).
struct ViewFile {
    sqlite3_file base;
    int fd;
    std::optional<FileCipher> cipher;
    std::vector<unsigned char> page;
};

ViewFile* viewOf(sqlite3_file* file) {
    return reinterpret_cast<ViewFile*>(file);
}

sqlite3_vfs* plainVfs() {
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

int viewClose(sqlite3_file* file) {
    ViewFile* view = viewOf(file);
    ::close(view->fd);
    view->~ViewFile();
    return SQLITE_OK;
}

// The system's error number of this thread's last failed read: the engine
// asks for it (xGetLastError) to say why the read failed.
thread_local int lastReadError = 0;

// Reads page `number` (from 1) whole into `out` and decrypts it there:
// SQLITE_OK, SQLITE_IOERR_SHORT_READ with zeros for a page not wholly in the
// file, SQLITE_IOERR_READ when it cannot be read or decrypted.
int readPage(ViewFile* view, sqlite3_int64 number, unsigned char* out) {
    const int size = view->cipher->pageSize();
    const sqlite3_int64 offset = (number - 1) * size;
    const qint64 got = ReadFully(view->fd, out, size, offset);
    if (got < 0) {
        lastReadError = errno;
        return SQLITE_IOERR_READ;
    }
    if (got < size) {
        std::memset(out, 0, size_t(size));
        return SQLITE_IOERR_SHORT_READ;
    }
    const auto page = std::uint32_t(number);
    try {
        view->cipher->openProvedInPlace(out, page);
    } catch (const std::bad_alloc&) {
        return SQLITE_IOERR_NOMEM;
    }
    return SQLITE_OK;
}

int viewRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    ViewFile* view = viewOf(file);
    auto* out = static_cast<unsigned char*>(buffer);
    const int size = view->cipher->pageSize();
    // The engine reads whole pages, but for the header.
    if (offset % size == 0 && amount == size)
        return readPage(view, offset / size + 1, out);
    try {
        view->page.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return SQLITE_IOERR_NOMEM;
    }
    return ReadThroughPages(out, amount, offset, size,
                            [view](std::uint32_t page, const unsigned char*& data) {
                                data = view->page.data();
                                return readPage(view, page, view->page.data());
                            });
}

int viewWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}

int viewTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}

int viewFileSize(sqlite3_file* file, sqlite3_int64* size) {
    struct stat status {};
    if (::fstat(viewOf(file)->fd, &status) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = status.st_size;
    return SQLITE_OK;
}

int viewDeviceCharacteristics(sqlite3_file*) {
    // Read only, and nothing else changes it while it is checked: the engine
    // takes no locks and looks for no journal.
    return SQLITE_IOCAP_IMMUTABLE;
}

const sqlite3_io_methods kViewMethods = {
    1,
    viewClose,
    viewRead,
    viewWrite,
    viewTruncate,
    unshared::sync,
    viewFileSize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    viewDeviceCharacteristics,
    nullptr, // no shared memory, and so no write-ahead log
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Nothing may be thrown back through the engine: memory that runs out is
// told as the engine's own failure.
int openView(const char* name, sqlite3_file* file, int flags, int* outFlags) {
    std::optional<Served> view;
    {
        QMutexLocker lock(&servedMutex());
        const auto found = served().constFind(QByteArray(name));
        if (found == served().constEnd())
            return SQLITE_CANTOPEN;
        view.emplace(*found);
    }
    const int fd = ::open(QFile::encodeName(view->path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SQLITE_CANTOPEN;
    try {
        new (file) ViewFile{{&kViewMethods}, fd, view->cipher, {}};
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return SQLITE_NOMEM;
    }
    if (outFlags)
        *outFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int viewOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // The engine's own temporary files (sorting, for one) go where they
    // always go.
    if (!name || (flags & SQLITE_OPEN_DELETEONCLOSE)) {
        sqlite3_vfs* base = BaseOf(vfs);
        return base->xOpen(base, name, file, flags, outFlags);
    }
    file->pMethods = nullptr;
    if (!(flags & SQLITE_OPEN_MAIN_DB))
        return SQLITE_CANTOPEN;
    try {
        return openView(name, file, flags, outFlags);
    } catch (const std::bad_alloc&) {
        file->pMethods = nullptr;
        return SQLITE_NOMEM;
    }
}

int viewDelete(sqlite3_vfs*, const char*, int) {
    return SQLITE_IOERR_DELETE;
}

int viewAccess(sqlite3_vfs*, const char*, int, int* result) {
    *result = 0;
    return SQLITE_OK;
}

int viewFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

int viewGetLastError(sqlite3_vfs*, int, char*) {
    return lastReadError;
}

// Registered once, never as the default.
const char* registeredVfs() {
    static const bool registered = [] {
        static PassingFileSystem files;
        PassToBase(files, plainVfs(), kVfsName,
                   std::max<int>(int(sizeof(ViewFile)), plainVfs()->szOsFile), nullptr);
        sqlite3_vfs& vfs = files.vfs;
        vfs.xOpen = viewOpen;
        vfs.xDelete = viewDelete;
        vfs.xAccess = viewAccess;
        vfs.xFullPathname = viewFullPathname;
        vfs.xGetLastError = viewGetLastError;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? kVfsName : nullptr;
}

} // namespace

DecryptedView::DecryptedView(const QString& path, const FileCipher& cipher)
    : m_path(path), m_cipher(cipher) {
    static quint64 counter = 0;
    QMutexLocker lock(&servedMutex());
    m_name = QByteArray(kVfsName) + '-' + QByteArray::number(++counter);
    served().insert(m_name, Served{path, cipher});
}

DecryptedView::~DecryptedView() {
    QMutexLocker lock(&servedMutex());
    served().remove(m_name);
}

const char* DecryptedView::vfsName() {
    return registeredVfs();
}

} // namespace qm
