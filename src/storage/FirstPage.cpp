#include "storage/FirstPage.h"

#include "core/ReadFully.h"
#include "storage/FileRefusals.h"
#include "storage/PageSizes.h"

#include <QFile>
#include <utility>

namespace qm {

namespace {

FirstPageWatch& firstPageWatch() {
    static FirstPageWatch watch;
    return watch;
}

// The file's first page (as much of it as there is), and the file it was
// read from as it stood: none when it changed meanwhile.
QByteArray readFirstPage(const QString& path, std::optional<FileStamp>& stamp) {
    ReadOnlyFile file(path);
    if (!file.isOpen())
        ThrowUnreadable(path, file);
    const std::optional<FileStamp> before = StampBeforeReading(file.fd());
    QByteArray head(kDatabasePageSize, Qt::Uninitialized);
    const qint64 got = file.read(head.data(), head.size(), 0);
    if (got < 0)
        ThrowUnreadable(path, file.error());
    head.truncate(qsizetype(got));
    stamp = before && StampOf(file.fd()) == before ? before : std::nullopt;
    if (firstPageWatch())
        firstPageWatch()(path);
    return head;
}

// Page 1 (`head`) proved by `cipher` and what it says put into `first`; false
// when the cipher does not prove it.  Throws DbError(NotADatabase) for a
// proved page 1 that names another page size, reserve or journal.
bool proveFirstPage(const QString& path, const QByteArray& head, const FileCipher& cipher,
                    FirstPage& first) {
    const int pageSize = cipher.pageSize();
    const auto* page = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < pageSize || !cipher.proves(page, 1))
        return false;
    const QByteArray plain = cipher.decrypt(page, 1);
    // Bytes 18 and 19: the write and read versions, 1 for the rollback
    // journal and 2 for the write-ahead log; byte 20 the reserve.
    if (plain.size() < 84 || HeaderPageSize(plain) != pageSize ||
        uchar(plain[4]) != FileCipher::kReserve)
        ThrowNotOurs(path);
    const uchar write = uchar(plain[2]);
    const uchar read = uchar(plain[3]);
    if (write < 1 || write > 2 || read < 1 || read > 2)
        ThrowNotOurs(path);
    first.pageSize = pageSize;
    first.writeAheadLog = write == 2 && read == 2;
    first.rollbackJournal = write == 1 && read == 1;
    first.cipher.emplace(cipher);
    first.header = plain.left(84);
    return true;
}

} // namespace

FirstPage CheckFirstPage(const QString& path, const QString& key) {
    FirstPage first;
    const QByteArray head = readFirstPage(path, first.stamp);
    if (head.isEmpty())
        return first;
    const QByteArray salt = head.left(FileCipher::kSaltSize);
    for (const int pageSize : {kDatabasePageSize, kLegacyDatabasePageSize}) {
        if (head.size() >= pageSize &&
            proveFirstPage(path, head, FileCipher(key, salt, pageSize), first))
            return first;
    }
    ThrowNotADatabase(path);
}

bool StillProved(const FirstPage& first, const QString& path) {
    return first.stamp && StampOf(path) == first.stamp;
}

FirstPage ProvedFirstPage(const QString& path, const QString& key, const FirstPage& known) {
    return StillProved(known, path) ? known : CheckFirstPage(path, key);
}

FirstPageWatch SetFirstPageWatch(FirstPageWatch watch) {
    return std::exchange(firstPageWatch(), std::move(watch));
}

FirstPage CheckFirstPage(const QString& path, const FileCipher& cipher) {
    FirstPage first;
    if (!proveFirstPage(path, readFirstPage(path, first.stamp), cipher, first))
        ThrowNotADatabase(path);
    return first;
}

int HeaderPageSize(const QByteArray& plain) {
    const int size = (uchar(plain[0]) << 8) | uchar(plain[1]);
    return size == 1 ? 65536 : size;
}

} // namespace qm
