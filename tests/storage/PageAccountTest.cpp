// The account of every page of a database: each page used once, by one tree
// or the free list, every record's header agreeing with its payload.
#include "storage/PageAccount.h"

#include "CraftedPages.h"
#include "RecordValues.h"
#include "SoundDatabase.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "storage/AccountFeed.h"
#include "storage/AccountWalk.h"
#include "storage/BTreePage.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/PageSizes.h"
#include "storage/SchemaReader.h"
#include "storage/StoredFile.h"
#include "storage/TableTree.h"

#include <QFile>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

using namespace qm;

namespace {

constexpr int kLedgerRows = 2000;

using test::SoundFile;

FileCipher cipherOf(const QString& path) {
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    EXPECT_TRUE(first.cipher.has_value());
    return *first.cipher;
}

qint64 rowsOf(const PageAccount& account, const char* table) {
    for (const auto& [name, rows] : account.rows()) {
        if (name == QLatin1String(table))
            return rows;
    }
    return -1;
}

// The first and second leaves of the Ledger, below its root.
std::vector<std::uint32_t> ledgerLeaves(const SoundFile& file) {
    QByteArray plain;
    const BTreePage root = test::treePage(file.path, file.ledgerRoot, plain);
    EXPECT_FALSE(root.leaf());
    std::vector<std::uint32_t> leaves;
    for (const BTreeCell& cell : root.cells)
        leaves.push_back(cell.child);
    return leaves;
}

PageAccount accountInTurn(const QString& path, PageAccount::Limits limits,
                          const std::function<void(PageAccount&, DecryptedPages&)>& feed) {
    DecryptedPages pages(path, cipherOf(path));
    const QList<SchemaRow> schema = ReadStoredSchema(pages, pages.layout(), path);
    PageAccount account(pages.layout(), schema, path, limits);
    feed(account, pages);
    EXPECT_TRUE(account.finish(pages)) << account.problem().message().toStdString();
    return account;
}

// The account fed as the second engine feeds it: each page handed over
// once its parent is taken, parents first, taken by a task on `workers`
// (the pages that back up read on the others).  Once the account fails the
// feed refuses every page.
void feedParentsFirst(PageAccount& account, PageSource& pages, WorkerPool& workers) {
    AccountFeed feed(account, workers);
    for (auto wanted = account.wanted(200); !wanted.empty(); wanted = account.wanted(200)) {
        for (const std::uint32_t page : wanted) {
            if (!feed.hand(page, pages.page(page)))
                break;
        }
        feed.drain();
        if (account.failed()) {
            EXPECT_FALSE(feed.hand(1, pages.page(1)));
            return;
        }
    }
}

// What the account finds wrong with the file, or empty, fed each way.
enum class Way { Walk, InTurn, Feed };

QString problemOf(const QString& path, Way way, WorkerPool& workers) {
    if (way == Way::Walk) {
        try {
            AccountEveryPage(path, cipherOf(path), workers, PageAccount::Limits::Checked);
            return {};
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::Damaged);
            return error.message();
        }
    }
    DecryptedPages pages(path, cipherOf(path));
    PageAccount account(pages.layout(), ReadStoredSchema(pages, pages.layout(), path), path,
                        PageAccount::Limits::Checked);
    if (way == Way::Feed)
        feedParentsFirst(account, pages, workers);
    return account.finish(pages) ? QString() : account.problem().message();
}

// A table's page of `usableSize` bytes as the engine lays it out: a leaf
// holding one empty row `rowid` (none when `rowid` is 0, as an empty table's
// root), or an interior page with one cell (`child`, its key `rowid`) and
// its rightmost child.  Page 1 begins with a header as the program writes it.
QByteArray tablePage(std::uint32_t number, int usableSize, qint64 rowid, std::uint32_t child = 0,
                     std::uint32_t rightmost = 0) {
    QByteArray bytes(usableSize, '\0');
    const int at = number == 1 ? 100 : 0;
    if (number == 1) {
        const QByteArray header = QByteArray("SQLite format 3\0", 16);
        bytes.replace(0, 16, header);
        bytes[18] = bytes[19] = 1;
        bytes[20] = char(FileCipher::kReserve);
        bytes[21] = 64;
        bytes[22] = bytes[23] = 32;
        bytes[47] = 4;
        bytes[59] = 1;
    }
    const bool leaf = rightmost == 0;
    bytes[at] = char(leaf ? 0x0d : 0x05);
    if (!leaf)
        qToBigEndian<quint32>(rightmost, bytes.data() + at + 8);
    // One cell at the page's end: a leaf's row of one null (payload size 2,
    // the row id, the header's size 2, serial type 0), or an interior page's
    // child and key.
    QByteArray cell;
    if (rowid != 0) {
        char key[9];
        int length = 0;
        for (quint64 value = quint64(rowid); value != 0 || length == 0; value >>= 7)
            key[length++] = char(value & 0x7f);
        QByteArray varint;
        for (int i = length - 1; i >= 0; --i)
            varint += char(key[i] | (i > 0 ? 0x80 : 0));
        if (leaf) {
            cell = QByteArray(1, 2) + varint + QByteArray(1, 2) + QByteArray(1, '\0');
        } else {
            cell = QByteArray(4, '\0') + varint;
            qToBigEndian<quint32>(child, cell.data());
        }
    }
    const int content = usableSize - int(cell.size());
    bytes.replace(content, cell.size(), cell);
    qToBigEndian<quint16>(quint16(cell.isEmpty() ? 0 : 1), bytes.data() + at + 3);
    qToBigEndian<quint16>(quint16(content), bytes.data() + at + 5);
    if (!cell.isEmpty())
        qToBigEndian<quint16>(quint16(content), bytes.data() + at + (leaf ? 8 : 12));
    return bytes;
}

// A database held in memory, its pages as the account takes them: page 1 an
// empty schema leaf, with no free list.
class MemoryPages : public PageSource {
public:
    static constexpr int kPageSize = 8192;

    explicit MemoryPages(qint64 count, int pageSize = kPageSize)
        : layout{count, pageSize - FileCipher::kReserve, 1, pageSize} {
        m_pages[1] = tablePage(1, layout.usableSize, 0);
    }
    const unsigned char* page(std::uint32_t number) override {
        const auto found = m_pages.find(number);
        return found == m_pages.end()
                   ? nullptr
                   : reinterpret_cast<const unsigned char*>(found->second.constData());
    }
    // A table's leaf holding the row `rowid`.
    void leaf(std::uint32_t number, qint64 rowid) {
        m_pages[number] = tablePage(number, layout.usableSize, rowid);
    }
    // A table's interior page: `child` holds the rows up to `key`,
    // `rightmost` the rows after it.
    void interior(std::uint32_t number, std::uint32_t child, qint64 key, std::uint32_t rightmost) {
        m_pages[number] = tablePage(number, layout.usableSize, key, child, rightmost);
    }
    void put(std::uint32_t number, const QByteArray& bytes) { m_pages[number] = bytes; }

    StoredFile layout;

private:
    std::map<std::uint32_t, QByteArray> m_pages;
};

// A table's tree of `levels` levels, every interior page with one cell and
// each leaf with one row, made page by page as it is read: node k (the root
// 1, the children of k 2k and 2k + 1) on page k + 1, the lock-byte page
// passed over.
class BinaryTreePages : public PageSource {
public:
    static constexpr int kPageSize = 1024;

    explicit BinaryTreePages(int levels)
        : m_levels(levels),
          m_lock(LockBytePage(kPageSize)), layout{pageOf((qint64(1) << levels) - 1),
                                                  kPageSize - FileCipher::kReserve, 1, kPageSize} {}
    const unsigned char* page(std::uint32_t number) override {
        if (number == 1) {
            m_bytes = tablePage(1, layout.usableSize, 0);
        } else {
            const qint64 node = number - 1 - (number > m_lock ? 1 : 0);
            const int depth = levelOf(number);
            if (depth == m_levels) {
                m_bytes = tablePage(number, layout.usableSize, lastRow(node, depth));
            } else {
                m_bytes = tablePage(number, layout.usableSize, lastRow(2 * node, depth + 1),
                                    pageOf(2 * node), pageOf(2 * node + 1));
            }
        }
        return reinterpret_cast<const unsigned char*>(m_bytes.constData());
    }
    std::uint32_t pageOf(qint64 node) const {
        const auto page = std::uint32_t(node + 1);
        return page >= m_lock ? page + 1 : page;
    }
    // The level of the tree a page lies at, the root's 1.
    int levelOf(std::uint32_t page) const {
        const qint64 node = page - 1 - (page > m_lock ? 1 : 0);
        return 64 - __builtin_clzll(quint64(node));
    }

    const int m_levels;
    const std::uint32_t m_lock;
    StoredFile layout;

private:
    // The row id of the last leaf under `node`, which lies at `depth`: the
    // leaves hold 1, 2, ... from the left.
    qint64 lastRow(qint64 node, int depth) const {
        const int below = m_levels - depth;
        const qint64 last = ((node + 1) << below) - 1;
        return last - (qint64(1) << (m_levels - 1)) + 1;
    }
    QByteArray m_bytes;
};

QList<SchemaRow> ledgerAt(std::uint32_t root) {
    SchemaRow row;
    row.type = QStringLiteral("table");
    row.name = row.table = QStringLiteral("Ledger");
    row.rootPage = root;
    return {row};
}

QString damageSaid(const QString& path, const QString& what) {
    return QStringLiteral("The database \"%1\" is damaged: %2.").arg(path, what);
}

// The pages of a table's tree in the order a walk enters them, each with
// whether it is an interior page.
struct TreePage {
    std::uint32_t number = 0;
    bool interior = false;
};

class RecordingPages : public PageSource {
public:
    RecordingPages(const QString& path, const FileCipher& cipher) : m_pages(path, cipher) {}
    const StoredFile& layout() const { return m_pages.layout(); }
    const unsigned char* page(std::uint32_t number) override {
        const unsigned char* data = m_pages.page(number);
        if (data)
            entered.push_back({number, data[number == 1 ? 100 : 0] == 0x05});
        return data;
    }
    std::vector<TreePage> entered;

private:
    DecryptedPages m_pages;
};

std::vector<TreePage> treeOf(const QString& path, const FileCipher& cipher, qint64 root) {
    RecordingPages pages(path, cipher);
    TableTree tree(pages, pages.layout().pages, pages.layout().usableSize);
    EXPECT_TRUE(tree.forEachRow(std::uint32_t(root), [](const TableTree::Row&) { return true; }));
    return pages.entered;
}

// A Ledger of three levels: more leaves than one interior page lists.
constexpr int kThreeLevelLedgerRows = 9000;

// A leaf holding one cell (a table's row `rowid`, or an index's entry where
// `rowid` is 0) as the engine lays it out, and the overflow pages its
// payload spills onto, numbered on from `number`'s.  Page 1 with the
// file's header.
std::vector<std::pair<std::uint32_t, QByteArray>>
leafHolding(std::uint32_t number, int usable, qint64 rowid, const QByteArray& payload) {
    const bool index = rowid == 0;
    const qint64 local = LocalPayloadBytes(payload.size(), usable, index);
    QByteArray cell = test::varint(quint64(payload.size())) +
                      (index ? QByteArray() : test::varint(quint64(rowid))) + payload.left(local);
    if (local < payload.size()) {
        cell.append(QByteArray(4, '\0'));
        qToBigEndian<quint32>(number + 1, cell.data() + cell.size() - 4);
    }
    QByteArray leaf = tablePage(number, usable, 0);
    const int at = number == 1 ? 100 : 0;
    leaf[at] = char(index ? 0x0a : 0x0d);
    const int content = usable - int(cell.size());
    leaf.replace(content, cell.size(), cell);
    qToBigEndian<quint16>(1, leaf.data() + at + 3);
    qToBigEndian<quint16>(quint16(content), leaf.data() + at + 5);
    qToBigEndian<quint16>(quint16(content), leaf.data() + at + 8);
    std::vector<std::pair<std::uint32_t, QByteArray>> pages{{number, leaf}};
    const qint64 part = usable - 4;
    for (qint64 from = local; from < payload.size(); from += part) {
        const auto page = std::uint32_t(number + pages.size());
        QByteArray overflow(usable, '\0');
        if (from + part < payload.size())
            qToBigEndian<quint32>(page + 1, overflow.data());
        const QByteArray bytes = payload.mid(from, part);
        overflow.replace(4, bytes.size(), bytes);
        pages.emplace_back(page, overflow);
    }
    return pages;
}

// The account of a file of `made` pages (and page 1) of `pageSize` bytes,
// read by the account alone and handed over on workers: it finds `problem`
// (empty for none) either way.
void expectBothWays(const std::vector<std::pair<std::uint32_t, QByteArray>>& made, int pageSize,
                    const QList<SchemaRow>& schema, const QString& path, WorkerPool& workers,
                    const QString& problem) {
    std::uint32_t last = 1;
    for (const auto& page : made)
        last = std::max(last, page.first);
    for (const bool handed : {false, true}) {
        SCOPED_TRACE(handed);
        MemoryPages pages(last, pageSize);
        for (const auto& [number, bytes] : made)
            pages.put(number, bytes);
        PageAccount account(pages.layout, schema, path, PageAccount::Limits::Checked);
        if (handed)
            feedParentsFirst(account, pages, workers);
        const bool taken = account.finish(pages);
        EXPECT_EQ(taken ? QString() : account.problem().message(), problem);
    }
}

// A record of `head` (values without bytes), a text, the real of `bits` and
// a text, then `tail`: `payload` bytes in all, the real's first byte at
// `realAt`.
QByteArray aroundReal(quint64 bits, qint64 realAt, qint64 payload,
                      const std::vector<test::Value>& tail = {},
                      const std::vector<test::Value>& head = {}) {
    qint64 tailBytes = 0;
    for (const test::Value& value : tail)
        tailBytes += value.bytes.size();
    // The header's size depends on the texts' lengths: tried until it fits.
    for (qint64 header = 2; header < 16; ++header) {
        std::vector<test::Value> values = head;
        values.insert(values.end(),
                      {test::text(QByteArray(realAt - header, 'a')), test::realBits(bits),
                       test::text(QByteArray(payload - realAt - 8 - tailBytes, 'b'))});
        values.insert(values.end(), tail.begin(), tail.end());
        const test::Record made = test::record(values);
        if (made.fields[head.size() + 1].offset == realAt && made.payload.size() == payload)
            return made.payload;
    }
    ADD_FAILURE() << "no record puts its real at " << realAt;
    return {};
}

SchemaRow schemaRow(const char* type, const char* name, const char* table, std::uint32_t root) {
    SchemaRow row;
    row.type = QLatin1String(type);
    row.name = QLatin1String(name);
    row.table = QLatin1String(table);
    row.rootPage = root;
    return row;
}

} // namespace

// The same pages, the same rows, whether the walk reads them on workers,
// the account reads them itself, or they come in any order (as another
// engine reads them), some taken twice.
TEST(PageAccount, CountsEveryRowWhicheverWayThePagesCome) {
    test::TempProgramFolder folder;
    const SoundFile file = test::MakeSoundFile(kLedgerRows);
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    const PageAccount walked =
        AccountEveryPage(file.path, cipherOf(file.path), workers, PageAccount::Limits::Checked);
    EXPECT_EQ(rowsOf(walked, "Ledger"), kLedgerRows);
    EXPECT_EQ(rowsOf(walked, "school"), 2);
    EXPECT_EQ(rowsOf(walked, "teacher"), 0);

    const PageAccount inTurn = accountInTurn(file.path, PageAccount::Limits::Checked,
                                             [](PageAccount&, DecryptedPages&) {});
    EXPECT_EQ(inTurn.rows(), walked.rows());

    const PageAccount backwards = accountInTurn(
        file.path, PageAccount::Limits::Checked, [](PageAccount& account, DecryptedPages& pages) {
            for (auto page = std::uint32_t(pages.layout().pages); page >= 1; --page) {
                ASSERT_TRUE(account.take(page, pages.page(page)));
                ASSERT_TRUE(account.take(page, pages.page(page)));
            }
        });
    EXPECT_EQ(backwards.rows(), walked.rows());

    // Handed out once each, parents first: every page but the free list's.
    std::set<std::uint32_t> handedOut;
    const PageAccount asked = accountInTurn(
        file.path, PageAccount::Limits::Checked, [&](PageAccount& account, DecryptedPages& pages) {
            for (auto wanted = account.wanted(7); !wanted.empty(); wanted = account.wanted(7)) {
                for (const std::uint32_t page : wanted) {
                    EXPECT_TRUE(handedOut.insert(page).second) << page;
                    ASSERT_TRUE(account.take(page, pages.page(page)));
                }
            }
            EXPECT_EQ(qint64(handedOut.size()) + test::freeLeaves(file.path).size() + 1,
                      pages.layout().pages);
        });
    EXPECT_EQ(asked.rows(), walked.rows());

    // Handed over as the second engine hands them: parents first, read on
    // the workers; or backwards, each twice, more than the feed's queue
    // holds, also where the system gave no worker thread at all.
    for (const int threads : {0, 3}) {
        SCOPED_TRACE(threads);
        WorkerPool feeding(threads, &FileCipher::releaseThreadContexts);
        const PageAccount fed = accountInTurn(file.path, PageAccount::Limits::Checked,
                                              [&](PageAccount& account, DecryptedPages& pages) {
                                                  feedParentsFirst(account, pages, feeding);
                                              });
        EXPECT_EQ(fed.rows(), walked.rows());
        const PageAccount fedBackwards = accountInTurn(
            file.path, PageAccount::Limits::Checked,
            [&](PageAccount& account, DecryptedPages& pages) {
                ASSERT_GT(2 * pages.layout().pages * account.pageBytes(), AccountFeed::kQueueBytes);
                AccountFeed feed(account, feeding);
                for (auto page = std::uint32_t(pages.layout().pages); page >= 1; --page) {
                    ASSERT_TRUE(feed.hand(page, pages.page(page)));
                    ASSERT_TRUE(feed.hand(page, pages.page(page)));
                }
                feed.drain();
            });
        EXPECT_EQ(fedBackwards.rows(), walked.rows());
    }
}

// Each way a page can be used otherwise than once, or a record disagree
// with its payload, is damage, named by the page where it shows.
TEST(PageAccount, ATreeReadAheadCountsEveryRowAndADamagedPageAnywhereIsNamed) {
    test::TempProgramFolder folder;
    const test::SoundFile file = test::MakeSoundFile(kThreeLevelLedgerRows);
    const qint64 root = file.ledgerRoot;
    const QString& path = file.path;
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    ASSERT_TRUE(first.cipher.has_value());

    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    const PageAccount sound =
        AccountEveryPage(path, *first.cipher, workers, PageAccount::Limits::Checked);
    EXPECT_EQ(rowsOf(sound, "Ledger"), kThreeLevelLedgerRows);
    DecryptedPages onePage(path, *first.cipher);
    PageAccount inTurn(onePage.layout(), ReadStoredSchema(onePage, onePage.layout(), path), path,
                       PageAccount::Limits::Checked);
    EXPECT_TRUE(inTurn.finish(onePage));
    EXPECT_EQ(sound.rows(), inTurn.rows());

    const std::vector<TreePage> tree = treeOf(path, *first.cipher, root);
    std::vector<std::uint32_t> interior, leaves;
    for (const TreePage& page : tree)
        (page.interior ? interior : leaves).push_back(page.number);
    ASSERT_GE(interior.size(), 3u) << "not three levels";
    ASSERT_GT(leaves.size(), 1000u);

    const QByteArray whole = test::readFile(path);
    // The root, an interior page below it and the last one, the first leaf,
    // one in the middle and the last.
    for (const std::uint32_t page : {interior[0], interior[1], interior.back(), leaves.front(),
                                     leaves[leaves.size() / 2], leaves.back()}) {
        SCOPED_TRACE(page);
        test::damagePage(path, page);
        try {
            AccountEveryPage(path, *first.cipher, workers, PageAccount::Limits::Checked);
            ADD_FAILURE() << "a damaged page was read";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::Damaged);
            EXPECT_EQ(error.message(), DamagedPageMessage(path, page));
        }
        test::writeFile(path, whole);
    }
}

TEST(PageAccount, APageUsedOtherwiseThanOnceOrARecordThatDoesNotFitIsDamage) {
    test::TempProgramFolder folder;
    const SoundFile file = test::MakeSoundFile(kLedgerRows);
    const test::Chain chain = test::overflowChain(file.path, file.schoolRoot);
    ASSERT_GE(chain.pages.size(), 3u);
    const std::vector<std::uint32_t> leaves = ledgerLeaves(file);
    ASSERT_GE(leaves.size(), 2u);
    const std::uint32_t trunk = test::firstTrunk(file.path);
    ASSERT_NE(trunk, 0u);
    const QByteArray sound = test::readFile(file.path);
    const qint64 pages = sound.size() / 8192;
    const std::uint32_t pictureLeaf = chain.leaf;
    const std::uint32_t lastLink = chain.pages.back();
    // Adds `delta` to the 32-bit word at `offset` of `page`.
    const auto addToWord = [&](std::uint32_t page, int offset, int delta) {
        test::rewritePage(file.path, page, [&](QByteArray& bytes) {
            qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + offset) + delta,
                                  bytes.data() + offset);
        });
    };
    // The free list's last leaf taken off it: the trunk's count and the
    // header's, one less each.
    const auto dropLastFreeLeaf = [&] {
        addToWord(trunk, 4, -1);
        addToWord(1, 20, -1);
    };

    struct Case {
        const char* name;
        std::function<void()> craft;
        QString what; // after "is damaged: "
    };
    const std::vector<Case> cases = {
        {"an overflow page leading to itself",
         [&] { test::setPointer(file.path, chain.pages[1], 0, chain.pages[1]); },
         QStringLiteral("its page %1 is used twice").arg(chain.pages[1])},
        {"an overflow page leading back to the chain's first",
         [&] { test::setPointer(file.path, chain.pages[2], 0, chain.pages[0]); },
         QStringLiteral("its page %1 is used twice").arg(chain.pages[0])},
        {"an overflow pointer to page 1",
         [&] { test::setPointer(file.path, pictureLeaf, chain.pointerAt, 1); },
         QStringLiteral("its page %1 points to page 1, which no table may use").arg(pictureLeaf)},
        {"an overflow pointer past the last page",
         [&] {
             test::setPointer(file.path, pictureLeaf, chain.pointerAt, std::uint32_t(pages + 3));
         },
         QStringLiteral("its page %1 points to page %2, which no table may use")
             .arg(pictureLeaf)
             .arg(pages + 3)},
        {"a chain longer than its row",
         [&] { test::setPointer(file.path, lastLink, 0, test::freeLeaves(file.path).front()); },
         QStringLiteral("its page %1 leads the overflow pages of a row past the row's end")
             .arg(lastLink)},
        {"a chain shorter than its row", [&] { test::setPointer(file.path, chain.pages[1], 0, 0); },
         QStringLiteral("its page %1 ends the overflow pages of a row before the row ends")
             .arg(chain.pages[1])},
        {"an interior page pointing to page 1",
         [&] { test::setPointer(file.path, file.ledgerRoot, 8, 1); },
         QStringLiteral("its page %1 points to page 1, which no table may use")
             .arg(file.ledgerRoot)},
        {"an interior page listing a leaf of another tree",
         [&] { test::setPointer(file.path, file.ledgerRoot, 8, pictureLeaf); },
         QStringLiteral("its page %1 is used twice").arg(pictureLeaf)},
        {"a free-list trunk listing a used page",
         [&] { test::setPointer(file.path, trunk, 8, leaves[1]); },
         QStringLiteral("its page %1 is used twice").arg(leaves[1])},
        {"a free page no list holds", [&] { dropLastFreeLeaf(); },
         QStringLiteral("its page %1 is used by no table, no index and not by its free list")
             .arg(test::freeLeaves(file.path).back())},
        {"a header counting another number of free pages", [&] { addToWord(1, 20, 1); },
         QStringLiteral("its header counts %1 free pages where its free list holds %2")
             .arg(test::freeLeaves(file.path).size() + 2)
             .arg(test::freeLeaves(file.path).size() + 1)},
        {"an index's leaf in a table's tree",
         [&] {
             test::rewritePage(file.path, leaves[0], [](QByteArray& bytes) { bytes[0] = 0x0a; });
         },
         QStringLiteral("its page %1 does not hold what the database engine keeps there")
             .arg(leaves[0])},
        {"a text of about 2^64 bytes in a short row",
         [&] {
             test::setRecord(file.path, leaves[0], 0,
                             {10, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
         },
         QStringLiteral("a row on its page %1 is not laid out as the database engine lays it out")
             .arg(leaves[0])},
        {"a reserved serial type",
         [&] {
             test::setRecord(file.path, leaves[0], 0, {3, 10, 1});
         },
         QStringLiteral("a row on its page %1 is not laid out as the database engine lays it out")
             .arg(leaves[0])},
        {"values that leave the payload's last bytes over",
         [&] {
             test::setRecord(file.path, leaves[0], 0, {3, 1, 1});
         },
         QStringLiteral("a row on its page %1 is not laid out as the database engine lays it out")
             .arg(leaves[0])},
        {"more values than the table has columns",
         [&] {
             // A null for each column and one more, then a blob of the rest.
             const auto columns = schemaTable(QStringLiteral("Ledger")).columns.size();
             QByteArray plain;
             const qint64 payload =
                 test::treePage(file.path, leaves[0], plain).cells[0].payloadSize;
             const auto headerSize = 1 + columns + 1 + 2;
             std::vector<unsigned char> header(headerSize, 0);
             header[0] = (unsigned char)headerSize;
             const qint64 blob = 12 + 2 * (payload - qint64(headerSize));
             header[headerSize - 2] = (unsigned char)(0x80 | (blob >> 7));
             header[headerSize - 1] = (unsigned char)(blob & 0x7f);
             test::setRecord(file.path, leaves[0], 0, header);
         },
         QStringLiteral("a row on its page %1 holds more values than its table has columns")
             .arg(leaves[0])},
        {"an interior key below the rows of the leaf left of it",
         [&] {
             // The root's first key made 1, in its varint's own length.
             test::rewritePage(file.path, file.ledgerRoot, [](QByteArray& bytes) {
                 const int cell = qFromBigEndian<quint16>(bytes.constData() + 12);
                 char* key = bytes.data() + cell + 4;
                 while (*key & 0x80)
                     *key++ = char(0x80);
                 *key = 1;
             });
         },
         QStringLiteral("its page %1 holds a row out of its table's order").arg(leaves[0])},
        {"a leaf deeper than its tree's other leaves",
         [&] {
             // The free list's last two pages, taken off the list, made an
             // interior page between the root and its first leaf, and a
             // copy of that leaf beside it.
             const QList<std::uint32_t> free = test::freeLeaves(file.path);
             const std::uint32_t between = free.back();
             const std::uint32_t copy = free[free.size() - 2];
             dropLastFreeLeaf();
             dropLastFreeLeaf();
             const QByteArray first = test::plainPage(file.path, leaves[0]);
             test::rewritePage(file.path, copy, [&](QByteArray& bytes) { bytes = first; });
             test::rewritePage(file.path, between, [&](QByteArray& bytes) {
                 bytes = tablePage(between, int(bytes.size()), 1, leaves[0], copy);
             });
             test::rewritePage(file.path, file.ledgerRoot, [&](QByteArray& bytes) {
                 const int cell = qFromBigEndian<quint16>(bytes.constData() + 12);
                 qToBigEndian<quint32>(between, bytes.data() + cell);
             });
         },
         QStringLiteral("its page %1 lies deeper or higher in its tree than the tree's other "
                        "leaves")
             .arg(leaves[0])},
    };
    // Where the order the pages come in decides which of two pages shows
    // the fault first, the other page's words.
    const std::map<std::string, QString> orWhat = {
        {"a leaf deeper than its tree's other leaves",
         QStringLiteral("its page %1 lies deeper or higher in its tree than the tree's other "
                        "leaves")
             .arg(test::freeLeaves(file.path).at(test::freeLeaves(file.path).size() - 2))}};
    ASSERT_LT(schemaTable(QStringLiteral("Ledger")).columns.size(), 120u);
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(file.path, sound);
        const QString what = c.what; // worked out on the sound file
        c.craft();
        // Read on the walk's workers, by the account alone, or handed over
        // as the second engine reads them: the same words.
        for (const Way way : {Way::Walk, Way::InTurn, Way::Feed}) {
            SCOPED_TRACE(int(way));
            const QString problem = problemOf(file.path, way, workers);
            const auto other = orWhat.find(c.name);
            if (other == orWhat.end() || problem != damageSaid(file.path, other->second)) {
                EXPECT_EQ(problem, damageSaid(file.path, what));
            }
        }
    }
}

// The engine never reads a leaf of the free list: one that does not prove is
// taken.  The trunks that list them, and every page a tree uses, must prove.
TEST(PageAccount, FreeLeavesNeedNotProveButTheirTrunksMust) {
    test::TempProgramFolder folder;
    const SoundFile file = test::MakeSoundFile(kLedgerRows);
    const QList<std::uint32_t> free = test::freeLeaves(file.path);
    ASSERT_GE(free.size(), 2);
    const std::uint32_t trunk = test::firstTrunk(file.path);
    const std::uint32_t leaf = ledgerLeaves(file).front();
    const QByteArray sound = test::readFile(file.path);
    const auto unread = [&](std::uint32_t page) {
        return damageSaid(
            file.path,
            QStringLiteral("its page %1 does not read back as it was written").arg(page));
    };
    struct Case {
        const char* name;
        std::vector<std::uint32_t> damaged;
        QString problem; // empty: taken
        bool handed;     // every page handed over proves: the second engine's way too
    };
    const std::vector<Case> cases = {
        {"leaves of the free list", {free[0], free.back()}, {}, true},
        {"the free list's trunk", {trunk}, unread(trunk), true},
        {"a table's leaf beside free leaves", {free[0], leaf}, unread(leaf), false},
    };
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(file.path, sound);
        for (const std::uint32_t page : c.damaged)
            test::damagePage(file.path, page);
        for (const Way way : {Way::Walk, Way::InTurn, Way::Feed}) {
            if (way == Way::Feed && !c.handed)
                continue;
            SCOPED_TRACE(int(way));
            EXPECT_EQ(problemOf(file.path, way, workers), c.problem);
        }
    }
}

// The lock-byte page (at 1 GiB) is no page a tree may use, whether a root
// or a child; the page after it is.
TEST(PageAccount, ATreeOnTheLockBytePageIsDamage) {
    const std::uint32_t lock = LockBytePage(MemoryPages::kPageSize);
    ASSERT_EQ(qint64(lock - 1) * MemoryPages::kPageSize, qint64(1) << 30);
    const QString path = QStringLiteral("large.mdb");
    struct Case {
        const char* name;
        std::uint32_t root;
        std::uint32_t child; // of an interior root; 0: the root is a leaf
        QString problem;     // empty: taken
    };
    const std::vector<Case> cases = {
        {"a child on the lock-byte page", 2, lock,
         damageSaid(
             path,
             QStringLiteral("its page 2 points to page %1, which no table may use").arg(lock))},
        {"a root on the lock-byte page", lock, 0,
         damageSaid(
             path,
             QStringLiteral("its page 1 points to page %1, which no table may use").arg(lock))},
        {"a child on the page after it", 2, lock + 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPages pages(lock + 1);
        if (c.child != 0) {
            // Page 3 holds row 1, the child row 2.
            pages.interior(c.root, 3, 1, c.child);
            pages.leaf(3, 1);
            pages.leaf(c.child, 2);
        } else {
            pages.leaf(c.root, 1);
        }
        PageAccount account(pages.layout, ledgerAt(c.root), path, PageAccount::Limits::Checked);
        for (const std::uint32_t page : {1u, c.root, c.child}) {
            if (page != 0 && !account.failed())
                account.take(page, pages.page(page));
        }
        EXPECT_EQ(account.problem().message(), c.problem);
    }
}

// The engine walks a tree of at most 20 levels; a deeper one is damage,
// named by its first page past the 20th level.
TEST(PageAccount, ATreeOfMoreLevelsThanTheEngineWalksIsDamage) {
    const QString path = QStringLiteral("deep.mdb");
    for (const int levels : {TableTree::kMaxDepth, TableTree::kMaxDepth + 1}) {
        SCOPED_TRACE(levels);
        // Every page of a tree but its root has siblings, and its leaves lie
        // at one depth: 2^19 leaves at the 20th level.
        BinaryTreePages pages(levels);
        PageAccount account(pages.layout, ledgerAt(2), path, PageAccount::Limits::Checked);
        const bool taken = account.finish(pages);
        if (levels <= TableTree::kMaxDepth) {
            EXPECT_TRUE(taken) << account.problem().message().toStdString();
            EXPECT_EQ(rowsOf(account, "Ledger"), qint64(1) << (levels - 1));
        } else {
            // Named by a page of the 21st level, whichever the account took first.
            EXPECT_FALSE(taken);
            const QString said = account.problem().message();
            const QString prefix = damageSaid(path, QStringLiteral("its page "));
            ASSERT_TRUE(said.startsWith(prefix.chopped(1))) << said.toStdString();
            const auto page = said.mid(prefix.size() - 1).section(u' ', 0, 0).toUInt();
            EXPECT_EQ(pages.levelOf(page), levels);
            EXPECT_EQ(said, damageSaid(path, QStringLiteral("its page %1 does not hold what the "
                                                            "database engine keeps there")
                                                 .arg(page)));
        }
    }
}

// On 1 KB pages a wide row keeps fewer bytes on its leaf than its record's
// header takes: the header is read on across the row's overflow pages.
TEST(PageAccount, TakesARecordHeaderLongerThanItsLeafKeeps) {
    test::TempProgramFolder folder;
    const std::vector<ColumnDef>& columns = schemaTable(QStringLiteral("SesData")).columns;
    QStringList names, marks;
    for (const ColumnDef& column : columns) {
        names << QStringLiteral("\"%1\"").arg(QLatin1String(column.name));
        marks << QStringLiteral("?");
    }
    {
        Statement insert =
            DbConnection().prepare(QStringLiteral("INSERT INTO SesData (%1) VALUES (%2)")
                                       .arg(names.join(u','), marks.join(u',')));
        // Texts of 70 characters: two bytes of header each, more than the
        // 97 bytes a 1 KB page keeps of a payload this long.
        for (int i = 0; i < int(columns.size()); ++i)
            insert.bind(i + 1, QString(70, QChar(u'a' + i % 26)));
        insert.step();
    }
    CloseDatabase();
    const QString path = ProgramFolder::database();
    test::rewriteWithPageSize(path, Connection::kLegacyPageSize);
    const FileCipher cipher = cipherOf(path);
    ASSERT_EQ(cipher.pageSize(), Connection::kLegacyPageSize);
    const std::uint32_t root = [&] {
        Connection db;
        db.open(path, DatabaseKey());
        return std::uint32_t(
            db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'SesData'"))
                .toLongLong());
    }();
    QByteArray plain;
    const BTreePage leaf = test::treePage(path, root, plain);
    ASSERT_EQ(leaf.cells.size(), 1u);
    ASSERT_LT(leaf.cells[0].localSize, 2 * qint64(columns.size()));

    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    const PageAccount account =
        AccountEveryPage(path, cipher, workers, PageAccount::Limits::Checked);
    EXPECT_EQ(rowsOf(account, "SesData"), 1);
}

// On 1 KB pages an index's long keys spill: two such entries swapped on
// their leaf, or a leaf's keys beyond the bound its parent's spilled key
// gives it, are out of order once their overflow pages have come.
TEST(PageAccount, IndexKeysThatSpillAreHeldInOrder) {
    test::TempProgramFolder folder;
    DbConnection().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) INSERT INTO "
        "marks (vno, ecode, Level) SELECT i, 'E1', printf('%03d', i) || "
        "replace(hex(zeroblob(300)), '0', 'L') FROM n"));
    CloseDatabase();
    const QString path = ProgramFolder::database();
    test::rewriteWithPageSize(path, Connection::kLegacyPageSize);
    const QByteArray sound = test::readFile(path);
    const std::uint32_t root = [&] {
        Connection db;
        db.open(path, DatabaseKey());
        return std::uint32_t(db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE "
                                                      "name = 'idx_marks_ecode_Level'"))
                                 .toLongLong());
    }();
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    ASSERT_EQ(problemOf(path, Way::Walk, workers), QString());
    QByteArray plain;
    const BTreePage top = test::treePage(path, root, plain);
    ASSERT_FALSE(top.leaf());
    ASSERT_FALSE(top.cells.empty());
    ASSERT_NE(top.cells[0].overflow, 0u) << "the interior key spills";
    const std::uint32_t leaf = top.cells[0].child;
    const BTreePage first = test::treePage(path, leaf, plain);
    ASSERT_TRUE(first.leaf());
    ASSERT_GE(first.cells.size(), 2u);
    ASSERT_NE(first.cells[0].overflow, 0u);

    struct Case {
        const char* name;
        std::function<void()> craft;
        std::uint32_t page; // named
    };
    const Case cases[] = {
        {"two spilled entries of a leaf swapped",
         [&] {
             test::rewritePage(path, leaf, [](QByteArray& bytes) {
                 std::swap(bytes[8], bytes[10]);
                 std::swap(bytes[9], bytes[11]);
             });
         },
         leaf},
        {"a leaf's last entry moved past its parent's spilled key",
         [&] {
             // The leaf right of the root's first key listed first: its
             // keys all follow that key.
             test::rewritePage(path, root, [&](QByteArray& bytes) {
                 const std::uint32_t second =
                     top.cells.size() > 1 ? top.cells[1].child : top.rightmost;
                 const int cell = qFromBigEndian<quint16>(bytes.constData() + 12);
                 const int next = qFromBigEndian<quint16>(bytes.constData() + 14);
                 qToBigEndian<quint32>(second, bytes.data() + cell);
                 if (top.cells.size() > 1)
                     qToBigEndian<quint32>(leaf, bytes.data() + next);
                 else
                     qToBigEndian<quint32>(leaf, bytes.data() + 8);
             });
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(path, sound);
        c.craft();
        for (const Way way : {Way::Walk, Way::InTurn, Way::Feed}) {
            SCOPED_TRACE(int(way));
            const QString problem = problemOf(path, way, workers);
            EXPECT_TRUE(
                problem.startsWith(damageSaid(path, QStringLiteral("its page ")).chopped(1)))
                << problem.toStdString();
            EXPECT_TRUE(problem.endsWith(
                QStringLiteral("holds the entries of an index out of their order.")))
                << problem.toStdString();
            if (c.page != 0) {
                EXPECT_EQ(problem, damageSaid(path, QStringLiteral("its page %1 holds the entries "
                                                                   "of an index out of their order")
                                                        .arg(c.page)));
            }
        }
    }
}

// The engine never writes a NaN, and reads one as nothing, so an index would
// find a row otherwise than the row holds it: a real holding one is damage
// wherever its eight bytes lie, a row's or an index's, on the cell's page,
// over the page and its overflow, or over two overflow pages; named by the
// cell's page.  Infinities and the largest numbers the engine writes.
TEST(PageAccount, ANaNAnywhereInARecordIsDamageAndEveryNumberTheEngineWritesIsTaken) {
    // 1 KB pages, as older files have: a row of 2,041 bytes keeps 97 on its
    // leaf and fills two overflow pages of 972; an entry of 240 keeps 97.
    constexpr int kPageSize = 1024;
    constexpr int kUsable = kPageSize - FileCipher::kReserve;
    constexpr qint64 kRow = 2041;
    constexpr qint64 kEntry = 240;
    constexpr qint64 kLeafEnd = 97;
    constexpr qint64 kFirstOverflowEnd = kLeafEnd + kUsable - 4;
    ASSERT_EQ(LocalPayloadBytes(kRow, kUsable, false), kLeafEnd);
    ASSERT_EQ(LocalPayloadBytes(kEntry, kUsable, true), kLeafEnd);

    // Where the real lies, in which trees.
    enum class Layout {
        RowOnLeaf,
        RowOverLeafAndOverflow,
        RowOverTwoOverflowPages,
        EntryOnLeaf,
        EntryOverLeafAndOverflow,
        RowAndEntryOnLeaves,
        SchemaRow,
    };
    const auto build = [&](Layout layout, quint64 bits, QList<SchemaRow>& schema) {
        std::vector<std::pair<std::uint32_t, QByteArray>> pages;
        const auto add = [&](std::uint32_t number, qint64 rowid, const QByteArray& payload) {
            for (auto& page : leafHolding(number, kUsable, rowid, payload))
                pages.push_back(std::move(page));
        };
        const auto emptyTable = [&](std::uint32_t number) {
            pages.emplace_back(number, tablePage(number, kUsable, 0));
        };
        switch (layout) {
        // A pupil's marks: no number, a text (ecode), the real (Marks), a
        // text (Subject).
        case Layout::RowOnLeaf:
            schema = {schemaRow("table", "marks", "marks", 2)};
            add(2, 1, test::record({test::null(), test::text("E1"), test::realBits(bits)}).payload);
            break;
        case Layout::RowOverLeafAndOverflow:
        case Layout::RowOverTwoOverflowPages:
            schema = {schemaRow("table", "marks", "marks", 2)};
            add(2, 1,
                aroundReal(
                    bits,
                    (layout == Layout::RowOverLeafAndOverflow ? kLeafEnd : kFirstOverflowEnd) - 3,
                    kRow, {}, {test::null()}));
            break;
        case Layout::EntryOnLeaf:
            schema = {schemaRow("table", "Accounts", "Accounts", 2),
                      schemaRow("index", "idx_Accounts_AccountNumber", "Accounts", 3)};
            emptyTable(2);
            add(3, 0, test::record({test::realBits(bits), test::whole(1, 1)}).payload);
            break;
        case Layout::EntryOverLeafAndOverflow:
            schema = {schemaRow("table", "school", "school", 2),
                      schemaRow("index", "idx_school_vno_tuition_fee_transport_fee", "school", 3)};
            emptyTable(2);
            add(3, 0, aroundReal(bits, kLeafEnd - 3, kEntry, {test::whole(1, 1)}));
            break;
        case Layout::RowAndEntryOnLeaves:
            schema = {schemaRow("table", "Accounts", "Accounts", 2),
                      schemaRow("index", "idx_Accounts_AccountNumber", "Accounts", 3)};
            add(2, 1, test::record({test::null(), test::realBits(bits)}).payload);
            add(3, 0, test::record({test::realBits(bits), test::whole(1, 1)}).payload);
            break;
        case Layout::SchemaRow:
            add(1, 1,
                test::record({test::text("table"), test::text("basic"), test::text("basic"),
                              test::realBits(bits), test::text("CREATE TABLE basic (x)")})
                    .payload);
            break;
        }
        return pages;
    };

    struct Case {
        const char* name;
        Layout layout;
        quint64 bits;
        std::uint32_t named; // the page the damage names; 0: taken
    };
    const Case cases[] = {
        {"a NaN in a row on its leaf", Layout::RowOnLeaf, 0x7ff8000000000000, 2},
        {"a NaN with its sign set", Layout::RowOnLeaf, 0xfff8000000000000, 2},
        {"the NaN nearest infinity", Layout::RowOnLeaf, 0x7ff0000000000001, 2},
        {"a NaN of every bit", Layout::RowOnLeaf, 0xffffffffffffffff, 2},
        {"a NaN over a row's leaf and its overflow page", Layout::RowOverLeafAndOverflow,
         0x7ff8000000000000, 2},
        {"a NaN over two overflow pages of a row", Layout::RowOverTwoOverflowPages,
         0x7ff8000000000000, 2},
        {"a NaN in an index's entry on its leaf", Layout::EntryOnLeaf, 0x7ff8000000000000, 3},
        {"a NaN over an entry's leaf and its overflow page", Layout::EntryOverLeafAndOverflow,
         0x7ff8000000000000, 3},
        {"a NaN in a row of the schema table", Layout::SchemaRow, 0x7ff8000000000000, 1},
        {"+infinity in a row and in its index's entry", Layout::RowAndEntryOnLeaves,
         0x7ff0000000000000, 0},
        {"-infinity over a row's leaf and its overflow page", Layout::RowOverLeafAndOverflow,
         0xfff0000000000000, 0},
        {"the largest number over two overflow pages", Layout::RowOverTwoOverflowPages,
         0x7fefffffffffffff, 0},
        {"-0.0 in a row", Layout::RowOnLeaf, 0x8000000000000000, 0},
    };
    const QString path = QStringLiteral("numbers.mdb");
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<SchemaRow> schema;
        const auto made = build(c.layout, c.bits, schema);
        const QString problem =
            c.named == 0
                ? QString()
                : damageSaid(path, QStringLiteral("a row on its page %1 holds a number the "
                                                  "database engine never writes")
                                       .arg(c.named));
        // Read by the account alone, or handed over on workers.
        expectBothWays(made, kPageSize, schema, path, workers, problem);
        // The schema's own reader, which a start runs before the account,
        // says the same of the schema table's rows.
        MemoryPages pages(1, kPageSize);
        for (const auto& [number, bytes] : made) {
            if (number == 1)
                pages.put(number, bytes);
        }
        try {
            ReadStoredSchema(pages, pages.layout, path);
            EXPECT_TRUE(c.layout != Layout::SchemaRow || c.named == 0);
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::Damaged);
            EXPECT_EQ(error.message(), c.layout == Layout::SchemaRow ? problem : QString());
        }
    }
}

// A text that reads as a number in a column of whole numbers (school's
// inschool), which the engine would have stored as that number, is refused
// wherever its bytes lie: on the row's leaf, over the leaf and its overflow
// page, over two overflow pages; named by the row's page.  A text that stops
// reading as a number on a later page, or a number in a text column, is
// judged the same.
TEST(PageAccount, ATextThatReadsAsANumberIsRefusedWhereverItsBytesLie) {
    // 1 KB pages: a row of 2,041 bytes keeps 97 on its leaf and fills two
    // overflow pages of 972.
    constexpr int kPageSize = 1024;
    constexpr int kUsable = kPageSize - FileCipher::kReserve;
    constexpr qint64 kRow = 2041;
    constexpr qint64 kLeafEnd = 97;
    constexpr qint64 kFirstOverflowEnd = kLeafEnd + kUsable - 4;
    ASSERT_EQ(LocalPayloadBytes(kRow, kUsable, false), kLeafEnd);

    // A pupil's row: a name, inschool holding `value` from payload byte `at`
    // on, a location filling the row to `payload` bytes.
    const auto row = [](const test::Value& value, qint64 at, qint64 payload) {
        for (qint64 header = 2; header < 16; ++header) {
            const qint64 tail = payload - at - value.bytes.size();
            const test::Record made = test::record(
                {test::null(), test::text(QByteArray(at - header, 'a')), test::null(), test::null(),
                 test::null(), value, test::text(QByteArray(tail, 'b'))});
            if (made.fields[5].offset == at && made.payload.size() == payload)
                return made.payload;
        }
        ADD_FAILURE() << "no row puts its value at " << at;
        return QByteArray();
    };
    struct Case {
        const char* name;
        test::Value value;
        qint64 at;
        bool refused;
    };
    const QByteArray wide = QByteArray(240, ' ') + " -12.5e+3 ";
    const Case cases[] = {
        {"on the leaf", test::text(" 12 "), 40, true},
        {"over the leaf and its overflow page", test::text(" -12.5e+3 "), kLeafEnd - 4, true},
        {"over two overflow pages", test::text(" -12.5e+3 "), kFirstOverflowEnd - 4, true},
        {"spaces on the leaf, the number on the overflow page", test::text(wide), 20, true},
        {"a letter on the overflow page", test::text("12.5x"), kLeafEnd - 3, false},
        {"an exponent without digits on the second overflow page", test::text("12.5e"),
         kFirstOverflowEnd - 4, false},
        {"a letter on the leaf, digits after it", test::text("x12345678"), kLeafEnd - 2, false},
        {"a number, as the engine stores it", test::whole(12, 1), kLeafEnd - 1, false},
        {"a real over the leaf and its overflow page", test::real(-12500), kLeafEnd - 4, false},
    };
    const QString path = QStringLiteral("typed.mdb");
    const QList<SchemaRow> schema = {schemaRow("table", "school", "school", 2)};
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = leafHolding(2, kUsable, 1, row(c.value, c.at, kRow));
        ASSERT_EQ(made.size(), 3u);
        const QString problem =
            c.refused ? damageSaid(path, QStringLiteral("a row of the table \"school\" on its "
                                                        "page 2 holds a text in the column "
                                                        "\"inschool\" that the database engine "
                                                        "would keep as a number"))
                      : QString();
        expectBothWays(made, kPageSize, schema, path, workers, problem);
    }

    // A number in a text column (the name): refused, its bytes anywhere.
    for (const qint64 at : {qint64(20), kLeafEnd - 4, kFirstOverflowEnd - 4}) {
        SCOPED_TRACE(at);
        test::Record made;
        for (qint64 header = 2; header < 16 && made.payload.size() != kRow; ++header)
            made = test::record({test::null(), test::text(QByteArray(at - header, 'a')),
                                 test::real(5.5), test::text(QByteArray(kRow - at - 8, 'b'))});
        ASSERT_EQ(made.fields[2].offset, at);
        MemoryPages pages(4, kPageSize);
        for (const auto& [number, bytes] : leafHolding(2, kUsable, 1, made.payload))
            pages.put(number, bytes);
        PageAccount account(pages.layout, schema, path, PageAccount::Limits::Checked);
        EXPECT_FALSE(account.finish(pages));
        EXPECT_EQ(account.problem().message(),
                  damageSaid(path, QStringLiteral("a row of the table \"school\" on its page 2 "
                                                  "holds a number in the text column \"fname\"")));
    }
}
