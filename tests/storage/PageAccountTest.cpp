// The account of every page of a database: each page used once, by one tree
// or the free list, every record's header agreeing with its payload.
#include "storage/PageAccount.h"

#include "CraftedPages.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "storage/CipherFile.h"
#include "storage/Schema.h"
#include "storage/StoredDatabase.h"
#include "storage/TableTree.h"

#include <QFile>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace qm;

namespace {

constexpr int kLedgerRows = 2000;

std::uint32_t rootOf(const QString& name) {
    return std::uint32_t(
        DbConnection()
            .scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name})
            .toLongLong());
}

// A school's file with a tree of two levels (Ledger), a picture on a chain
// of overflow pages (school) and a free list (a picture removed).
struct SoundFile {
    std::uint32_t ledgerRoot = 0;
    std::uint32_t schoolRoot = 0;
    QString path;
};

SoundFile makeSoundFile() {
    Connection& db = DbConnection();
    db.exec(QStringLiteral("BEGIN"));
    Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO Ledger (TransactionNumber, Description, AccountID) VALUES (?, ?, 1)"));
    for (int i = 0; i < kLedgerRows; ++i) {
        insert.bind(1, i);
        insert.bind(2, QString(1000, QChar(u'a' + i % 26)));
        insert.step();
        insert.reset();
    }
    db.exec(QStringLiteral("COMMIT"));
    db.exec(QStringLiteral("INSERT INTO school (vno, name, inschool, picture) VALUES (1, 'Ali', "
                           "1, zeroblob(60000)); INSERT INTO school (vno, name, inschool, picture) "
                           "VALUES (2, 'Bina', 1, zeroblob(300000)); UPDATE school SET picture = "
                           "NULL WHERE vno = 2"));
    SoundFile file;
    file.ledgerRoot = rootOf(QStringLiteral("Ledger"));
    file.schoolRoot = rootOf(QStringLiteral("school"));
    file.path = ProgramFolder::database();
    CloseDatabase();
    return file;
}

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

} // namespace

// The same pages, the same rows, whether the walk reads them on workers,
// the account reads them itself, or they come in any order (as another
// engine reads them), some taken twice.
TEST(PageAccount, CountsEveryRowWhicheverWayThePagesCome) {
    test::TempProgramFolder folder;
    const SoundFile file = makeSoundFile();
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
}

// Each way a page can be used otherwise than once, or a record disagree
// with its payload, is damage, named by the page where it shows.
TEST(PageAccount, APageUsedOtherwiseThanOnceOrARecordThatDoesNotFitIsDamage) {
    test::TempProgramFolder folder;
    const SoundFile file = makeSoundFile();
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
        {"a free page no list holds",
         [&] {
             test::rewritePage(file.path, trunk, [](QByteArray& bytes) {
                 qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + 4) - 1,
                                       bytes.data() + 4);
             });
             test::rewritePage(file.path, 1, [](QByteArray& bytes) {
                 qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + 20) - 1,
                                       bytes.data() + 20);
             });
         },
         QStringLiteral("its page %1 is used by no table, no index and not by its free list")
             .arg(test::freeLeaves(file.path).back())},
        {"a header counting another number of free pages",
         [&] {
             test::rewritePage(file.path, 1, [](QByteArray& bytes) {
                 qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + 20) + 1,
                                       bytes.data() + 20);
             });
         },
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
    };
    ASSERT_LT(schemaTable(QStringLiteral("Ledger")).columns.size(), 120u);
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(file.path, sound);
        const QString what = c.what; // worked out on the sound file
        c.craft();
        try {
            AccountEveryPage(file.path, cipherOf(file.path), workers, PageAccount::Limits::Checked);
            ADD_FAILURE() << "taken";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::Damaged);
            EXPECT_EQ(error.message(),
                      QStringLiteral("The database \"%1\" is damaged: %2.").arg(file.path, what));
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
