// The layout of one B-tree page, judged on its bytes: cells, free blocks and
// fragments account for the cell area exactly once, rows in key order.
#include "storage/PageLayout.h"

#include "CraftedPages.h"
#include "TempProgramFolder.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "storage/BTreePage.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace qm;

namespace {

// Usable bytes of each page laid out by hand. Buffers get 48 bytes more, so a cell or free block
// that runs past the usable end still lies inside the buffer and is judged there.
constexpr int kUsable = 512;
// A page other than 1, so no 100-byte file header precedes its page header, and every expected
// message names page 2.
constexpr std::uint32_t kPage = 2;

// A cell of a page laid out by hand: a table leaf's takes its payload and
// two bytes (its size and the key), an interior page's five (a child and a
// one-byte key).
struct Cell {
    // With the default payload of 10 a leaf cell takes 12 bytes, so cells at 500, 488 and 476 sit
    // back to back and the first ends at 512, the usable end.
    Cell(int at, int key, int bytes = 10) : offset(at), rowid(key), payload(bytes) {}
    int offset;
    int rowid;   // under 128
    int payload; // a leaf's, under 128
};

// A page laid out by hand.
struct Layout {
    // laidOut treats only 0x0d as a leaf. Any other kind gets the interior layout, with a
    // rightmost child and a 12-byte header.
    unsigned char kind = 0x0d;
    std::uint32_t page = kPage;
    std::vector<Cell> cells;
    std::vector<std::pair<int, int>> freeBlocks; // offset, size, in chain order
    int contentStart = 0;
    // Written as one byte into the header's fragment count, whatever the bytes really hold, so a
    // case can state a wrong count.
    int fragments = 0;
};

// Builds a zeroed page of kUsable + 48 bytes from a Layout. It writes the header, cell pointers,
// cells and free block chain exactly as given, with no check, so layouts the checker must refuse
// are built as easily as sound ones.
std::vector<unsigned char> laidOut(const Layout& layout) {
    std::vector<unsigned char> bytes(kUsable + 48, 0);
    unsigned char* data = bytes.data();
    // Page 1 starts with the 100-byte file header, so its page header and pointers move 100 bytes
    // on.
    const int header = layout.page == 1 ? 100 : 0;
    const bool leaf = layout.kind == 0x0d;
    data[header] = layout.kind;
    // The header's first free block is the first in chain order, or 0 when there is none.
    qToBigEndian<quint16>(quint16(layout.freeBlocks.empty() ? 0 : layout.freeBlocks[0].first),
                          data + header + 1);
    qToBigEndian<quint16>(quint16(layout.cells.size()), data + header + 3);
    qToBigEndian<quint16>(quint16(layout.contentStart), data + header + 5);
    data[header + 7] = static_cast<unsigned char>(layout.fragments);
    // Interior pages carry a rightmost child at header + 8; laidOut always names page 3 there.
    if (!leaf)
        qToBigEndian<quint32>(3, data + header + 8);
    // Cell pointers follow the 8-byte leaf header or the 12-byte interior header, two bytes per
    // cell in the order of the vector.
    const int pointers = header + (leaf ? 8 : 12);
    for (size_t i = 0; i < layout.cells.size(); ++i) {
        const auto [offset, rowid, payload] = layout.cells[i];
        qToBigEndian<quint16>(quint16(offset), data + pointers + 2 * int(i));
        if (leaf) {
            // The payload's size, then the key and the payload.
            data[offset] = static_cast<unsigned char>(payload);
            data[offset + 1] = static_cast<unsigned char>(rowid);
            for (int b = 2; b < 2 + payload; ++b)
                data[offset + b] = 0x11;
        } else {
            // An interior cell is a four-byte child and a one-byte key, five bytes in all, so
            // cells at 507, 502 and 497 end at 512. The child is 4 + i, so every child differs
            // from the rightmost 3.
            qToBigEndian<quint32>(4 + quint32(i), data + offset);
            data[offset + 4] = static_cast<unsigned char>(rowid);
        }
    }
    // Free blocks are written after the cells, so a block placed over a cell overwrites that
    // cell's bytes. Each block holds the next block's offset, 0 for the last, then its own size.
    for (size_t i = 0; i < layout.freeBlocks.size(); ++i) {
        const auto [offset, size] = layout.freeBlocks[i];
        const int next = i + 1 < layout.freeBlocks.size() ? layout.freeBlocks[i + 1].first : 0;
        qToBigEndian<quint16>(quint16(next), data + offset);
        qToBigEndian<quint16>(quint16(size), data + offset + 2);
    }
    return bytes;
}

// Empty when PageLayoutProblem accepts the page, otherwise its message.
std::string problemOf(const Layout& layout) {
    const std::vector<unsigned char> bytes = laidOut(layout);
    return PageLayoutProblem(bytes.data(), layout.page, kUsable).toStdString();
}

// Three cells packed at the end of the page.
Layout packed() {
    // Cells 476–487, 488–499 and 500–511 fill the area from content start 476 to the end, with no
    // free block or fragment.
    return {0x0d, kPage, {{500, 1}, {488, 2}, {476, 3}}, {}, 476, 0};
}

} // namespace

TEST(PageLayout, PagesAsTheEngineLaysThemOutAreTaken) {
    struct Case {
        const char* name;
        Layout layout;
    };
    // Each layout accounts for every byte from its content start to 512. With cells 466–477,
    // 480–491 and 500–511 and a block at 492–499, bytes 478–479 are the two fragment bytes. The
    // 129-byte cell at 300, with cells at 440 and 480, leaves 11 + 28 + 20 = 59. Between blocks
    // 464–471 and 476–499, bytes 472–475 are the four fragments. Keys repeat only on the interior
    // page; a leaf with one key twice is refused below.
    const Case cases[] = {
        {"three cells packed at the end", packed()},
        {"three cells packed upwards in the order of their keys",
         {0x0d, kPage, {{476, 1}, {488, 2}, {500, 3}}, {}, 476, 0}},
        {"cells in another order than their keys",
         {0x0d, kPage, {{476, 1}, {500, 2}, {488, 3}}, {}, 476, 0}},
        {"a free block of eight bytes and two fragment bytes",
         {0x0d, kPage, {{500, 1}, {480, 2}, {466, 3}}, {{492, 8}}, 466, 2}},
        {"two free blocks four bytes apart",
         {0x0d, kPage, {{500, 1}, {452, 2}}, {{464, 8}, {476, 24}}, 452, 4}},
        {"free space between the pointers and the cells", {0x0d, kPage, {{500, 1}}, {}, 500, 0}},
        {"no cell at all", {0x0d, kPage, {}, {}, kUsable, 0}},
        {"two cells meeting where a run of 64 bytes begins",
         {0x0d, kPage, {{448, 1}, {436, 2}}, {}, 436, 52}},
        {"page 1 below its header", {0x0d, 1, {{500, 1}, {488, 2}}, {}, 488, 0}},
        {"an interior page", {0x05, kPage, {{507, 10}, {502, 20}, {497, 30}}, {}, 497, 0}},
        {"an interior page's keys repeated", {0x05, kPage, {{507, 10}, {502, 10}}, {}, 502, 0}},
        {"a long cell over whole runs of 64 bytes, the cells in no order",
         {0x0d, kPage, {{440, 1}, {480, 2}, {300, 3, 127}}, {}, 300, 59}},
    };
    // The empty string means the layout was taken; SCOPED_TRACE names any case that was not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemOf(c.layout), "");
    }
}

TEST(PageLayout, EachFaultOfTheLayoutIsNamed) {
    // The messages name page 2 because every case uses kPage.
    const QString outside = QStringLiteral("a cell of its page 2 lies outside the page's cells");
    const QString freeOutside =
        QStringLiteral("a free block of its page 2 lies outside the page's cells");
    const QString twice = QStringLiteral("bytes of its page 2 are used twice");
    const QString disorder = QStringLiteral("the free blocks of its page 2 are not in order");
    const QString keys =
        QStringLiteral("the rows of its page 2 are not in the order of their keys");
    const QString notLaidOut =
        QStringLiteral("its page 2 is not laid out as the database engine lays it out");
    struct Case {
        const char* name;
        Layout layout;
        QString problem;
    };
    // Two cells sharing the first byte of a run span 437–448 and 448–459, meeting on byte 448,
    // which is 7 × 64. With too few fragments, byte 499 lies unused between cells 487–498 and
    // 500–511. A content start of 400 leaves 400–499, the 100 bytes the message counts. Free
    // blocks four bytes apart are taken above, but three bytes apart or touching are refused as
    // out of order.
    const Case cases[] = {
        {"a cell before the cell area the header names",
         {0x0d, kPage, {{500, 1}, {488, 2}, {470, 3}}, {}, 476, 0},
         outside},
        {"a cell running past the usable bytes", {0x0d, kPage, {{505, 1}}, {}, 505, 0}, notLaidOut},
        {"a cell area beginning among the cell pointers",
         {0x0d, kPage, {{500, 1}}, {}, 9, 0},
         notLaidOut},
        {"a cell area beginning past the usable bytes",
         {0x0d, kPage, {}, {}, kUsable + 1, 0},
         notLaidOut},
        {"two cells sharing bytes", {0x0d, kPage, {{494, 1}, {500, 2}}, {}, 494, 0}, twice},
        {"one cell twice", {0x0d, kPage, {{500, 1}, {500, 2}}, {}, 500, 0}, twice},
        {"two cells sharing the first byte of a run of 64 bytes",
         {0x0d, kPage, {{448, 1}, {437, 2}}, {}, 437, 0},
         twice},
        {"a free block over a cell",
         {0x0d, kPage, {{500, 1}, {488, 2}}, {{496, 8}}, 488, 0},
         twice},
        {"a cell inside a long one, the cells in no order",
         {0x0d, kPage, {{330, 1}, {480, 2}, {300, 3, 127}}, {}, 300, 0},
         twice},
        {"a long cell over another, the cells in descending order",
         {0x0d, kPage, {{480, 1}, {330, 2}, {300, 3, 127}}, {}, 300, 0},
         twice},
        {"free blocks in descending order",
         {0x0d, kPage, {{500, 1}}, {{488, 12}, {460, 12}}, 460, 16},
         disorder},
        {"free blocks touching",
         {0x0d, kPage, {{500, 1}}, {{476, 12}, {488, 12}}, 476, 0},
         disorder},
        {"free blocks three bytes apart",
         {0x0d, kPage, {{500, 1}}, {{473, 12}, {488, 12}}, 473, 3},
         disorder},
        {"a free block past the usable bytes",
         {0x0d, kPage, {{500, 1}}, {{496, 20}}, 496, 0},
         freeOutside},
        {"a free block of three bytes", {0x0d, kPage, {{500, 1}}, {{497, 3}}, 497, 0}, freeOutside},
        {"a free block before the cell area",
         {0x0d, kPage, {{500, 1}}, {{480, 8}}, 488, 12},
         freeOutside},
        {"a fragment byte too many",
         {0x0d, kPage, {{500, 1}, {480, 2}, {466, 3}}, {{492, 8}}, 466, 3},
         QStringLiteral("its page 2 counts 3 unused bytes in its cells where there are 2")},
        {"a fragment byte too few",
         {0x0d, kPage, {{500, 1}, {487, 2}}, {}, 487, 0},
         QStringLiteral("its page 2 counts 0 unused bytes in its cells where there are 1")},
        {"bytes no cell and no free block uses",
         {0x0d, kPage, {{500, 1}}, {}, 400, 0},
         QStringLiteral("its page 2 counts 0 unused bytes in its cells where there are 100")},
        {"keys of a leaf out of order", {0x0d, kPage, {{500, 2}, {488, 1}}, {}, 488, 0}, keys},
        {"one key twice on a leaf", {0x0d, kPage, {{500, 7}, {488, 7}}, {}, 488, 0}, keys},
        {"keys of an interior page out of order",
         {0x05, kPage, {{507, 20}, {502, 10}}, {}, 502, 0},
         keys},
        {"no B-tree page", {0x07, kPage, {}, {}, kUsable, 0}, notLaidOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemOf(c.layout), c.problem.toStdString());
    }
}

// Every tree page of a school's file the engine wrote, rows deleted and
// changed in between (free blocks and fragments), passes; page 1 too.
TEST(PageLayout, EveryTreePageTheEngineWroteIsTaken) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    // The 3000 rows, with locations of 0 to 96 hex characters (i % 97), fill many pages, so the
    // table's tree gets interior pages above its leaves.
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) INSERT "
        "INTO school (vno, name, inschool, location) SELECT i, 'Pupil ' || i, i % 2, "
        "substr(hex(randomblob(60)), 1, i % 97) FROM n"));
    // Deleting every seventh row, then shortening every fifth location and lengthening every
    // eleventh name, leaves the unused bytes the final checks need on at least one page each.
    db.exec(QStringLiteral("DELETE FROM school WHERE vno % 7 = 0"));
    db.exec(
        QStringLiteral("UPDATE school SET location = substr(location, 1, 3) WHERE vno % 5 = 0"));
    db.exec(QStringLiteral("UPDATE school SET name = name || ' Khan' WHERE vno % 11 = 0"));
    std::vector<std::uint32_t> roots;
    // A root page of 0 belongs to entries without a tree, so only tree roots are kept.
    Statement rows =
        db.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE rootpage > 0"));
    while (rows.step())
        roots.push_back(std::uint32_t(rows.value(0).toLongLong()));
    // The database is closed before its file is read page by page.
    CloseDatabase();

    const QString path = ProgramFolder::database();
    QByteArray first = test::plainPage(path, 1);
    // With these 16 bytes prepended, the header's fields sit at their standard offsets: the page
    // size at 16 and the reserved byte count at 20.
    first.prepend(QByteArray("SQLite format 3", 16)); // where the salt was
    // The header's page size (1 for 65,536) less its reserve.
    const int pageSize = qFromBigEndian<quint16>(first.constData() + 16);
    const int usable = (pageSize == 1 ? 65536 : pageSize) - static_cast<unsigned char>(first[20]);
    const auto* firstData = reinterpret_cast<const unsigned char*>(first.constData());
    // The buffer's size and the usable count are printed if page 1 is refused.
    EXPECT_EQ(PageLayoutProblem(firstData, 1, usable).toStdString(), "")
        << first.size() << " " << usable;

    int judged = 0;
    int withFreeBlocks = 0;
    int withFragments = 0;
    // A depth-first walk from every root: a page is popped from the back and, if interior, its
    // children are pushed, so each page is judged once per link to it.
    std::vector<std::uint32_t> pending = roots;
    while (!pending.empty()) {
        const std::uint32_t number = pending.back();
        pending.pop_back();
        // Page 1 is taken from the prepended copy, the form that has its full header.
        const QByteArray plain = number == 1 ? first : test::plainPage(path, number);
        const auto* data = reinterpret_cast<const unsigned char*>(plain.constData());
        EXPECT_EQ(PageLayoutProblem(data, number, usable).toStdString(), "") << number;
        ++judged;
        // Page 1's header comes first.
        const int header = number == 1 ? 100 : 0;
        // These count pages whose header names a first free block or a nonzero fragment count, to
        // show that the edits above produced both.
        withFreeBlocks += qFromBigEndian<quint16>(data + header + 1) != 0;
        withFragments += data[header + 7] != 0;
        std::vector<std::uint32_t> children;
        // Leaves are refused, as the last test shows, so only interior pages add to the walk. 1 <<
        // 20 is the highest page number a child may name.
        if (InteriorPageChildren(number, data, usable, 1 << 20, children))
            pending.insert(pending.end(), children.begin(), children.end());
    }
    // More pages judged than roots means at least one tree has a page below its root.
    EXPECT_GT(judged, int(roots.size())) << "a tree of more than one level";
    EXPECT_GT(withFreeBlocks, 0);
    EXPECT_GT(withFragments, 0);
}

// An interior page as the engine lays it out: type, cell count, rightmost
// child, cell pointers, and each cell a child and a key at the page's end.
TEST(PageLayout, AnInteriorPageListsItsChildrenOnlyWhenEveryCellLiesOnThePage) {
    // The highest page number a child may name: 50 is listed, 51 refused.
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
    // Children come in cell pointer order with the rightmost last. Page 1 is refused as a child,
    // while page 1's own interior header is read past the 100-byte file header.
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
        // A zeroed buffer with 48 bytes past the usable end, so a cell at kUsable − 3 can still be
        // written.
        std::vector<unsigned char> page(kUsable + 48, 0);
        const int header = c.number == 1 ? 100 : 0;
        const int cells = c.cellCount >= 0 ? c.cellCount : int(c.cellChildren.size());
        page[size_t(header)] = c.type;
        qToBigEndian<quint16>(quint16(cells), page.data() + header + 3);
        qToBigEndian<quint32>(c.rightmost, page.data() + header + 8);
        for (size_t i = 0; i < c.cellChildren.size(); ++i) {
            // Cells sit 8 bytes apart down from the end, at 504, 496 and so on, unless firstCell
            // moves the first one. At 8 it lies inside the header; at kUsable − 3 its four-byte
            // child alone runs to byte 512.
            const int cell = c.firstCell >= 0 && i == 0 ? c.firstCell : kUsable - 8 * int(i + 1);
            qToBigEndian<quint16>(quint16(cell), page.data() + header + 12 + 2 * i);
            // A pointer into the header or pointer array is left unwritten so the header survives.
            // Examples are 8 when one cell's header and array span 0–13, or any cell once 300
            // pointers would reach 612.
            if (cell < header + 12 + 2 * cells)
                continue; // what lies there already
            qToBigEndian<quint32>(c.cellChildren[i], page.data() + cell);
            page[size_t(cell + 4)] = 0x01; // the key, a one-byte varint
        }
        std::vector<std::uint32_t> children;
        // The call must return true exactly when children are expected; a refused case's vector is
        // not compared.
        EXPECT_EQ(InteriorPageChildren(c.number, page.data(), kUsable, kPages, children),
                  !c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(children, c.expected);
        }
    }
}
