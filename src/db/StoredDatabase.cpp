#include "db/StoredDatabase.h"

#include "core/DbError.h"
#include "core/WorkerPool.h"
#include "db/CipherFile.h"
#include "db/Identifiers.h"
#include "db/Schema.h"
#include "db/TableTree.h"

#include <QFile>
#include <QLocale>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace qm {

namespace {

// The longest text the program writes in a schema row is a few kilobytes.
constexpr qint64 kMaxSchemaRowBytes = 1 << 20;
// The header's text encoding (byte 56): 1 for UTF-8, the only one written.
constexpr int kUtf8 = 1;

[[noreturn]] void malformed(const QString& path, std::uint32_t page) {
    throw DbError(DbError::Damaged,
                  page != 0 ? QStringLiteral("The database \"%1\" is damaged: its page %2 does not "
                                             "hold what the database engine keeps there.")
                                  .arg(path)
                                  .arg(page)
                            : QStringLiteral("The database \"%1\" is damaged: a row of it is "
                                             "not laid out as the database engine lays it out.")
                                  .arg(path));
}

[[noreturn]] void foreign(const QString& path) {
    throw DbError(DbError::NotADatabase, ForeignSchemaMessage(path));
}

QString textOf(const QByteArray& payload, const RecordField& field) {
    return QString::fromUtf8(payload.constData() + field.offset, field.size);
}

// The most characters the program writes into a column of this type, or -1
// for no bound (the bytes of a file).
qint64 boundOf(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
        return StoredLimits::kText;
    case ColumnType::LongText:
        return StoredLimits::kLongText;
    case ColumnType::Bytes:
    case ColumnType::Unknown:
        return -1;
    default:
        return StoredLimits::kShortText;
    }
}

// The table the program defines for a stored table's name, or null.
const TableDef* definitionOf(const QString& name) {
    try {
        return &schemaTable(isValidSessionName(name) ? QStringLiteral("SesData") : name);
    } catch (const std::out_of_range&) {
        return nullptr; // the engine's sequence table
    }
}

struct TooLong {
    QString table;
    QString column;
    qint64 bound = 0;
};

// The bound of each column of a table the program defines, checked row by
// row.  Only a row's record header is read, and a value's text only when its
// length in bytes cannot tell.
class Bounds {
public:
    explicit Bounds(const TableDef* definition) : m_definition(definition) {
        if (!definition)
            return; // the engine's sequence table: names and numbers
        for (const ColumnDef& column : definition->columns) {
            const qint64 bound = boundOf(column.type);
            m_bounds.push_back(bound);
            if (bound >= 0 && (m_smallest < 0 || bound < m_smallest))
                m_smallest = bound;
        }
    }

    // False on a fault of the tree; `found` set at a value past its bound.
    bool check(TableTree& tree, const TableTree::Row& row, const QString& table,
               std::optional<TooLong>& found) {
        // No value of a row this short can pass any bound.
        if (m_smallest < 0 || row.payloadSize <= m_smallest)
            return true;
        if (!tree.fields(row, m_fields))
            return false;
        const qsizetype count = std::min<qsizetype>(m_fields.size(), qsizetype(m_bounds.size()));
        for (qsizetype i = 0; i < count; ++i) {
            const RecordField& field = m_fields[i];
            const qint64 bound = m_bounds[size_t(i)];
            if (bound < 0 || field.size <= bound ||
                (field.kind != RecordField::Kind::Text && field.kind != RecordField::Kind::Blob))
                continue;
            // A character takes one to three bytes of UTF-8 (one of UTF-16).
            if (field.kind == RecordField::Kind::Text && field.size <= 3 * bound) {
                if (!tree.payload(row, field.offset, field.size, m_text))
                    return false;
                if (QString::fromUtf8(m_text).size() <= bound)
                    continue;
            }
            found = TooLong{table, QLatin1String(m_definition->columns[size_t(i)].name), bound};
            return true;
        }
        return true;
    }

private:
    const TableDef* m_definition;
    std::vector<qint64> m_bounds;
    qint64 m_smallest = -1;
    QList<RecordField> m_fields;
    QByteArray m_text;
};

// A file as it stands: the same file, size and time of its last change.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 changed = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

QString tooManySessions() {
    return QStringLiteral("holds more than %1 sessions, more than a school can have")
        .arg(QLocale(QLocale::English).toString(StoredLimits::kSessions));
}

// The files found fit, the latest few.
QMutex checkedMutex;
QList<FileIdentity> checkedFiles;

void remember(const FileIdentity& file) {
    QMutexLocker lock(&checkedMutex);
    if (checkedFiles.contains(file))
        return;
    if (checkedFiles.size() >= 8)
        checkedFiles.removeFirst();
    checkedFiles.append(file);
}

bool remembered(const std::optional<FileIdentity>& file) {
    QMutexLocker lock(&checkedMutex);
    return file && checkedFiles.contains(*file);
}

// The file's pages as DecryptedPages gives them, with the pages each
// interior page of a table lists read, proved and decrypted ahead on a few
// workers, in groups, while the walk goes on: a walk then waits for the
// cipher only where the workers fall behind.  A page read ahead is given only
// when it proved; any other page, and one that did not prove or could not be
// read ahead, is read by DecryptedPages as it is asked for, so what the walk
// sees and every failure it meets are the same as without the workers.
class ReadAheadPages : public PageSource {
public:
    ReadAheadPages(const QString& path, const FileCipher& cipher)
        : m_pages(path, cipher), m_pageSize(cipher.pageSize()),
          m_workers(workerCount(), &FileCipher::releaseThreadContexts) {
        auto file = std::make_shared<Source>(cipher);
        file->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (file->fd >= 0 && m_workers.threads() > 0)
            m_file = std::move(file);
    }
    ~ReadAheadPages() override {
        // Groups not begun are dropped; one under way ends at its next page.
        if (m_file)
            m_file->stopped.store(true);
    }
    ReadAheadPages(const ReadAheadPages&) = delete;
    ReadAheadPages& operator=(const ReadAheadPages&) = delete;

    const StoredFile& layout() const { return m_pages.layout(); }
    void throwIfUnread() const { m_pages.throwIfUnread(); }

    const unsigned char* page(std::uint32_t number) override {
        // The page given last is no longer needed.
        if (m_done && m_spare.size() < kGroupsAhead && m_done->data.size() == groupBytes())
            m_spare.push_back(std::move(m_done->data));
        m_done.reset();
        const unsigned char* data = aheadPage(number);
        if (!data)
            data = m_pages.page(number);
        if (data && m_file)
            readAheadListed(number, data);
        return data;
    }

private:
    // Pages read ahead per task, and tasks under way or ready at most: with
    // 8 KB pages, 4 MB of plaintext.
    static constexpr int kGroupPages = 16;
    static constexpr int kGroupsAhead = 32;

    size_t groupBytes() const { return size_t(kGroupPages) * size_t(m_pageSize); }

    static int workerCount() {
        return int(std::min(4u, std::max(1u, std::thread::hardware_concurrency()) - 1));
    }

    // What the workers read from; shared with the tasks, which may outlive
    // this object.
    struct Source {
        explicit Source(const FileCipher& key) : cipher(key) {}
        ~Source() {
            if (fd >= 0)
                ::close(fd);
        }
        FileCipher cipher;
        int fd = -1;
        std::atomic<bool> stopped{false};
    };

    struct Group {
        std::vector<std::uint32_t> pages;
        std::vector<unsigned char> data; // the pages, one after another
        std::vector<char> proved;
        int left = 0; // pages not yet asked for
        WorkerPool::Ticket ticket;
    };

    static void readGroup(Source& file, Group& group, int pageSize) {
        for (size_t i = 0; i < group.pages.size() && !file.stopped.load(); ++i) {
            unsigned char* data = group.data.data() + i * size_t(pageSize);
            const std::uint32_t number = group.pages[i];
            const off_t at = off_t(number - 1) * pageSize;
            bool read = true;
            for (qint64 done = 0; done < pageSize;) {
                const ssize_t got =
                    ::pread(file.fd, data + done, size_t(pageSize - done), at + off_t(done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    read = false;
                    break;
                }
                done += got;
            }
            group.proved[i] = read && file.cipher.authentic(data, number) &&
                              file.cipher.decryptInto(data, number, data);
        }
    }

    // The page when it was read ahead and proved, else null.
    const unsigned char* aheadPage(std::uint32_t number) {
        const auto found = m_ahead.find(number);
        if (found == m_ahead.end())
            return nullptr;
        const auto [group, index] = found->second;
        m_ahead.erase(found);
        bool done = false;
        if (group->ticket) {
            try {
                m_workers.wait(group->ticket);
                done = true;
            } catch (const std::bad_alloc&) {
                // Read below, as any other page.
            }
        }
        const unsigned char* data = nullptr;
        if (done && group->proved[size_t(index)])
            data = group->data.data() + size_t(index) * size_t(m_pageSize);
        if (--group->left == 0) {
            // Its buffer serves a later group from the next page asked for.
            m_done = group;
            std::erase(m_groups, group);
            submitWaiting();
        }
        return data;
    }

    // Queues the pages an interior page lists, ahead of those queued before:
    // a walk goes down the tree it is in first.  A page whose list is not
    // sound has nothing read ahead: the walk faults there.
    void readAheadListed(std::uint32_t number, const unsigned char* data) {
        try {
            std::vector<std::uint32_t> listed;
            if (!InteriorPageChildren(number, data, m_pages.layout().usableSize,
                                      m_pages.layout().pages, listed))
                return;
            std::erase_if(listed, [this](std::uint32_t child) { return m_ahead.contains(child); });
            std::vector<std::shared_ptr<Group>> groups;
            for (size_t at = 0; at < listed.size(); at += kGroupPages) {
                auto group = std::make_shared<Group>();
                const size_t count = std::min(listed.size() - at, size_t(kGroupPages));
                group->pages.assign(listed.begin() + qsizetype(at),
                                    listed.begin() + qsizetype(at + count));
                group->left = int(count);
                for (size_t i = 0; i < count; ++i) {
                    // A page listed twice is read ahead once.
                    if (!m_ahead.try_emplace(group->pages[i], group, int(i)).second)
                        --group->left;
                }
                groups.push_back(std::move(group));
            }
            m_waiting.insert(m_waiting.begin(), groups.begin(), groups.end());
            submitWaiting();
        } catch (const std::bad_alloc&) {
            // Pages not read ahead are read as they are asked for.
        }
    }

    // Hands queued groups to the workers while fewer than kGroupsAhead are
    // under way or ready.
    void submitWaiting() {
        while (!m_waiting.empty() && int(m_groups.size()) < kGroupsAhead) {
            std::shared_ptr<Group> group = m_waiting.front();
            m_waiting.pop_front();
            if (group->left == 0)
                continue;
            if (!m_spare.empty()) {
                group->data = std::move(m_spare.back());
                m_spare.pop_back();
            } else {
                group->data.resize(groupBytes());
            }
            group->proved.assign(group->pages.size(), 0);
            group->ticket =
                m_workers.submit([file = m_file, group = group.get(), pageSize = m_pageSize] {
                    readGroup(*file, *group, pageSize);
                });
            m_groups.push_back(std::move(group));
        }
    }

    DecryptedPages m_pages;
    int m_pageSize;
    std::shared_ptr<Source> m_file; // null when nothing is read ahead
    std::unordered_map<std::uint32_t, std::pair<std::shared_ptr<Group>, int>> m_ahead;
    std::deque<std::shared_ptr<Group>> m_waiting; // not yet handed to the workers
    std::vector<std::shared_ptr<Group>> m_groups; // under way or ready
    std::shared_ptr<Group> m_done;
    std::vector<std::vector<unsigned char>> m_spare; // buffers of groups done with
    // Last: its workers end before the groups they fill are freed.
    WorkerPool m_workers;
};

} // namespace

QList<SchemaRow> ReadStoredSchema(PageSource& pages, const StoredFile& file, const QString& path) {
    TableTree tree(pages, file.pages, file.usableSize);
    QList<SchemaRow> rows;
    bool shapeless = false;
    QByteArray payload;
    QList<RecordField> fields;
    tree.forEachRow(1, [&](const TableTree::Row& row) {
        if (rows.size() >= StoredLimits::kSchemaRows || row.payloadSize > kMaxSchemaRowBytes) {
            shapeless = true;
            return false;
        }
        if (!tree.payload(row, 0, row.payloadSize, payload))
            return false;
        // type, name, tbl_name, rootpage, sql: texts, a whole number, a text
        // or nothing, filling the record exactly.
        using Kind = RecordField::Kind;
        if (!DecodeRecord(payload, fields) || fields.size() != 5 ||
            fields[4].offset + fields[4].size != payload.size() || fields[0].kind != Kind::Text ||
            fields[1].kind != Kind::Text || fields[2].kind != Kind::Text ||
            fields[3].kind != Kind::Integer ||
            (fields[4].kind != Kind::Text && fields[4].kind != Kind::Null)) {
            shapeless = true;
            return false;
        }
        SchemaRow stored;
        stored.type = textOf(payload, fields[0]);
        stored.name = textOf(payload, fields[1]);
        stored.table = textOf(payload, fields[2]);
        stored.rootPage = IntegerValue(payload, fields[3]);
        stored.hasSql = fields[4].kind == Kind::Text;
        if (stored.hasSql)
            stored.sql = textOf(payload, fields[4]);
        rows.append(stored);
        return true;
    });
    if (tree.faulted())
        malformed(path, tree.faultPage());
    if (shapeless)
        foreign(path);
    // Texts of another encoding would read otherwise to the engine.
    if (!rows.isEmpty() && file.encoding != kUtf8)
        foreign(path);
    return rows;
}

void CheckStoredSchema(const QString& path, const FileCipher& cipher) {
    DecryptedPages pages(path, cipher);
    try {
        if (!IsProgramSchema(ReadStoredSchema(pages, pages.layout(), path)))
            foreign(path);
    } catch (const DbError& error) {
        // A page that could not be read is told as such, not as damage.
        if (error.code() == DbError::Damaged)
            pages.throwIfUnread();
        throw;
    }
}

StoredTables ReadStoredTables(PageSource& pages, const StoredFile& file, const QString& path) {
    const QList<SchemaRow> schema = ReadStoredSchema(pages, file, path);
    if (!IsProgramSchema(schema))
        foreign(path);
    StoredTables found;
    const QLocale words(QLocale::English);
    const qint64 sessionTables =
        std::count_if(schema.begin(), schema.end(), [](const SchemaRow& row) {
            return row.type == QLatin1String("table") && isValidSessionName(row.name);
        });
    if (sessionTables > StoredLimits::kSessions) {
        found.problem = tooManySessions();
        return found;
    }
    TableTree tree(pages, file.pages, file.usableSize);
    for (const SchemaRow& row : schema) {
        if (row.type != QLatin1String("table"))
            continue;
        if (row.rootPage < 1 || row.rootPage > file.pages)
            malformed(path, 0);
        const bool sessions = SameName(row.name, QLatin1String("tblsession"));
        const TableDef* definition = definitionOf(row.name);
        Bounds bounds(definition);
        qint64 rows = 0;
        bool tooMany = false;
        std::optional<TooLong> tooLong;
        const bool whole =
            tree.forEachRow(std::uint32_t(row.rootPage), [&](const TableTree::Row& stored) {
                if (++rows > StoredLimits::kSessions && sessions) {
                    tooMany = true;
                    return false;
                }
                return bounds.check(tree, stored, row.name, tooLong) && !tooLong;
            });
        if (tooMany) {
            found.problem = tooManySessions();
            return found;
        }
        if (tooLong) {
            found.problem =
                QStringLiteral("holds a text longer than %1 characters in the column \"%2\" of "
                               "the table \"%3\", more than the program ever writes there")
                    .arg(words.toString(tooLong->bound), tooLong->column, tooLong->table);
            return found;
        }
        if (!whole)
            malformed(path, tree.faultPage());
        found.rows.emplace_back(row.name, rows);
    }
    return found;
}

StoredTables ReadStoredTables(const QString& path, const FileCipher& cipher) {
    const std::optional<FileIdentity> before = identityOf(path);
    ReadAheadPages pages(path, cipher);
    StoredTables found;
    try {
        found = ReadStoredTables(pages, pages.layout(), path);
    } catch (const DbError& error) {
        // A page that could not be read is told as such, not as damage.
        if (error.code() == DbError::Damaged)
            pages.throwIfUnread();
        throw;
    }
    if (found.problem.isEmpty() && before && identityOf(path) == before)
        remember(*before);
    return found;
}

QString StoredContentProblem(const QString& path, const FileCipher& cipher) {
    if (remembered(identityOf(path)))
        return {};
    return ReadStoredTables(path, cipher).problem;
}

void RememberContentChecked(const QString& path) {
    if (const std::optional<FileIdentity> file = identityOf(path))
        remember(*file);
}

QString UnfitDatabaseMessage(const QString& path, const QString& problem) {
    return QStringLiteral("The database \"%1\" could not be opened: it %2.").arg(path, problem);
}

} // namespace qm
