#include "storage/PageAccount.h"

#include "core/ReadFully.h"
#include "core/WorkerPool.h"
#include "storage/CipherFile.h"
#include "storage/CipherFiles.h"
#include "storage/Identifiers.h"
#include "storage/Schema.h"
#include "storage/StoredDatabase.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace qm {

namespace {

// Pages taken before anyone referred to them, kept until someone does: with
// 8 KB pages, 4 MB.
constexpr std::size_t kMostAside = 512;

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

QString tooManySessions() {
    return QStringLiteral("holds more than %1 sessions, more than a school can have")
        .arg(QLocale(QLocale::English).toString(StoredLimits::kSessions));
}

bool isType(const SchemaRow& row, const char* type) {
    return row.type == QLatin1String(type);
}

} // namespace

struct PageAccount::State {
    // One table's or index's tree, or the schema's.
    struct Tree {
        QString name;
        bool index = false;
        bool counted = false;  // a table, whose rows are told
        bool sessions = false; // the table of sessions, at most kSessions rows
        const TableDef* definition = nullptr;
        qsizetype columns = -1;     // the most values a row may hold, -1 for any
        std::vector<qint64> bounds; // characters by column, -1 for none
        qint64 smallest = -1;       // the smallest bound
        qint64 rows = 0;
    };

    // A text whose characters are counted as its bytes arrive.
    struct TextCount {
        qint64 begin = 0;
        qint64 end = 0;
        qint64 bound = 0;
        qsizetype column = 0;
        QStringDecoder decoder{QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom};
        qint64 characters = 0;
    };

    // A record read as its payload arrives: the local part, then each
    // overflow page in turn.
    struct Record {
        std::uint32_t tree = 0;
        std::uint32_t page = 0; // the page of its cell
        qint64 payload = 0;
        qint64 headerSize = 0;
        QByteArray header; // while the header spans pages
        bool parsed = false;
        std::vector<RecordField> fields;
        std::vector<TextCount> texts;
    };

    struct Chain {
        Record record;
        qint64 received = 0; // payload bytes fed so far
    };

    // What a page referred to is, from what referred to it.
    struct Expected {
        enum class Use : unsigned char { Tree, Overflow };
        Use use = Use::Tree;
        int depth = 1;
        std::uint32_t tree = 0;
        std::unique_ptr<Chain> chain;
    };

    QString path;
    StoredFile file;
    Limits limits = Limits::Checked;
    std::uint32_t lockPage = 0;
    std::uint32_t firstTrunk = 0;
    std::uint32_t freePages = 0;
    std::vector<Tree> trees;
    std::vector<unsigned char> used;                      // by page number
    std::unordered_map<std::uint32_t, Expected> expected; // referred to, not yet taken
    std::deque<std::uint32_t> order;                      // referred to, not yet handed out
    std::unordered_map<std::uint32_t, std::vector<unsigned char>> aside;
    std::vector<std::uint32_t> readyAside; // referred to since they were set aside
    Record scratch;
    std::optional<DbError> problem;
    QString unfitReason;
    std::vector<std::pair<QString, qint64>> rows;
    BTreePage treePage; // kept for its cells' storage

    bool damaged(const QString& what) {
        if (!problem)
            problem.emplace(DbError::Damaged,
                            QStringLiteral("The database \"%1\" is damaged: %2.").arg(path, what));
        return false;
    }
    bool malformedPage(std::uint32_t page) {
        return damaged(
            QStringLiteral("its page %1 does not hold what the database engine keeps there")
                .arg(page));
    }
    bool malformedRow(std::uint32_t page) {
        return damaged(
            QStringLiteral("a row on its page %1 is not laid out as the database engine lays it "
                           "out")
                .arg(page));
    }
    bool unfit(const QString& reason) {
        if (!problem) {
            unfitReason = reason;
            problem.emplace(DbError::Unfit, UnfitDatabaseMessage(path, reason));
        }
        return false;
    }

    // Marks `page`, to which `from` refers, as used; false when it cannot be.
    bool claim(std::uint32_t from, std::uint32_t page) {
        if (page < 2 || qint64(page) > file.pages || page == lockPage)
            return damaged(QStringLiteral("its page %1 points to page %2, which no table may use")
                               .arg(from)
                               .arg(page));
        if (used[page])
            return damaged(QStringLiteral("its page %1 is used twice").arg(page));
        used[page] = 1;
        return true;
    }

    bool refer(std::uint32_t from, std::uint32_t page, Expected what) {
        if (!claim(from, page))
            return false;
        expected.emplace(page, std::move(what));
        order.push_back(page);
        if (!aside.empty() && aside.contains(page))
            readyAside.push_back(page);
        return true;
    }

    bool take(std::uint32_t page, const unsigned char* data) {
        const auto found = expected.find(page);
        if (found == expected.end()) {
            // Taken already, a leaf of the free list, or not referred to yet.
            if (page >= 1 && qint64(page) <= file.pages && !used[page] &&
                aside.size() < kMostAside && !aside.contains(page))
                aside.emplace(page, std::vector<unsigned char>(data, data + file.usableSize));
            return true;
        }
        Expected what = std::move(found->second);
        expected.erase(found);
        if (what.use == Expected::Use::Tree)
            return takeTreePage(page, data, what);
        return takeOverflow(page, data, what);
    }

    bool takeTreePage(std::uint32_t page, const unsigned char* data, const Expected& what) {
        Tree& tree = trees[what.tree];
        if (what.depth > TableTree::kMaxDepth ||
            !ReadBTreePage(page, data, file.usableSize, treePage) || treePage.index() != tree.index)
            return malformedPage(page);
        if (page == 1) {
            firstTrunk = qFromBigEndian<quint32>(data + 32);
            freePages = qFromBigEndian<quint32>(data + 36);
        }
        // Its cells point into `data`, which the referrals below leave as it is.
        for (const BTreeCell& cell : treePage.cells) {
            if (!treePage.leaf() &&
                !refer(page, cell.child,
                       Expected{Expected::Use::Tree, what.depth + 1, what.tree, {}}))
                return false;
            if (!treePage.leaf() && !treePage.index())
                continue;
            if (!treePage.index() && tree.counted && ++tree.rows > StoredLimits::kSessions &&
                tree.sessions && limits == Limits::Checked)
                return unfit(tooManySessions());
            if (!takeCell(page, what.tree, cell))
                return false;
        }
        if (!treePage.leaf())
            return refer(page, treePage.rightmost,
                         Expected{Expected::Use::Tree, what.depth + 1, what.tree, {}});
        return true;
    }

    bool takeCell(std::uint32_t page, std::uint32_t tree, const BTreeCell& cell) {
        if (cell.overflow == 0) {
            Record& record = scratch;
            record.tree = tree;
            record.page = page;
            record.payload = cell.payloadSize;
            record.headerSize = 0;
            record.header.clear();
            record.parsed = false;
            record.texts.clear();
            return feed(record, cell.local, 0, cell.localSize) && settle(record);
        }
        auto chain = std::make_unique<Chain>();
        Record& record = chain->record;
        record.tree = tree;
        record.page = page;
        record.payload = cell.payloadSize;
        if (!feed(record, cell.local, 0, cell.localSize))
            return false;
        chain->received = cell.localSize;
        return refer(page, cell.overflow,
                     Expected{Expected::Use::Overflow, 0, tree, std::move(chain)});
    }

    bool takeOverflow(std::uint32_t page, const unsigned char* data, Expected& what) {
        Chain& chain = *what.chain;
        const qint64 part = file.usableSize - 4;
        const qint64 here = std::min(part, chain.record.payload - chain.received);
        if (!feed(chain.record, data + 4, chain.received, here))
            return false;
        chain.received += here;
        const std::uint32_t next = qFromBigEndian<quint32>(data);
        if (chain.received < chain.record.payload) {
            if (next == 0)
                return damaged(
                    QStringLiteral("its page %1 ends the overflow pages of a row before the row "
                                   "ends")
                        .arg(page));
            return refer(page, next, std::move(what));
        }
        if (next != 0)
            return damaged(
                QStringLiteral("its page %1 leads the overflow pages of a row past the row's end")
                    .arg(page));
        return settle(chain.record);
    }

    // Takes payload bytes [at, at + size) of the record.
    bool feed(Record& record, const unsigned char* bytes, qint64 at, qint64 size) {
        if (!record.parsed) {
            if (at == 0) {
                quint64 headerSize = 0;
                const int sizeBytes = ReadVarint(bytes, bytes + size, headerSize);
                if (sizeBytes == 0 || headerSize < quint64(sizeBytes) ||
                    headerSize > quint64(TableTree::kMaxRecordHeader) ||
                    headerSize > quint64(record.payload))
                    return malformedRow(record.page);
                record.headerSize = qint64(headerSize);
            }
            const qint64 wanted = record.headerSize - at;
            if (at == 0 && wanted <= size) {
                if (!parse(record, bytes, bytes + size))
                    return false;
            } else {
                // A header longer than the local part: on pages of 1 KB, a
                // wide row's may be.
                record.header.append(reinterpret_cast<const char*>(bytes),
                                     qsizetype(std::min(wanted, size)));
                if (record.header.size() == record.headerSize) {
                    const auto* begin =
                        reinterpret_cast<const unsigned char*>(record.header.constData());
                    if (!parse(record, begin, begin + record.header.size()))
                        return false;
                    record.header = QByteArray();
                }
            }
        }
        for (auto text = record.texts.begin(); text != record.texts.end();) {
            const qint64 begin = std::max(at, text->begin);
            const qint64 end = std::min(at + size, text->end);
            if (begin < end)
                text->characters +=
                    QString(text->decoder.decode(QByteArrayView(bytes + (begin - at), end - begin)))
                        .size();
            if (at + size < text->end) {
                ++text;
                continue;
            }
            if (text->characters > text->bound)
                return tooLong(record, text->column, text->bound);
            text = record.texts.erase(text);
        }
        return true;
    }

    bool tooLong(const Record& record, qsizetype column, qint64 bound) {
        const Tree& tree = trees[record.tree];
        return unfit(QStringLiteral("holds a text longer than %1 characters in the column \"%2\" "
                                    "of the table \"%3\", more than the program ever writes there")
                         .arg(QLocale(QLocale::English).toString(bound),
                              QLatin1String(tree.definition->columns[size_t(column)].name),
                              tree.name));
    }

    // The header whole in [begin, end): its fields must fill the payload.
    bool parse(Record& record, const unsigned char* begin, const unsigned char* end) {
        if (!ReadRecordHeader(begin, end, record.payload, record.fields))
            return malformedRow(record.page);
        const qint64 filled = record.fields.empty()
                                  ? record.headerSize
                                  : record.fields.back().offset + record.fields.back().size;
        if (filled != record.payload)
            return malformedRow(record.page);
        record.parsed = true;
        const Tree& tree = trees[record.tree];
        if (tree.columns >= 0 && qsizetype(record.fields.size()) > tree.columns)
            return damaged(QStringLiteral("a row on its page %1 holds more values than its table "
                                          "has columns")
                               .arg(record.page));
        // No value of a row this short can pass any bound.
        if (tree.smallest < 0 || record.payload <= tree.smallest)
            return true;
        const size_t count = std::min(record.fields.size(), tree.bounds.size());
        for (size_t i = 0; i < count; ++i) {
            const RecordField& field = record.fields[i];
            const qint64 bound = tree.bounds[size_t(i)];
            if (bound < 0 || field.size <= bound ||
                (field.kind != RecordField::Kind::Text && field.kind != RecordField::Kind::Blob))
                continue;
            // A character takes one to three bytes of UTF-8 (one of UTF-16).
            if (field.kind != RecordField::Kind::Text || field.size > 3 * bound)
                return tooLong(record, qsizetype(i), bound);
            TextCount& text = record.texts.emplace_back();
            text.begin = field.offset;
            text.end = field.offset + field.size;
            text.bound = bound;
            text.column = qsizetype(i);
        }
        return true;
    }

    // The record's payload has all arrived.
    bool settle(Record& record) {
        if (!record.parsed || !record.texts.empty())
            return malformedRow(record.page);
        return true;
    }

    bool takeAside() {
        while (!readyAside.empty() && !problem) {
            const std::uint32_t page = readyAside.back();
            readyAside.pop_back();
            const auto found = aside.find(page);
            if (found == aside.end())
                continue;
            const std::vector<unsigned char> data = std::move(found->second);
            aside.erase(found);
            take(page, data.data());
        }
        return !problem;
    }

    bool readFreeList(PageSource& pages) {
        const std::uint32_t leavesPerTrunk = std::uint32_t(file.usableSize / 4 - 2);
        qint64 listed = 0;
        std::uint32_t from = 1;
        for (std::uint32_t trunk = firstTrunk; trunk != 0;) {
            if (!claim(from, trunk))
                return false;
            const unsigned char* data = pages.page(trunk);
            if (!data)
                return damaged(
                    QStringLiteral("its page %1 does not read back as it was written").arg(trunk));
            const std::uint32_t leaves = qFromBigEndian<quint32>(data + 4);
            if (leaves > leavesPerTrunk)
                return malformedPage(trunk);
            const std::uint32_t next = qFromBigEndian<quint32>(data);
            for (std::uint32_t i = 0; i < leaves; ++i) {
                if (!claim(trunk, qFromBigEndian<quint32>(data + 8 + 4 * i)))
                    return false;
            }
            listed += 1 + qint64(leaves);
            from = trunk;
            trunk = next;
        }
        if (listed != qint64(freePages))
            return damaged(QStringLiteral("its header counts %1 free pages where its free list "
                                          "holds %2")
                               .arg(freePages)
                               .arg(listed));
        return true;
    }
};

PageAccount::PageAccount(const StoredFile& file, const QList<SchemaRow>& schema,
                         const QString& path, Limits limits)
    : m(std::make_unique<State>()) {
    m->path = path;
    m->file = file;
    m->limits = limits;
    m->lockPage =
        LockBytePage(file.pageSize > 0 ? file.pageSize : file.usableSize + FileCipher::kReserve);
    m->used.assign(size_t(std::max<qint64>(file.pages, 1)) + 1, 0);
    State::Tree master;
    master.name = QStringLiteral("sqlite_master");
    master.columns = 5;
    m->trees.push_back(master);
    m->used[1] = 1;
    m->expected.emplace(1, State::Expected{});
    m->order.push_back(1);
    std::unordered_map<qint64, QString> roots;
    qint64 sessionTables = 0;
    for (const SchemaRow& row : schema) {
        const bool table = isType(row, "table");
        if (!table && !isType(row, "index"))
            continue; // a view or a trigger has no pages
        if (const auto other = roots.find(row.rootPage); other != roots.end()) {
            m->damaged(QStringLiteral("its page %1 is used twice, by \"%2\" and by \"%3\"")
                           .arg(row.rootPage)
                           .arg(other->second, row.name));
            return;
        }
        roots.emplace(row.rootPage, row.name);
        State::Tree tree;
        tree.name = row.name;
        tree.index = !table;
        tree.counted = table;
        if (table) {
            tree.sessions = SameName(row.name, QLatin1String("tblsession"));
            tree.definition = definitionOf(row.name);
            // The engine's sequence table: a name and a number.
            tree.columns = tree.definition ? qsizetype(tree.definition->columns.size()) : 2;
            if (tree.definition && limits == Limits::Checked) {
                for (const ColumnDef& column : tree.definition->columns) {
                    const qint64 bound = boundOf(column.type);
                    tree.bounds.push_back(bound);
                    if (bound >= 0 && (tree.smallest < 0 || bound < tree.smallest))
                        tree.smallest = bound;
                }
            }
            if (isValidSessionName(row.name))
                ++sessionTables;
        }
        m->trees.push_back(tree);
        if (row.rootPage < 1 || row.rootPage > file.pages) {
            m->damaged(QStringLiteral("its schema places \"%1\" at page %2, which it does not have")
                           .arg(row.name)
                           .arg(row.rootPage));
            return;
        }
        if (!m->refer(1, std::uint32_t(row.rootPage),
                      State::Expected{
                          State::Expected::Use::Tree, 1, std::uint32_t(m->trees.size() - 1), {}}))
            return;
    }
    if (sessionTables > StoredLimits::kSessions && limits == Limits::Checked)
        m->unfit(tooManySessions());
}

PageAccount::~PageAccount() = default;
PageAccount::PageAccount(PageAccount&&) noexcept = default;

bool PageAccount::take(std::uint32_t page, const unsigned char* data) {
    if (m->problem)
        return false;
    if (!m->take(page, data))
        return false;
    return m->takeAside();
}

std::vector<std::uint32_t> PageAccount::wanted(std::size_t most) {
    std::vector<std::uint32_t> pages;
    while (pages.size() < most && !m->order.empty()) {
        const std::uint32_t page = m->order.front();
        m->order.pop_front();
        if (m->expected.contains(page))
            pages.push_back(page);
    }
    return pages;
}

bool PageAccount::finish(PageSource& pages) {
    if (m->problem)
        return false;
    // Pages referred to that no one took.
    while (!m->expected.empty()) {
        const std::uint32_t page = m->expected.begin()->first;
        const unsigned char* data = pages.page(page);
        if (!data)
            return m->damaged(
                QStringLiteral("its page %1 does not read back as it was written").arg(page));
        if (!take(page, data))
            return false;
    }
    m->order.clear();
    m->aside.clear();
    if (!m->readFreeList(pages))
        return false;
    for (qint64 page = 2; page <= m->file.pages; ++page) {
        if (!m->used[size_t(page)] && page != m->lockPage)
            return m->damaged(
                QStringLiteral("its page %1 is used by no table, no index and not by its free list")
                    .arg(page));
    }
    m->rows.clear();
    for (const State::Tree& tree : m->trees) {
        if (tree.counted)
            m->rows.emplace_back(tree.name, tree.rows);
    }
    return true;
}

bool PageAccount::failed() const {
    return m->problem.has_value();
}

const DbError& PageAccount::problem() const {
    static const DbError none(0, QString());
    return m->problem ? *m->problem : none;
}

void PageAccount::throwProblem() const {
    if (m->problem)
        throw *m->problem;
    throw DbError(DbError::Damaged, QStringLiteral("The database \"%1\" is damaged.").arg(m->path));
}

const QString& PageAccount::unfitReason() const {
    return m->unfitReason;
}

const std::vector<std::pair<QString, qint64>>& PageAccount::rows() const {
    return m->rows;
}

// ---- the walk ----

PageAccount StartAccount(const QString& path, const FileCipher& cipher,
                         PageAccount::Limits limits) {
    DecryptedPages pages(path, cipher);
    QList<SchemaRow> schema;
    try {
        schema = ReadStoredSchema(pages, pages.layout(), path);
    } catch (const DbError& error) {
        // A page that could not be read is told as such, not as damage.
        if (error.code() == DbError::Damaged)
            pages.throwIfUnread();
        throw;
    }
    if (!IsProgramSchema(schema))
        throw DbError(DbError::NotADatabase, ForeignSchemaMessage(path));
    return PageAccount(pages.layout(), schema, path, limits);
}

namespace {

// Pages read per task, and tasks under way or ready at most: with 8 KB
// pages, 4 MB of plaintext.
constexpr int kBatchPages = 16;
constexpr std::size_t kBatchesAhead = 32;

// What the workers read from; shared with the tasks, which may outlive the
// walk.
struct WalkFile {
    WalkFile(const QString& path, const FileCipher& key) : cipher(key) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    }
    ~WalkFile() {
        if (fd >= 0)
            ::close(fd);
    }
    WalkFile(const WalkFile&) = delete;
    WalkFile& operator=(const WalkFile&) = delete;
    FileCipher cipher;
    int fd = -1;
    std::atomic<bool> stopped{false};
};

struct Batch {
    enum : char { Proved, Unproved, Unread };
    std::vector<std::uint32_t> pages;
    PlainBuffer data;
    std::vector<char> state;
    int error = 0;
    WorkerPool::Ticket ticket;
};

void readBatch(WalkFile& file, Batch& batch) {
    const int pageSize = file.cipher.pageSize();
    for (size_t i = 0; i < batch.pages.size(); ++i) {
        if (file.stopped.load())
            return;
        unsigned char* data = batch.data.data() + i * size_t(pageSize);
        const std::uint32_t number = batch.pages[i];
        const qint64 got = ReadFully(file.fd, data, pageSize, qint64(number - 1) * pageSize);
        if (got < 0)
            batch.error = errno;
        if (got != pageSize) {
            // A file cut short under the walk is told as damage.
            batch.state[i] = got < 0 ? Batch::Unread : Batch::Unproved;
            continue;
        }
        if (!file.cipher.authentic(data, number) || !file.cipher.decryptInto(data, number, data)) {
            batch.state[i] = Batch::Unproved;
            continue;
        }
        if (number == 1)
            std::memcpy(data, FileCipher::kPlainHeader, FileCipher::kSaltSize);
        batch.state[i] = Batch::Proved;
    }
}

// Waits for the batches still under way as the walk ends, however it ends.
class Batches {
public:
    Batches(WorkerPool& workers, std::shared_ptr<WalkFile> file)
        : m_workers(workers), m_file(std::move(file)) {}
    ~Batches() {
        m_file->stopped.store(true);
        for (const auto& batch : m_running) {
            if (!batch->ticket)
                continue;
            try {
                m_workers.wait(batch->ticket);
            } catch (...) {
                // Nothing it read is used any more.
            }
        }
    }
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;

    bool full() const { return m_running.size() >= kBatchesAhead; }
    bool empty() const { return m_running.empty(); }

    void submit(std::vector<std::uint32_t> pages) {
        auto batch = std::make_shared<Batch>();
        batch->pages = std::move(pages);
        if (!m_spare.empty()) {
            batch->data = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            batch->data = PlainBuffer(qsizetype(kBatchPages) * m_file->cipher.pageSize());
        }
        batch->state.assign(batch->pages.size(), Batch::Unread);
        batch->ticket =
            m_workers.submit([file = m_file, batch = batch.get()] { readBatch(*file, *batch); });
        m_running.push_back(std::move(batch));
    }

    // The oldest batch, read.
    Batch& front() {
        Batch& batch = *m_running.front();
        m_workers.wait(batch.ticket);
        batch.ticket.reset();
        return batch;
    }
    void pop() {
        m_spare.push_back(std::move(m_running.front()->data));
        m_running.pop_front();
    }

private:
    WorkerPool& m_workers;
    std::shared_ptr<WalkFile> m_file;
    std::deque<std::shared_ptr<Batch>> m_running;
    std::vector<PlainBuffer> m_spare;
};

[[noreturn]] void unreadable(const QString& path, int error) {
    throw DbError(
        DbError::FileError,
        QStringLiteral("\"%1\" could not be read: %2.").arg(path, qt_error_string(error)));
}

void walk(PageAccount& account, const QString& path, const FileCipher& cipher,
          WorkerPool& workers) {
    auto file = std::make_shared<WalkFile>(path, cipher);
    if (file->fd < 0)
        unreadable(path, errno);
    const int pageSize = cipher.pageSize();
    Batches batches(workers, file);
    while (!account.failed()) {
        while (!batches.full()) {
            std::vector<std::uint32_t> pages = account.wanted(kBatchPages);
            if (pages.empty())
                break;
            batches.submit(std::move(pages));
        }
        if (batches.empty())
            break;
        Batch& batch = batches.front();
        for (size_t i = 0; i < batch.pages.size(); ++i) {
            if (batch.state[size_t(i)] == Batch::Unread)
                unreadable(path, batch.error);
            if (batch.state[size_t(i)] == Batch::Unproved)
                throw DbError(DbError::Damaged, DamagedPageMessage(path, batch.pages[i]));
            if (!account.take(batch.pages[i], batch.data.data() + i * size_t(pageSize)))
                return;
        }
        batches.pop();
    }
    if (account.failed())
        return;
    DecryptedPages pages(path, cipher);
    if (!account.finish(pages))
        pages.throwIfUnread();
}

} // namespace

void WalkEveryPage(PageAccount& account, const QString& path, const FileCipher& cipher,
                   WorkerPool& workers, std::atomic<bool>* failed) {
    try {
        walk(account, path, cipher, workers);
    } catch (...) {
        if (failed)
            failed->store(true);
        throw;
    }
    if (failed && account.failed())
        failed->store(true);
}

int AccountWorkers() {
    return int(std::min(4u, std::max(2u, std::thread::hardware_concurrency()) - 1));
}

PageAccount AccountEveryPage(const QString& path, const FileCipher& cipher, WorkerPool& workers,
                             PageAccount::Limits limits) {
    PageAccount account = StartAccount(path, cipher, limits);
    if (!account.failed())
        WalkEveryPage(account, path, cipher, workers);
    if (account.failed())
        account.throwProblem();
    return account;
}

} // namespace qm
