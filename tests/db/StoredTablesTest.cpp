// The walk over every table read straight from the file's pages, the pages
// its interior pages list read ahead on workers.
#include "CraftedPages.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/CipherFile.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/StoredDatabase.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

using namespace qm;

namespace {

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
constexpr int kLedgerRows = 9000;

void fillLedger() {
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
}

qint64 rowsOf(const StoredTables& tables, const QString& name) {
    for (const auto& [table, rows] : tables.rows) {
        if (table == name)
            return rows;
    }
    return -1;
}

} // namespace

TEST(StoredTables, ATreeReadAheadCountsEveryRowAndADamagedPageAnywhereIsNamed) {
    test::TempProgramFolder folder;
    fillLedger();
    const qint64 root =
        DbConnection()
            .scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                   "'Ledger'"))
            .toLongLong();
    CloseDatabase();
    const QString path = ProgramFolder::database();
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    ASSERT_TRUE(first.cipher.has_value());

    const StoredTables sound = ReadStoredTables(path, *first.cipher);
    EXPECT_TRUE(sound.problem.isEmpty());
    EXPECT_EQ(rowsOf(sound, QStringLiteral("Ledger")), kLedgerRows);
    DecryptedPages onePage(path, *first.cipher);
    const StoredTables inTurn = ReadStoredTables(onePage, onePage.layout(), path);
    EXPECT_EQ(sound.rows, inTurn.rows);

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
            ReadStoredTables(path, *first.cipher);
            ADD_FAILURE() << "a damaged page was read";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::Damaged);
            EXPECT_EQ(error.message(), DamagedPageMessage(path, page));
        }
        test::writeFile(path, whole);
    }
}
