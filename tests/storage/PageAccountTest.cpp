// The account of every page of a database: each page used once, by one tree
// or the free list, every record's header agreeing with its payload.
#include "storage/PageAccount.h"

#include "CraftedPages.h"
#include "SoundDatabase.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "storage/AccountFeed.h"
#include "storage/CipherFile.h"
#include "storage/Schema.h"
#include "storage/StoredDatabase.h"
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
void feedParentsFirst(PageAccount& account, DecryptedPages& pages, WorkerPool& workers) {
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

// A database held in memory, its pages as the account takes them: page 1 an
// empty schema leaf, with no free list.
class MemoryPages : public PageSource {
public:
    static constexpr int kPageSize = 8192;

    explicit MemoryPages(qint64 count)
        : layout{count, kPageSize - FileCipher::kReserve, 1, kPageSize} {
        leaf(1);
    }
    const unsigned char* page(std::uint32_t number) override {
        const auto found = m_pages.find(number);
        return found == m_pages.end()
                   ? nullptr
                   : reinterpret_cast<const unsigned char*>(found->second.constData());
    }
    // A table's leaf without rows.
    void leaf(std::uint32_t number) { make(number, 0x0d, 0); }
    // A table's interior page whose only child is `rightmost`.
    void interior(std::uint32_t number, std::uint32_t rightmost) { make(number, 0x05, rightmost); }

    StoredFile layout;

private:
    void make(std::uint32_t number, unsigned char type, std::uint32_t rightmost) {
        QByteArray bytes(layout.usableSize, '\0');
        const int at = number == 1 ? 100 : 0;
        bytes[at] = char(type);
        qToBigEndian<quint16>(quint16(layout.usableSize), bytes.data() + at + 5);
        qToBigEndian<quint32>(rightmost, bytes.data() + at + 8);
        m_pages[number] = bytes;
    }
    std::map<std::uint32_t, QByteArray> m_pages;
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
             // The free list's last page, taken off the list, made an
             // interior page between the root and its first leaf.
             const std::uint32_t between = test::freeLeaves(file.path).back();
             dropLastFreeLeaf();
             test::rewritePage(file.path, between, [&](QByteArray& bytes) {
                 bytes.fill('\0');
                 bytes[0] = 0x05;
                 qToBigEndian<quint16>(quint16(8192 - FileCipher::kReserve), bytes.data() + 5);
                 qToBigEndian<quint32>(leaves[0], bytes.data() + 8);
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
            EXPECT_EQ(problemOf(file.path, way, workers), damageSaid(file.path, what));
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
            pages.interior(c.root, c.child);
            pages.leaf(c.child);
        } else {
            pages.leaf(c.root);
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
        // The root at page 2, each level's page the next.
        const auto last = std::uint32_t(1 + levels);
        MemoryPages pages(last);
        for (std::uint32_t page = 2; page < last; ++page)
            pages.interior(page, page + 1);
        pages.leaf(last);
        PageAccount account(pages.layout, ledgerAt(2), path, PageAccount::Limits::Checked);
        const bool taken = account.finish(pages);
        if (levels <= TableTree::kMaxDepth) {
            EXPECT_TRUE(taken) << account.problem().message().toStdString();
            EXPECT_EQ(rowsOf(account, "Ledger"), 0);
        } else {
            EXPECT_EQ(account.problem().message(),
                      damageSaid(path, QStringLiteral("its page %1 does not hold what the "
                                                      "database engine keeps there")
                                           .arg(last)));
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
