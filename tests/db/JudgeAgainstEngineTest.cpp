// The account of every page against the database engine's own full check:
// every file the account takes, the engine calls sound and the compaction
// copies row for row; every file the engine writes, the account takes.
#include "CraftedFiles.h"
#include "CraftedPages.h"
#include "EveryRow.h"
#include "PlainEngine.h"
#include "QtPrinting.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Compaction.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "schema/Schema.h"
#include "storage/AccountWalk.h"
#include "storage/BTreePage.h"
#include "storage/FileCipher.h"
#include "storage/FileHeader.h"
#include "storage/FirstPage.h"
#include "storage/PageAccount.h"
#include "storage/RecordFormat.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace qm;

namespace {

// The account's verdict as a start asks it: page 1 proved and as the program
// writes it, then every page.  Empty when the file is taken.
QString judged(const QString& path, WorkerPool& workers) {
    try {
        const FirstPage first = CheckFirstPage(path, DatabaseKey());
        RequireProgramHeader(first, path);
        AccountEveryPage(path, *first.cipher, workers, PageAccount::Limits::Checked);
        return {};
    } catch (const DbError& error) {
        return error.message().isEmpty() ? QStringLiteral("refused") : error.message();
    }
}

QString integrityOf(const QString& path) {
    try {
        Connection db;
        db.open(path, DatabaseKey());
        QStringList said;
        Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        while (check.step())
            said << check.value(0).toString();
        return said.join(u'|');
    } catch (const DbError& error) {
        return error.message();
    }
}

// A small school with every kind of tree the program keeps: pupils whose
// names and fees mix letter cases, whole numbers, reals, texts and nothing
// (its indexes compare across kinds), their marks, the books, a session's
// fees, a picture on overflow pages and a free list.
void makeSmallSchool(std::mt19937& random) {
    Connection& db = DbConnection();
    db.exec(QStringLiteral("BEGIN"));
    // Names the same under NOCASE up to a NUL, which the engine then holds
    // equal whatever follows.
    const QStringList names = {QStringLiteral("ali"),          QStringLiteral("Ali"),
                               QStringLiteral("BINA"),         QStringLiteral("bina khan"),
                               QStringLiteral("Chand"),        QStringLiteral("\u00c9lan"),
                               QStringLiteral("zaid"),         QString(),
                               QString::fromUtf8("ali\0y", 5), QString::fromUtf8("ALI\0x", 5),
                               QString::fromUtf8("ali\0", 4),  QString::fromUtf8("\0zaid", 5)};
    const QVariantList fees = {
        QVariant(),       1500,        QVariant(1500.0),       QVariant(1500.5),
        QVariant(-20.25), QVariant(0), QStringLiteral("free"), QVariant(qint64(1) << 40)};
    Statement pupil = db.prepare(QStringLiteral(
        "INSERT INTO school (vno, name, class, Transport_Code, inschool, admission_fee, "
        "annual_fee, tuition_fee, transport_fee) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int vno = 1; vno <= 60; ++vno) {
        pupil.bind(1, vno);
        pupil.bind(2, names[int(random() % names.size())]);
        pupil.bind(3, names[int(random() % names.size())].toUpper());
        pupil.bind(4,
                   random() % 3 == 0 ? QVariant() : QVariant(QStringLiteral("R%1").arg(vno % 4)));
        pupil.bind(5, int(random() % 2));
        for (int fee = 6; fee <= 9; ++fee)
            pupil.bind(fee, fees[int(random() % fees.size())]);
        pupil.step();
        pupil.reset();
    }
    Statement mark = db.prepare(QStringLiteral(
        "INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) VALUES (?, ?, ?, ?, ?, 100)"));
    for (int vno = 1; vno <= 60; ++vno) {
        for (const char* ecode : {"E1", "e1", "E2"}) {
            mark.bind(1, vno);
            mark.bind(2, QLatin1String(ecode));
            mark.bind(3, double(random() % 1000) / 10);
            mark.bind(4, QStringLiteral("Maths"));
            mark.bind(5, names[int(random() % names.size())]);
            mark.step();
            mark.reset();
        }
    }
    Statement book = db.prepare(QStringLiteral(
        "INSERT INTO Ledger (TransactionNumber, TransactionDate, Description, AccountID, "
        "DepositAmount) VALUES (?, ?, ?, ?, ?)"));
    Statement cash = db.prepare(QStringLiteral(
        "INSERT INTO transactions (TransactionNumber, TransactionDate, Description, AccountID, "
        "DepositAmount) VALUES (?, ?, ?, ?, ?)"));
    for (int number = 1; number <= 400; ++number) {
        for (Statement* statement : {&book, &cash}) {
            statement->bind(1, int(random() % 300));
            statement->bind(2, QStringLiteral("2024-%1-%2")
                                   .arg(1 + random() % 12, 2, 10, QLatin1Char('0'))
                                   .arg(1 + random() % 28, 2, 10, QLatin1Char('0')));
            statement->bind(3, QString(int(random() % 120), QLatin1Char('x')));
            statement->bind(4, int(random() % 9));
            statement->bind(5, double(random() % 100000) / 100);
            statement->step();
            statement->reset();
        }
    }
    db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('2030')"));
    db.exec(QStringLiteral("COMMIT"));
    SelectInto(db, QStringLiteral("2030"), QStringLiteral("SesData"));
    db.exec(QStringLiteral("INSERT INTO \"2030\" (vno, inschool, AprPaid) SELECT vno, inschool, "
                           "tuition_fee FROM school"));
    db.exec(QStringLiteral("UPDATE school SET picture = zeroblob(30000) WHERE vno = 7; UPDATE "
                           "school SET picture = zeroblob(50000) WHERE vno = 8; UPDATE school "
                           "SET picture = NULL WHERE vno = 8; DELETE FROM Ledger WHERE id % 7 = "
                           "0"));
}

// What a mutation of one page does, and where.
struct PageBytes {
    std::uint32_t page = 0;
    QByteArray plain; // as rewritePage gives it: page 1 from its byte 16
};

class Mutator {
public:
    Mutator(const QString& path, std::mt19937& random) : m_path(path), m_random(random) {
        const FirstPage first = CheckFirstPage(path, DatabaseKey());
        m_pages = std::uint32_t(QFile(path).size() / first.pageSize);
        for (const std::uint32_t leaf : test::freeLeaves(path))
            m_free.insert(leaf);
        for (std::uint32_t trunk = test::firstTrunk(path);
             trunk != 0 && m_free.insert(trunk).second;
             trunk = qFromBigEndian<quint32>(test::plainPage(path, trunk).constData()))
            ;
        // The leaves of the program's tables, each with its table.
        Connection db;
        db.open(path, DatabaseKey());
        Statement tables = db.prepare(
            QStringLiteral("SELECT name, rootpage FROM sqlite_master WHERE type = 'table'"));
        std::vector<std::pair<QString, std::uint32_t>> roots;
        while (tables.step())
            roots.emplace_back(tables.value(0).toString(), tables.value(1).toUInt());
        for (const auto& [name, root] : roots) {
            if (const TableDef* table = StoredTableDefinition(name))
                addLeaves(root, {name, table});
        }
    }

    // The refusal the last change calls for, a value its column's type rules
    // out, and what the plain engine's check says of it: empty when it made
    // none.
    const QString& ruledOut() const { return m_ruledOut; }
    const QString& engineSays() const { return m_engineSays; }

    // The page of a row or entry the last change gave a NaN, which the
    // engine never writes: 0 when it gave none.
    std::uint32_t nanPage() const { return m_nanPage; }

    // One structural change, sealed with the key as the engine would seal
    // it; what it changed, for a failure's message.
    QString mutateOnce() {
        m_nanPage = 0;
        m_ruledOut.clear();
        m_engineSays.clear();
        const int kind = int(m_random() % 16);
        switch (kind) {
        case 0:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int header) {
                // A cell pointer moved a little, or made another cell's.
                const int cell = int(m_random() % tree.cells.size());
                const int at = header + (tree.leaf() ? 8 : 12) + 2 * cell;
                const int other =
                    header + (tree.leaf() ? 8 : 12) + 2 * int(m_random() % tree.cells.size());
                if (m_random() % 2 == 0) {
                    p.plain[at] = p.plain[other];
                    p.plain[at + 1] = p.plain[other + 1];
                } else {
                    addTo16(p.plain, at, int(m_random() % 9) - 4);
                }
                return QStringLiteral("cell pointer %1").arg(cell);
            });
        case 1:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int header) {
                // Two cell pointers swapped: the keys out of order.
                const int base = header + (tree.leaf() ? 8 : 12);
                const int a = int(m_random() % tree.cells.size());
                const int b = int(m_random() % tree.cells.size());
                std::swap(p.plain[base + 2 * a], p.plain[base + 2 * b]);
                std::swap(p.plain[base + 2 * a + 1], p.plain[base + 2 * b + 1]);
                return QStringLiteral("cells %1 and %2 swapped").arg(a).arg(b);
            });
        case 2:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int header) {
                // A child made another page.
                if (tree.leaf())
                    return QString();
                const auto to = std::uint32_t(2 + m_random() % (m_pages - 1));
                const int at = m_random() % 3 == 0
                                   ? header + 8
                                   : cellStart(p, tree, header, m_random() % tree.cells.size());
                qToBigEndian<quint32>(to, p.plain.data() + at);
                return QStringLiteral("a child made page %1").arg(to);
            });
        case 3:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int header) {
                // A byte of a cell's head: its child, its payload's size, its
                // key or row id.
                const int at = cellStart(p, tree, header, m_random() % tree.cells.size()) +
                               int(m_random() % (tree.leaf() ? 3 : 6));
                p.plain[at] = char(m_random() % 256);
                return QStringLiteral("cell head byte at %1").arg(at);
            });
        case 4:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int) {
                // A serial type of a record's header.
                const BTreeCell& cell = tree.cells[m_random() % tree.cells.size()];
                if (!cell.local || cell.localSize < 2)
                    return QString();
                const qsizetype at =
                    offsetOf(p, cell.local) + 1 +
                    qsizetype(m_random() % std::min<qint64>(6, cell.localSize - 1));
                p.plain[at] = char(m_random() % 40);
                return QStringLiteral("serial type byte at %1").arg(at);
            });
        case 5:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int) {
                // A byte of an index's entry, or of a row.
                const BTreeCell& cell = tree.cells[m_random() % tree.cells.size()];
                if (!cell.local || cell.localSize == 0)
                    return QString();
                const qsizetype at =
                    offsetOf(p, cell.local) + qsizetype(m_random() % cell.localSize);
                p.plain[at] = char(p.plain[at] ^ (1 << (m_random() % 8)));
                return QStringLiteral("%1 byte at %2").arg(tree.index() ? "entry" : "row").arg(at);
            });
        case 6:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int header) {
                // A count of the page header: cells, fragments, the cell area,
                // the first free block.
                const int at = header + 1 + int(m_random() % 7);
                p.plain[at] = char(p.plain[at] + char(int(m_random() % 5) - 2));
                Q_UNUSED(tree);
                return QStringLiteral("page header byte %1").arg(at - header);
            });
        case 7: {
            // The free list: a trunk's link, count or leaf, or the header's.
            PageBytes p = read(1);
            const int at = 32 - 16 + int(m_random() % 8);
            p.plain[at] = char(p.plain[at] + char(int(m_random() % 3) - 1));
            write(p);
            return QStringLiteral("free list in the header, byte %1").arg(at + 16);
        }
        case 8: {
            // A byte of the header (never 16 to 23, which the first page's
            // proof refuses on its own).
            PageBytes p = read(1);
            const int byte = 24 + int(m_random() % 76);
            p.plain[byte - 16] = char(m_random() % 256);
            write(p);
            return QStringLiteral("header byte %1").arg(byte);
        }
        case 9:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int) {
                // One cell's bytes over another's of the same size.
                const BTreeCell& a = tree.cells[m_random() % tree.cells.size()];
                const BTreeCell& b = tree.cells[m_random() % tree.cells.size()];
                if (a.localSize != b.localSize || !a.local || !b.local)
                    return QString();
                const qsizetype from = offsetOf(p, a.local);
                const qsizetype to = offsetOf(p, b.local);
                p.plain.replace(to, a.localSize, p.plain.mid(from, a.localSize));
                return QStringLiteral("a cell copied over another");
            });
        case 11:
            return onTreePage([&](PageBytes& p, const BTreePage&, int) {
                // A real of a row or an entry, on a page in use, made a NaN.
                const auto fields = wholeFields(RecordField::Kind::Real);
                if (fields.empty() || m_free.contains(p.page))
                    return QString();
                const auto& [cell, field] = fields[m_random() % fields.size()];
                const qsizetype at = offsetOf(p, cell->local) + field.offset;
                qToBigEndian<quint64>(0x7ff8000000000000 | (m_random() % 2 ? 0 : 1ull << 63),
                                      p.plain.data() + at);
                m_nanPage = p.page;
                return QStringLiteral("a real at %1 made a NaN").arg(at);
            });
        case 12:
            return onTreePage([&](PageBytes& p, const BTreePage&, int) {
                // A byte of a text of a row or an entry made a NUL.
                const auto fields = wholeFields(RecordField::Kind::Text);
                if (fields.empty())
                    return QString();
                const auto& [cell, field] = fields[m_random() % fields.size()];
                const qsizetype at = offsetOf(p, cell->local) + field.offset +
                                     qsizetype(m_random() % std::uint64_t(field.size));
                p.plain[at] = '\0';
                return QStringLiteral("a text's byte at %1 made a NUL").arg(at);
            });
        case 13:
            return onTreePage([&](PageBytes& p, const BTreePage& tree, int header) {
                // Two entries of an index holding texts with a NUL swapped.
                if (!tree.index())
                    return QString();
                std::vector<int> holding;
                for (const auto& [cell, field] : wholeFields(RecordField::Kind::Text)) {
                    const auto* bytes = cell->local + field.offset;
                    const int i = int(cell - tree.cells.data());
                    if (std::find(bytes, bytes + field.size, 0) != bytes + field.size &&
                        (holding.empty() || holding.back() != i))
                        holding.push_back(i);
                }
                if (holding.size() < 2)
                    return QString();
                const size_t first = m_random() % (holding.size() - 1);
                const int base = header + (tree.leaf() ? 8 : 12);
                const int a = holding[first];
                const int b = holding[first + 1];
                std::swap(p.plain[base + 2 * a], p.plain[base + 2 * b]);
                std::swap(p.plain[base + 2 * a + 1], p.plain[base + 2 * b + 1]);
                return QStringLiteral("entries %1 and %2, holding NULs, swapped").arg(a).arg(b);
            });
        case 14:
            return onTreePage([&](PageBytes& p, const BTreePage&, int) {
                // A short text of a row in a text column made a whole
                // number of its width: its serial type alone changed.
                const auto fields = typedFields(p.page, RecordField::Kind::Text, [](ColumnType t) {
                    return affinityOf(t) == ColumnAffinity::Text;
                });
                static const std::map<qint64, char> widths = {{1, 1}, {2, 2}, {3, 3},
                                                              {4, 4}, {6, 5}, {8, 6}};
                std::vector<size_t> fitting;
                for (size_t i = 0; i < fields.size(); ++i) {
                    if (widths.count(fields[i].field.size) != 0)
                        fitting.push_back(i);
                }
                if (fitting.empty())
                    return QString();
                const TypedField& typed = fields[fitting[m_random() % fitting.size()]];
                const qsizetype at = offsetOf(p, typed.cell->local) + typed.serialAt;
                p.plain[at] = widths.at(typed.field.size);
                ruled(test::NumberInTextSaid, "NUMERIC", p.page, typed);
                return QStringLiteral("a text of %1 made a number at %2").arg(typed.column).arg(at);
            });
        case 15:
            return onTreePage([&](PageBytes& p, const BTreePage&, int) {
                // A text of a row in a column of numbers made one that reads
                // as a number: digits, a space before, a point among them.
                const auto fields = typedFields(p.page, RecordField::Kind::Text, [](ColumnType t) {
                    return t != ColumnType::AutoNumber && affinityOf(t) != ColumnAffinity::Text &&
                           affinityOf(t) != ColumnAffinity::Blob;
                });
                if (fields.empty())
                    return QString();
                const TypedField& typed = fields[m_random() % fields.size()];
                const qint64 size = typed.field.size;
                QByteArray number(size, '0');
                for (char& digit : number)
                    digit = char('0' + m_random() % 10);
                if (size > 1 && m_random() % 2 == 0)
                    number[0] = ' ';
                if (size > 2 && m_random() % 3 == 0)
                    number[size / 2] = '.';
                const qsizetype at = offsetOf(p, typed.cell->local) + typed.field.offset;
                p.plain.replace(at, size, number);
                ruled(test::NumericTextSaid, "TEXT", p.page, typed);
                return QStringLiteral("a text of %1 made '%2'")
                    .arg(typed.column, QString::fromLatin1(number));
            });
        default: {
            // Any byte of any page.
            const auto page = std::uint32_t(1 + m_random() % m_pages);
            PageBytes p = read(page);
            const auto at = qsizetype(m_random() % std::uint64_t(p.plain.size()));
            p.plain[at] = char(m_random() % 256);
            write(p);
            return QStringLiteral("page %1 byte %2").arg(page).arg(at);
        }
        }
    }

private:
    PageBytes read(std::uint32_t page) const { return {page, test::plainPage(m_path, page)}; }
    void write(const PageBytes& p) const {
        test::rewritePage(m_path, p.page, [&](QByteArray& plain) { plain = p.plain; });
    }
    static qsizetype offsetOf(const PageBytes& p, const unsigned char* at) {
        return at - reinterpret_cast<const unsigned char*>(p.plain.constData());
    }
    // Where cell `i` begins on the page.
    static int cellStart(const PageBytes& p, const BTreePage& tree, int header, size_t i) {
        return qFromBigEndian<quint16>(p.plain.constData() + header + (tree.leaf() ? 8 : 12) +
                                       2 * int(i));
    }
    static void addTo16(QByteArray& plain, int at, int delta) {
        qToBigEndian<quint16>(quint16(qFromBigEndian<quint16>(plain.constData() + at) + delta),
                              plain.data() + at);
    }

    // The fields of `kind` of the current page's cells that lie whole on it,
    // each with its cell.
    std::vector<std::pair<const BTreeCell*, RecordField>>
    wholeFields(RecordField::Kind kind) const {
        std::vector<std::pair<const BTreeCell*, RecordField>> found;
        std::vector<RecordField> fields;
        for (const BTreeCell& cell : m_tree->cells) {
            if (!cell.local || !ReadRecordHeader(cell.local, cell.local + cell.localSize,
                                                 cell.payloadSize, fields))
                continue;
            for (const RecordField& field : fields) {
                if (field.kind == kind && field.size > 0 &&
                    field.offset + field.size <= cell.localSize)
                    found.emplace_back(&cell, field);
            }
        }
        return found;
    }

    struct Table {
        QString name;
        const TableDef* definition = nullptr;
    };
    // A field of a row lying whole on the current page, with its column and
    // where its serial type lies in the record.
    struct TypedField {
        const BTreeCell* cell = nullptr;
        RecordField field;
        QString column;
        qint64 serialAt = 0;
    };

    void addLeaves(std::uint32_t page, const Table& table) {
        QByteArray plain;
        const BTreePage tree = test::treePage(m_path, page, plain);
        if (tree.leaf()) {
            m_leaves[page] = table;
            return;
        }
        for (const BTreeCell& cell : tree.cells)
            addLeaves(cell.child, table);
        addLeaves(tree.rightmost, table);
    }

    // The fields of `kind` in columns whose type `wanted` takes, on the
    // current page when it is a leaf of a table of the program.
    template <typename Wanted>
    std::vector<TypedField> typedFields(std::uint32_t page, RecordField::Kind kind,
                                        const Wanted& wanted) const {
        std::vector<TypedField> found;
        const auto table = m_leaves.find(page);
        if (table == m_leaves.end() || !m_tree->leaf())
            return found;
        const std::vector<ColumnDef>& columns = table->second.definition->columns;
        std::vector<RecordField> fields;
        for (const BTreeCell& cell : m_tree->cells) {
            if (!cell.local || !ReadRecordHeader(cell.local, cell.local + cell.localSize,
                                                 cell.payloadSize, fields))
                continue;
            quint64 value = 0;
            qint64 at = ReadVarint(cell.local, cell.local + cell.localSize, value);
            for (size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
                const qint64 serialAt = at;
                at += ReadVarint(cell.local + at, cell.local + cell.localSize, value);
                const RecordField& field = fields[i];
                if (field.kind == kind && field.size > 0 &&
                    field.offset + field.size <= cell.localSize && wanted(columns[i].type))
                    found.push_back({&cell, field, QLatin1String(columns[i].name), serialAt});
            }
        }
        return found;
    }

    template <typename Said>
    void ruled(const Said& said, const char* engineKind, std::uint32_t page,
               const TypedField& typed) {
        const Table& table = m_leaves.at(page);
        const QByteArray name = table.name.toUtf8();
        const QByteArray column = typed.column.toLatin1();
        m_ruledOut = said(m_path, name.constData(), page, column.constData());
        m_engineSays = QStringLiteral("%1 value in %2.%3")
                           .arg(QLatin1String(engineKind), table.name, typed.column);
    }

    // A change to a random B-tree page that holds cells; page 1 as the
    // engine reads it (its header begins 16 bytes before the plain bytes).
    QString onTreePage(const std::function<QString(PageBytes&, const BTreePage&, int)>& change) {
        for (int tries = 0; tries < 50; ++tries) {
            const auto page = std::uint32_t(1 + m_random() % m_pages);
            PageBytes shaped = read(page);
            // Page 1's bytes as the account reads them begin with 16 bytes
            // of the header that rewritePage does not give.
            if (page == 1)
                shaped.plain.prepend(QByteArray(16, '\0'));
            // Its own bytes, which the cells point into while they change.
            const auto* bytes = reinterpret_cast<const unsigned char*>(shaped.plain.data());
            BTreePage tree;
            if (!ReadBTreePage(page, bytes, int(shaped.plain.size()), tree) || tree.cells.empty())
                continue;
            m_tree = &tree;
            const QString what = change(shaped, tree, page == 1 ? 100 : 0);
            m_tree = nullptr;
            if (what.isEmpty())
                continue;
            if (page == 1)
                shaped.plain = shaped.plain.mid(16);
            write(shaped);
            return QStringLiteral("page %1: %2").arg(page).arg(what);
        }
        return QStringLiteral("nothing");
    }

    QString m_path;
    std::mt19937& m_random;
    std::uint32_t m_pages = 0;
    std::set<std::uint32_t> m_free;    // the free list's pages, which no tree reads
    const BTreePage* m_tree = nullptr; // the page onTreePage changes
    std::uint32_t m_nanPage = 0;
    std::map<std::uint32_t, Table> m_leaves; // the program's tables' leaves
    QString m_ruledOut;
    QString m_engineSays;
};

} // namespace

// A few hundred files, each the small school with one change to its
// structure: whatever the account takes, the engine's full check calls sound
// (the encrypted engine's and the plain engine's, which knows the columns'
// types) and the compaction copies with every row the same.
TEST(JudgeAgainstEngine, EveryFileTheAccountTakesTheEngineCallsSoundAndCompactsWhole) {
    for (const int pageSize : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        SCOPED_TRACE(pageSize);
        test::TempProgramFolder folder;
        std::mt19937 random(20261216u + unsigned(pageSize));
        makeSmallSchool(random);
        CloseDatabase();
        const QString path = ProgramFolder::database();
        if (pageSize != Connection::kPageSize)
            test::rewriteWithPageSize(path, pageSize);
        const QByteArray sound = test::readFile(path);
        WorkerPool workers(3, &FileCipher::releaseThreadContexts);
        ASSERT_EQ(judged(path, workers), QString());
        const QString copy = folder.file(QStringLiteral("copy.mdb"));
        int taken = 0;
        constexpr int kMutations = 200;
        for (int i = 0; i < kMutations; ++i) {
            test::writeFile(path, sound);
            Mutator mutator(path, random);
            const QString what = mutator.mutateOnce();
            SCOPED_TRACE(what.toStdString());
            const QString verdict = judged(path, workers);
            // A NaN is refused wherever it lies, named by its page.
            if (mutator.nanPage() != 0) {
                EXPECT_TRUE(
                    verdict.startsWith(test::NeverWrittenNumberSaid(path, mutator.nanPage())))
                    << verdict.toStdString();
            }
            // As is a value its column's type rules out, named by its row's
            // table, page and column, as the plain engine's check names it.
            if (!mutator.ruledOut().isEmpty()) {
                EXPECT_EQ(verdict, mutator.ruledOut() + u'.');
                EXPECT_TRUE(test::PlainIntegrityOf(path).contains(mutator.engineSays()));
            }
            if (!verdict.isEmpty())
                continue;
            ++taken;
            EXPECT_EQ(integrityOf(path), QStringLiteral("ok"));
            EXPECT_EQ(test::PlainIntegrityOf(path), QStringLiteral("ok"));
            const QStringList rows = test::EveryRow(path);
            // Every fourth by the encrypted engine's export.
            const bool before = SetFastCompaction(i % 4 != 0);
            try {
                CompactDatabase(path, copy, DatabaseKey());
                EXPECT_EQ(test::EveryRow(copy), rows);
            } catch (const DbError& error) {
                ADD_FAILURE() << "the compaction refused a file the account took: "
                              << error.message().toStdString();
            }
            SetFastCompaction(before);
            QFile::remove(copy);
        }
        std::printf("%d bytes a page: %d of %d changed files taken\n", pageSize, taken, kMutations);
    }
}

// An account's number made a NaN, the same bytes in its row and in its
// index's entry: the engine reads it as nothing, so it finds the account as
// nothing without the index and not through it, and its own check calls the
// file damaged.  The account refuses it, named by the row's page.
TEST(JudgeAgainstEngine, ANaNTheEngineFindsOtherwiseThroughItsIndexIsRefused) {
    test::TempProgramFolder folder;
    CloseDatabase();
    const QString path = ProgramFolder::database();
    const std::uint32_t page = test::PutNaNInAnAccount(path);
    ASSERT_NE(page, 0u);
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    EXPECT_EQ(judged(path, workers), test::NeverWrittenNumberSaid(path, page) + u'.');
    EXPECT_NE(integrityOf(path), QStringLiteral("ok"));
    Connection db;
    db.open(path, DatabaseKey());
    for (const auto& [how, found] :
         {std::pair{"INDEXED BY idx_Accounts_AccountNumber", 0}, std::pair{"NOT INDEXED", 1}}) {
        SCOPED_TRACE(how);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM Accounts %1 WHERE AccountNumber "
                                           "IS NULL AND AccountName = 'Sundries'")
                                .arg(QLatin1String(how)))
                      .toInt(),
                  found);
    }
}

// Whatever the engine itself writes (rows added, changed and deleted, texts
// that spill and shrink, a table emptied, the whole file vacuumed) the
// account takes, on its own pages and through a compaction.
// On 1 KB pages an index's long keys spill over overflow pages, on its
// leaves and its interior pages alike.
TEST(JudgeAgainstEngine, EveryFileTheEngineWritesIsTaken) {
    for (const int pageSize : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        SCOPED_TRACE(pageSize);
        test::TempProgramFolder folder;
        std::mt19937 random(1216u);
        makeSmallSchool(random);
        const QString path = ProgramFolder::database();
        if (pageSize != Connection::kPageSize) {
            CloseDatabase();
            test::rewriteWithPageSize(path, pageSize);
            OpenDatabase();
        }
        WorkerPool workers(3, &FileCipher::releaseThreadContexts);
        const QStringList work = {
            QStringLiteral("DELETE FROM school WHERE vno % 3 = 0"),
            QStringLiteral(
                "UPDATE school SET name = upper(name), class = lower(class) WHERE vno % 2 "
                "= 0"),
            QStringLiteral("UPDATE school SET tuition_fee = tuition_fee * 2.5, transport_fee = "
                           "NULL WHERE vno % 5 = 1"),
            QStringLiteral("INSERT INTO school (vno, name, class, picture) SELECT vno + 1000, name "
                           "|| ' junior', class, zeroblob(9000) FROM school"),
            QStringLiteral("UPDATE marks SET Level = replace(hex(zeroblob(900)), '0', 'L') WHERE "
                           "vno % 4 = 0"),
            QStringLiteral("DELETE FROM marks WHERE ecode = 'e1'"),
            QStringLiteral("DELETE FROM Ledger WHERE AccountID IN (1, 2, 3)"),
            QStringLiteral(
                "UPDATE transactions SET TransactionDate = '2025-01-01' WHERE id % 2 = 0"),
            QStringLiteral("UPDATE school SET picture = NULL"),
            QStringLiteral("DELETE FROM \"2030\""),
            QStringLiteral("VACUUM"),
            QStringLiteral("INSERT INTO Ledger (TransactionNumber, AccountID) SELECT "
                           "TransactionNumber + 1, AccountID FROM transactions"),
            QStringLiteral("DELETE FROM school WHERE vno > 1000 AND vno % 2 = 1"),
            QStringLiteral("DELETE FROM transactions"),
            // Numbers for texts and texts for numbers, each stored as its
            // column's affinity has it.
            QStringLiteral("INSERT INTO school (vno, name, class, birth_date, inschool, "
                           "admission_fee, annual_fee) VALUES (2001, 12, 5.5, ' 12 ', '1e999', "
                           "'0x1A', '9223372036854775808'), (2002, -0.0, 1e308, '1.e5', ' +7 ', "
                           "'Inf', CAST(X'3500' AS TEXT))"),
            QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                           "VALUES (' 42 ', 7.5, '1'), ('5.5e0', X'00', ' 2 '), ('NaN', '', '')"),
        };
        for (const QString& sql : work) {
            SCOPED_TRACE(sql.toStdString());
            DbConnection().exec(sql);
            CloseDatabase();
            EXPECT_EQ(judged(path, workers), QString());
            EXPECT_EQ(integrityOf(path), QStringLiteral("ok"));
            EXPECT_EQ(test::PlainIntegrityOf(path), QStringLiteral("ok"));
            const QString copy = folder.file(QStringLiteral("copy.mdb"));
            CompactDatabase(path, copy, DatabaseKey());
            EXPECT_EQ(judged(copy, workers), QString());
            QFile::remove(copy);
            OpenDatabase();
        }
    }
}

// A value its column's type rules out, the same in its row and in its index
// entry: a real in the text column school.class, the text '5.5' in the
// number column Accounts.AccountNumber.  The plain engine's full check calls
// the file damaged, and finds the row through the index otherwise than
// without it; the account refuses it, naming the row's table, page and
// column, and neither way of the compaction copies it.
TEST(JudgeAgainstEngine, AValueItsColumnsTypeRulesOutIsRefusedAndNeverCopied) {
    struct Case {
        const char* name;
        std::function<QString(const QString&)> craft; // the refusal
        QString engineSays;
        QString lookup; // the row as found through `index` and without it
        const char* index;
    };
    const Case cases[] = {
        {"a real in school.class",
         [](const QString& path) {
             return test::NumberInTextSaid(path, "school", test::PutRealInAClass(path), "class");
         },
         QStringLiteral("NUMERIC value in school.class"),
         QStringLiteral("SELECT count(*) FROM school %1 WHERE class = '5.5';"), "idx_school_class"},
        {"the text '5.5' in Accounts.AccountNumber",
         [](const QString& path) {
             return test::NumericTextSaid(path, "Accounts", test::PutNumericTextInAnAccount(path),
                                          "AccountNumber");
         },
         QStringLiteral("TEXT value in Accounts.AccountNumber"),
         QStringLiteral("SELECT count(*) FROM Accounts %1 WHERE AccountNumber = 5.5;"),
         "idx_Accounts_AccountNumber"},
    };
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder;
        CloseDatabase();
        const QString path = ProgramFolder::database();
        const QString refusal = c.craft(path) + u'.';
        EXPECT_EQ(judged(path, workers), refusal);
        EXPECT_EQ(test::PlainIntegrityOf(path), c.engineSays);
        EXPECT_EQ(
            test::PlainEngineOn(
                path, c.lookup.arg(QStringLiteral("INDEXED BY %1").arg(QLatin1String(c.index))) +
                          c.lookup.arg(QStringLiteral("NOT INDEXED"))),
            (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        const QByteArray crafted = test::readFile(path);
        const QString copy = folder.file(QStringLiteral("copy.mdb"));
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "through the second engine" : "by the encrypted engine's export");
            const bool before = SetFastCompaction(fast);
            try {
                CompactDatabase(path, copy, DatabaseKey());
                ADD_FAILURE() << "the compaction copied it";
            } catch (const DbError& error) {
                EXPECT_EQ(error.code(), DbError::Damaged);
                EXPECT_TRUE(error.message().contains(refusal.mid(refusal.indexOf(u':'))))
                    << error.message().toStdString();
            }
            SetFastCompaction(before);
            EXPECT_FALSE(QFile::exists(copy));
            EXPECT_EQ(test::readFile(path), crafted);
        }
    }
}
