// The walk over every page read straight from the file, in batches on
// workers, and the reader of a table's tree.
#include "CraftedPages.h"
#include "SoundDatabase.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "storage/AccountWalk.h"
#include "storage/BTreePage.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/PageAccount.h"
#include "storage/SchemaReader.h"
#include "storage/StoredFile.h"
#include "storage/TableTree.h"

#include <QFile>
#include <QtEndian>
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

qint64 rowsOf(const PageAccount& account, const QString& name) {
    for (const auto& [table, rows] : account.rows()) {
        if (table == name)
            return rows;
    }
    return -1;
}

} // namespace

TEST(StoredTables, ATreeReadAheadCountsEveryRowAndADamagedPageAnywhereIsNamed) {
    test::TempProgramFolder folder;
    const test::SoundFile file = test::MakeSoundFile(kLedgerRows);
    const qint64 root = file.ledgerRoot;
    const QString& path = file.path;
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    ASSERT_TRUE(first.cipher.has_value());

    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    const PageAccount sound =
        AccountEveryPage(path, *first.cipher, workers, PageAccount::Limits::Checked);
    EXPECT_EQ(rowsOf(sound, QStringLiteral("Ledger")), kLedgerRows);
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

// An interior page as the engine lays it out: type, cell count, rightmost
// child, cell pointers, and each cell a child and a key at the page's end.
TEST(StoredTables, AnInteriorPageListsItsChildrenOnlyWhenEveryCellLiesOnThePage) {
    constexpr int kUsable = 512;
    constexpr qint64 kPages = 50;
    struct Case {
        const char* name;
        std::uint32_t number;
        unsigned char type;
        std::vector<std::uint32_t> cellChildren;
        std::uint32_t rightmost;
        int cellCount;                       // -1: as many as cellChildren
        int firstCell;                       // -1: at the page's end
        std::vector<std::uint32_t> expected; // empty: refused
    };
    const std::vector<Case> cases = {
        {"a table's page", 7, 0x05, {3, 9}, 4, -1, -1, {3, 9, 4}},
        {"an index's page", 7, 0x02, {3}, 4, -1, -1, {3, 4}},
        {"page 1, past the file's header", 1, 0x05, {3, 9}, 4, -1, -1, {3, 9, 4}},
        {"no cell", 7, 0x05, {}, 4, -1, -1, {4}},
        {"a leaf", 7, 0x0d, {3}, 4, -1, -1, {}},
        {"more cell pointers than the page holds", 7, 0x05, {3}, 4, 300, -1, {}},
        {"a cell in the page's header", 7, 0x05, {3}, 4, -1, 8, {}},
        {"a cell past the usable bytes", 7, 0x05, {3}, 4, -1, kUsable - 3, {}},
        {"page 1 listed", 7, 0x05, {1}, 4, -1, -1, {}},
        {"a page past the last", 7, 0x05, {3}, kPages + 1, -1, -1, {}},
        {"the last page", 7, 0x05, {3}, kPages, -1, -1, {3, std::uint32_t(kPages)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> page(kUsable + 48, 0);
        const int header = c.number == 1 ? 100 : 0;
        const int cells = c.cellCount >= 0 ? c.cellCount : int(c.cellChildren.size());
        page[size_t(header)] = c.type;
        qToBigEndian<quint16>(quint16(cells), page.data() + header + 3);
        qToBigEndian<quint32>(c.rightmost, page.data() + header + 8);
        for (size_t i = 0; i < c.cellChildren.size(); ++i) {
            const int cell = c.firstCell >= 0 && i == 0 ? c.firstCell : kUsable - 8 * int(i + 1);
            qToBigEndian<quint16>(quint16(cell), page.data() + header + 12 + 2 * i);
            if (cell < header + 12 + 2 * cells)
                continue; // what lies there already
            qToBigEndian<quint32>(c.cellChildren[i], page.data() + cell);
            page[size_t(cell + 4)] = 0x01; // the key, a one-byte varint
        }
        std::vector<std::uint32_t> children;
        EXPECT_EQ(InteriorPageChildren(c.number, page.data(), kUsable, kPages, children),
                  !c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(children, c.expected);
        }
    }
}
