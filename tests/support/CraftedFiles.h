#pragma once

// Crafted database files, one row each, tried both as a backup and as
// main.mdb at a start (tests/setup/CraftedBackupTest.cpp,
// tests/startup/CraftedStartTest.cpp): each made from a sound school's file
// by the program's key, as anyone could make one.
#include "CraftedPages.h"
#include "TestFiles.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "schema/ProgramSchema.h"
#include "storage/RecordFormat.h"

#include <QFile>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace qm::test {

// A crafted file: `craft` changes the closed sound file at its path and
// returns how the start's refusal begins; `restoreReason` is the line the
// restore's refusal gives.
struct CraftedFile {
    const char* name;
    std::function<QString(const QString& path)> craft;
    QString restoreReason;
};

// The sound school the crafts start from, made in the open database: a
// session's table of 30,000 rows (a copy of it multiplied would be slow), a
// logo on a chain of overflow pages, a clerk's login, thirty pupils of class
// Five, and a picture removed (a free list).
inline void MakeSchoolToCraft(Connection& db) {
    db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('2030')"));
    SelectInto(db, QStringLiteral("2030"), QStringLiteral("SesData"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) INSERT "
        "INTO \"2030\" (vno, inschool, April, AprPaid, May, Maypaid, June, JunePaid, July, "
        "JulyPaid, TuitionFee, TransportFee) SELECT i, 1, i * 1.5, i * 2.5, i * 3.5, i * 4.5, "
        "i * 5.5, i * 6.5, i * 7.5, i * 8.5, i * 9.5, i * 10.5 FROM n"));
    db.exec(QStringLiteral(
        "INSERT INTO login (\"user\", pass) VALUES ('clerk', 'a password of some length'); "
        "UPDATE basic SET Logo = zeroblob(80000); INSERT INTO school (vno, name, inschool, "
        "picture) VALUES (100, 'Ali', 1, zeroblob(300000)); UPDATE school SET picture = NULL"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) INSERT "
        "INTO school (vno, name, class, inschool) SELECT i, 'Pupil ' || i, 'Five', 1 FROM n"));
}

// The root page of a table or index of the closed file at `path`.
inline std::uint32_t RootOf(const QString& path, const QString& name) {
    Connection db;
    db.open(path, DatabaseKey());
    return std::uint32_t(
        db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name})
            .toLongLong());
}

// The leftmost leaf of a table's tree of more than one level.
inline std::uint32_t FirstLeafOf(const QString& path, const QString& name) {
    QByteArray plain;
    const BTreePage root = treePage(path, RootOf(path, name), plain);
    EXPECT_FALSE(root.leaf());
    return root.leaf() ? 0 : root.cells.at(0).child;
}

inline void OnFile(const QString& path, const QString& sql) {
    Connection db;
    db.open(path, DatabaseKey());
    db.exec(sql);
}

inline QString DamageSaid(const QString& path, const QString& what) {
    return QStringLiteral("The database \"%1\" is damaged: %2").arg(path, what);
}

// Puts into the closed file at `path` its page `page` as the engine writes
// it once `sql` has run on a copy of the file: a sound page, at its place,
// that holds what the rest of the file does not.
inline void PutPageWrittenAfter(const QString& path, std::uint32_t page, const QString& sql) {
    const QString variant = path + QStringLiteral(".variant");
    QFile::remove(variant);
    ASSERT_TRUE(QFile::copy(path, variant));
    QFile::setPermissions(variant, QFile::ReadOwner | QFile::WriteOwner);
    OnFile(variant, sql);
    const QByteArray written = plainPage(variant, page);
    QFile::remove(variant);
    rewritePage(path, page, [&](QByteArray& plain) { plain = written; });
}

// A tree's page made one that holds no cell, as a leaf or as an interior page
// that keeps its rightmost child.
inline void EmptyTreePage(const QString& path, std::uint32_t page) {
    rewritePage(path, page, [](QByteArray& plain) {
        // No free block, no cell, the cell area empty, no fragment.
        plain[1] = plain[2] = plain[3] = plain[4] = plain[7] = 0;
        qToBigEndian<quint16>(quint16(plain.size()), plain.data() + 5);
    });
}

inline QString IndexDoesNotMatch(const QString& path, const char* index, const char* table) {
    return DamageSaid(path, QStringLiteral("its index \"%1\" does not hold exactly one entry "
                                           "for each row of its table \"%2\"")
                                .arg(QLatin1String(index), QLatin1String(table)));
}

// The first index of a table in the schema's order: the one a damage of the
// table's rows shows in first.
inline QString FirstIndexOf(const QString& path, const char* table) {
    Connection db;
    db.open(path, DatabaseKey());
    return db
        .scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                               "tbl_name = ? ORDER BY rowid LIMIT 1"),
                {QLatin1String(table)})
        .toString();
}

// Rewrites the one real of `page` whose bits are `from` as the real of bits
// `to`; false when the page does not hold it exactly once.
inline bool RewriteReal(const QString& path, std::uint32_t page, quint64 from, quint64 to) {
    QByteArray was(8, '\0'), becomes(8, '\0');
    qToBigEndian(from, was.data());
    qToBigEndian(to, becomes.data());
    const QByteArray plain = plainPage(path, page);
    const qsizetype at = plain.indexOf(was);
    if (at < 0 || plain.indexOf(was, at + 1) >= 0)
        return false;
    rewritePage(path, page, [&](QByteArray& bytes) { bytes.replace(at, 8, becomes); });
    return true;
}

// An account numbered 1234.5 (a real in a column of whole numbers, as the
// engine keeps it) whose number is then made a NaN in its row and in its
// entry of idx_Accounts_AccountNumber, the same bytes in both: the engine
// reads it as nothing, and finds it through the index otherwise than
// without.  The page of the row, or 0 when the file is not as expected.
inline std::uint32_t PutNaNInAnAccount(const QString& path) {
    OnFile(path, QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, "
                                "AccountTypeID) VALUES (1234.5, 'Sundries', 1)"));
    constexpr quint64 kNumber = 0x40934a0000000000; // 1234.5
    constexpr quint64 kNaN = 0x7ff8000000000000;
    const std::uint32_t table = RootOf(path, QStringLiteral("Accounts"));
    const std::uint32_t index = RootOf(path, QStringLiteral("idx_Accounts_AccountNumber"));
    if (!RewriteReal(path, table, kNumber, kNaN) || !RewriteReal(path, index, kNumber, kNaN))
        return 0;
    return table;
}

// Rewrites, in the tree of `tree` (a table or an index) of the closed file
// at `path`, every value of serial type `serial` and bytes `bytes` that lies
// whole on its page as the value of serial type `becomes` and bytes
// `becomesBytes` (of the same widths): the count rewritten.
inline int RetypeValue(const QString& path, const QString& tree, quint64 serial,
                       const QByteArray& bytes, quint64 becomes, const QByteArray& becomesBytes) {
    int rewritten = 0;
    std::vector<std::uint32_t> pages{RootOf(path, tree)};
    while (!pages.empty()) {
        const std::uint32_t page = pages.back();
        pages.pop_back();
        QByteArray plain;
        const BTreePage read = treePage(path, page, plain);
        if (!read.leaf()) {
            for (const BTreeCell& cell : read.cells)
                pages.push_back(cell.child);
            pages.push_back(read.rightmost);
        }
        std::vector<std::pair<qsizetype, qsizetype>> at; // each value's serial type and bytes
        for (const BTreeCell& cell : read.cells) {
            std::vector<RecordField> fields;
            if (!cell.local || !ReadRecordHeader(cell.local, cell.local + cell.localSize,
                                                 cell.payloadSize, fields))
                continue;
            quint64 value = 0;
            qint64 serialAt = ReadVarint(cell.local, cell.local + cell.localSize, value);
            for (const RecordField& field : fields) {
                const qint64 here = serialAt;
                serialAt += ReadVarint(cell.local + serialAt, cell.local + cell.localSize, value);
                if (field.serialType == serial && field.offset + field.size <= cell.localSize &&
                    QByteArray(reinterpret_cast<const char*>(cell.local + field.offset),
                               field.size) == bytes)
                    at.emplace_back(offsetIn(plain, cell.local) + here,
                                    offsetIn(plain, cell.local) + field.offset);
            }
        }
        if (at.empty())
            continue;
        rewritePage(path, page, [&](QByteArray& writing) {
            for (const auto& [type, value] : at) {
                writing[type] = char(becomes);
                writing.replace(value, becomesBytes.size(), becomesBytes);
            }
        });
        rewritten += int(at.size());
    }
    return rewritten;
}

// The leaf of a table's tree that holds the row `rowid`.
inline std::uint32_t LeafOfRow(const QString& path, const QString& table, qint64 rowid) {
    std::uint32_t page = RootOf(path, table);
    for (int depth = 0; depth < 20; ++depth) {
        QByteArray plain;
        const BTreePage tree = treePage(path, page, plain);
        if (tree.leaf())
            return page;
        const auto below =
            std::find_if(tree.cells.begin(), tree.cells.end(),
                         [rowid](const BTreeCell& cell) { return rowid <= cell.rowid; });
        page = below == tree.cells.end() ? tree.rightmost : below->child;
    }
    return 0;
}

// A pupil (vno 301, Dina) of class 5.5 the real, as the engine never
// stores it in a text column, the same in the row and in its entry of
// idx_school_class: the engine finds her class = '5.5' without the index
// and not through it.  Her class is first the text 'AAAAAAAA', of the real's
// width and before every other class, so that her entry stays in its place
// as a number (after nothing, before every text).  The leaf of her row, or
// 0 when the file is not as expected.
inline std::uint32_t PutRealInAClass(const QString& path) {
    OnFile(path, QStringLiteral("INSERT INTO school (vno, name, class, inschool) VALUES (301, "
                                "'Dina', 'AAAAAAAA', 1)"));
    QByteArray real(8, '\0');
    qToBigEndian<quint64>(0x4016000000000000, real.data()); // 5.5
    for (const char* tree : {"school", "idx_school_class"}) {
        if (RetypeValue(path, QLatin1String(tree), 13 + 2 * 8, "AAAAAAAA", 7, real) != 1)
            return 0;
    }
    Connection db;
    db.open(path, DatabaseKey());
    const qint64 rowid =
        db.scalar(QStringLiteral("SELECT rowid FROM school WHERE vno = 301")).toLongLong();
    db.close();
    return LeafOfRow(path, QStringLiteral("school"), rowid);
}

// An account numbered with the text '5.5', which the engine never stores in
// a column of whole numbers, the same in the row and in its entry of
// idx_Accounts_AccountNumber: the engine finds AccountNumber = 5.5 without
// the index and not through it.  Its number is first 8,388,607, the largest
// of three bytes and of all, so that its entry stays in its place as a text
// (after every number).  The leaf of its row, or 0 when the file is not as
// expected.
inline std::uint32_t PutNumericTextInAnAccount(const QString& path) {
    OnFile(path, QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, "
                                "AccountTypeID) VALUES (8388607, 'Sundries', 1)"));
    for (const char* tree : {"Accounts", "idx_Accounts_AccountNumber"}) {
        if (RetypeValue(path, QLatin1String(tree), 3, QByteArray("\x7f\xff\xff", 3), 13 + 2 * 3,
                        "5.5") != 1)
            return 0;
    }
    Connection db;
    db.open(path, DatabaseKey());
    const qint64 rowid =
        db.scalar(QStringLiteral("SELECT rowid FROM Accounts WHERE AccountName = 'Sundries'"))
            .toLongLong();
    db.close();
    return LeafOfRow(path, QStringLiteral("Accounts"), rowid);
}

inline QString NumberInTextSaid(const QString& path, const char* table, std::uint32_t page,
                                const char* column) {
    return DamageSaid(path,
                      QStringLiteral("a row of the table \"%1\" on its page %2 holds a "
                                     "number in the text column \"%3\"")
                          .arg(QLatin1String(table), QString::number(page), QLatin1String(column)));
}

inline QString NumericTextSaid(const QString& path, const char* table, std::uint32_t page,
                               const char* column) {
    return DamageSaid(path,
                      QStringLiteral("a row of the table \"%1\" on its page %2 holds a "
                                     "text in the column \"%3\" that the database engine "
                                     "would keep as a number")
                          .arg(QLatin1String(table), QString::number(page), QLatin1String(column)));
}

inline QString NeverWrittenNumberSaid(const QString& path, std::uint32_t page) {
    return DamageSaid(path, QStringLiteral("a row on its page %1 holds a number the database "
                                           "engine never writes")
                                .arg(page));
}

// Two pupils whose classes are the same under NOCASE up to a NUL and differ
// after it ("Five\0y" and "five\0x", the later row's first byte for byte):
// the engine holds them equal and keeps their entries of idx_school_class by
// row id.
inline const QString& ClassesEqualUpToANul() {
    static const QString sql = QStringLiteral(
        "INSERT INTO school (vno, name, class, inschool) VALUES (201, 'Dina', "
        "CAST(X'466976650079' AS TEXT), 1), (202, 'Ejaz', CAST(X'666976650078' AS TEXT), 1)");
    return sql;
}

// The cell pointers of the entries of `index` (a single leaf) that hold `a`
// and `b` swapped; false when the leaf does not hold each once.
inline bool SwapEntries(const QString& path, const QString& index, const QByteArray& a,
                        const QByteArray& b) {
    const std::uint32_t root = RootOf(path, index);
    QByteArray plain;
    const BTreePage leaf = treePage(path, root, plain);
    int first = -1, second = -1;
    for (int i = 0; i < int(leaf.cells.size()); ++i) {
        const QByteArray payload(reinterpret_cast<const char*>(leaf.cells[size_t(i)].local),
                                 leaf.cells[size_t(i)].localSize);
        if (payload.contains(a))
            first = first < 0 ? i : -2;
        if (payload.contains(b))
            second = second < 0 ? i : -2;
    }
    if (!leaf.leaf() || first < 0 || second < 0)
        return false;
    rewritePage(path, root, [&](QByteArray& bytes) {
        std::swap(bytes[8 + 2 * first], bytes[8 + 2 * second]);
        std::swap(bytes[8 + 2 * first + 1], bytes[8 + 2 * second + 1]);
    });
    return true;
}

// The two entries of ClassesEqualUpToANul swapped: out of the engine's order.
inline bool SwapClassesEqualUpToANul(const QString& path) {
    return SwapEntries(path, QStringLiteral("idx_school_class"), QByteArray("Five\0y", 6),
                       QByteArray("five\0x", 6));
}

inline const QString& DamagedBackup() {
    static const QString reason = QStringLiteral("The database in the backup file is damaged.");
    return reason;
}

// The stored text of `object` at `path` with `from` replaced by `to`; the
// start refuses it as foreign.
inline QString EditedSchema(const QString& path, const char* object, const QString& from,
                            const QString& to) {
    Connection db;
    db.open(path, DatabaseKey());
    db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    db.exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, ?, ?) WHERE name = ?"),
            {from, to, QLatin1String(object)});
    return ForeignSchemaMessage(path);
}

inline const QString& ForeignBackup() {
    static const QString reason =
        QStringLiteral("The backup file does not hold a database of this program.");
    return reason;
}

// A row the program never writes, put in by `sql`; the start's refusal
// names main.mdb where the restore's names the backup, the same words after.
inline CraftedFile UnfitRows(const char* name, const char* sql, const QString& said) {
    return {name,
            [sql, said](const QString& path) {
                OnFile(path, QLatin1String(sql));
                return QStringLiteral("The database \"%1\" %2").arg(path, said);
            },
            QStringLiteral("The database in the backup file ") + said};
}

inline std::vector<CraftedFile> CraftedFiles() {
    return {
        UnfitRows("a table of the program missing", "DROP TABLE teacher",
                  QStringLiteral("has no table \"teacher\".")),
        UnfitRows("a session named otherwise than by digits",
                  "INSERT INTO tblsession (sessionName) VALUES ('2031 OR 1')",
                  QStringLiteral("holds an invalid session name.")),
        UnfitRows("a current session named otherwise than by digits",
                  "UPDATE basic SET CurrentSession = '20-30'",
                  QStringLiteral("holds an invalid session name.")),
        UnfitRows("a template naming a file that is no report file",
                  "UPDATE rpt SET file_name = '../notes.txt' WHERE rowid = (SELECT max(rowid) "
                  "FROM rpt)",
                  QStringLiteral("names an unknown report file.")),
        UnfitRows("no settings row", "DELETE FROM basic",
                  QStringLiteral("holds no settings row (table basic is empty).")),
        {"a column named with the Kelvin sign for the program's \"Marks\"",
         [](const QString& path) {
             return EditedSchema(path, "marks", QStringLiteral("\"Marks\""),
                                 QStringLiteral("\"Mar\u212As\""));
         },
         ForeignBackup()},
        {"the login table as create table [LOGIN], a head the engine never writes",
         [](const QString& path) {
             return EditedSchema(path, "login", QStringLiteral("CREATE TABLE \"login\""),
                                 QStringLiteral("create table [LOGIN]"));
         },
         ForeignBackup()},
        {"a line break and a comment after CREATE",
         [](const QString& path) {
             return EditedSchema(path, "teacher", QStringLiteral("CREATE TABLE "),
                                 QStringLiteral("CREATE\n/* by hand */ TABLE "));
         },
         ForeignBackup()},
        {"a hundred session tables sharing one tree",
         [](const QString& path) {
             const std::uint32_t root = RootOf(path, QStringLiteral("2030"));
             OnFile(path, QStringLiteral("PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS "
                                         "(SELECT 2031 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                         "2130) INSERT INTO sqlite_master SELECT type, '' || i, '' "
                                         "|| i, rootpage, replace(sql, '2030', i) FROM "
                                         "sqlite_master, n WHERE name = '2030'"));
             return DamageSaid(path, QStringLiteral("its page %1 is used twice, by \"2030\" and "
                                                    "by \"2031\"")
                                         .arg(root));
         },
         DamagedBackup()},
        {"an index sharing its page with a table",
         [](const QString& path) {
             const std::uint32_t root = RootOf(path, QStringLiteral("school"));
             OnFile(path, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                                         "rootpage = %1 WHERE rowid = (SELECT max(rowid) FROM "
                                         "sqlite_master WHERE type = 'index' AND tbl_name = "
                                         "'school')")
                              .arg(root));
             return DamageSaid(path, QStringLiteral("its page %1 is used twice").arg(root));
         },
         DamagedBackup()},
        {"an overflow chain leading to itself",
         [](const QString& path) {
             const Chain chain = overflowChain(path, RootOf(path, QStringLiteral("basic")));
             setPointer(path, chain.pages.at(1), 0, chain.pages.at(1));
             return DamageSaid(path,
                               QStringLiteral("its page %1 is used twice").arg(chain.pages[1]));
         },
         DamagedBackup()},
        {"an overflow chain leading back to its first page",
         [](const QString& path) {
             const Chain chain = overflowChain(path, RootOf(path, QStringLiteral("basic")));
             setPointer(path, chain.pages.at(3), 0, chain.pages.at(0));
             return DamageSaid(path,
                               QStringLiteral("its page %1 is used twice").arg(chain.pages[0]));
         },
         DamagedBackup()},
        {"an overflow pointer to page 1",
         [](const QString& path) {
             const Chain chain = overflowChain(path, RootOf(path, QStringLiteral("basic")));
             const std::uint32_t leaf = chain.leaf;
             setPointer(path, leaf, chain.pointerAt, 1);
             return DamageSaid(
                 path,
                 QStringLiteral("its page %1 points to page 1, which no table may use").arg(leaf));
         },
         DamagedBackup()},
        {"an overflow pointer past the last page",
         [](const QString& path) {
             const Chain chain = overflowChain(path, RootOf(path, QStringLiteral("basic")));
             const std::uint32_t leaf = chain.leaf;
             const auto past = std::uint32_t(readFile(path).size() / 8192 + 10);
             setPointer(path, leaf, chain.pointerAt, past);
             return DamageSaid(path, QStringLiteral("its page %1 points to page %2, which no "
                                                    "table may use")
                                         .arg(leaf)
                                         .arg(past));
         },
         DamagedBackup()},
        {"a short row whose first text claims about 2^64 bytes",
         [](const QString& path) {
             const std::uint32_t leaf = RootOf(path, QStringLiteral("login"));
             setRecord(path, leaf, 0, {10, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x8d});
             return DamageSaid(path, QStringLiteral("a row on its page %1 is not laid out as the "
                                                    "database engine lays it out")
                                         .arg(leaf));
         },
         DamagedBackup()},
        {"a page counting one byte more among its cells than it leaves unused",
         [](const QString& path) {
             const std::uint32_t leaf = FirstLeafOf(path, QStringLiteral("2030"));
             const int counted = static_cast<unsigned char>(plainPage(path, leaf).at(7));
             rewritePage(path, leaf, [](QByteArray& plain) { plain[7] = char(plain[7] + 1); });
             return DamageSaid(path, QStringLiteral("its page %1 counts %2 unused bytes in its "
                                                    "cells where there are %3")
                                         .arg(leaf)
                                         .arg(counted + 1)
                                         .arg(counted));
         },
         DamagedBackup()},
        {"two cells of a page sharing their bytes",
         [](const QString& path) {
             const std::uint32_t leaf = FirstLeafOf(path, QStringLiteral("2030"));
             // The second cell pointer made the first's.
             rewritePage(path, leaf, [](QByteArray& plain) {
                 plain[10] = plain[8];
                 plain[11] = plain[9];
             });
             return DamageSaid(path,
                               QStringLiteral("bytes of its page %1 are used twice").arg(leaf));
         },
         DamagedBackup()},
        {"a free-list trunk listing a used page",
         [](const QString& path) {
             const std::uint32_t used = RootOf(path, QStringLiteral("teacher"));
             setPointer(path, firstTrunk(path), 8, used);
             return DamageSaid(path, QStringLiteral("its page %1 is used twice").arg(used));
         },
         DamagedBackup()},
        {"an index without the entry of a pupil",
         [](const QString& path) {
             PutPageWrittenAfter(path, RootOf(path, QStringLiteral("idx_school_vno")),
                                 QStringLiteral("DELETE FROM school WHERE vno = 5"));
             return IndexDoesNotMatch(path, "idx_school_vno", "school");
         },
         DamagedBackup()},
        {"an index with the entry of a pupil the school does not have",
         [](const QString& path) {
             PutPageWrittenAfter(path, RootOf(path, QStringLiteral("idx_school_vno")),
                                 QStringLiteral("INSERT INTO school (vno, name) VALUES (31, 'X')"));
             return IndexDoesNotMatch(path, "idx_school_vno", "school");
         },
         DamagedBackup()},
        {"the entries of two pupils pointing at each other's rows",
         [](const QString& path) {
             PutPageWrittenAfter(path, RootOf(path, QStringLiteral("idx_school_vno")),
                                 QStringLiteral("UPDATE school SET vno = 11 - vno WHERE vno IN "
                                                "(5, 6)"));
             return IndexDoesNotMatch(path, "idx_school_vno", "school");
         },
         DamagedBackup()},
        {"a pupil's row gone while the entries of its indexes stay",
         [](const QString& path) {
             const QString first = FirstIndexOf(path, "school");
             PutPageWrittenAfter(path, RootOf(path, QStringLiteral("school")),
                                 QStringLiteral("DELETE FROM school WHERE vno = 5"));
             return IndexDoesNotMatch(path, qPrintable(first), "school");
         },
         DamagedBackup()},
        {"two entries of an index out of their order",
         [](const QString& path) {
             const std::uint32_t root = RootOf(path, QStringLiteral("idx_school_vno"));
             // The cell pointers of the fifth and sixth entries swapped.
             rewritePage(path, root, [](QByteArray& plain) {
                 std::swap(plain[8 + 8], plain[8 + 10]);
                 std::swap(plain[8 + 9], plain[8 + 11]);
             });
             return DamageSaid(
                 path, QStringLiteral("its page %1 holds the entries of an index out of their "
                                      "order")
                           .arg(root));
         },
         DamagedBackup()},
        {"an index holding the entries of another table's index",
         [](const QString& path) {
             const std::uint32_t root = RootOf(path, QStringLiteral("idx_school_vno"));
             OnFile(path, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                                         "rootpage = CASE name WHEN 'idx_school_vno' THEN (SELECT "
                                         "rootpage FROM sqlite_master WHERE name = "
                                         "'idx_marks_vno_ecode') ELSE %1 END WHERE name IN "
                                         "('idx_school_vno', 'idx_marks_vno_ecode')")
                              .arg(root));
             return DamageSaid(path, QStringLiteral("a row on its page %1 is not laid out as the "
                                                    "database engine lays it out")
                                         .arg(root));
         },
         DamagedBackup()},
        {"a NaN in an indexed number column, the same in the row and in its entry",
         [](const QString& path) { return NeverWrittenNumberSaid(path, PutNaNInAnAccount(path)); },
         DamagedBackup()},
        {"a real in the text column class, the same in the row and in its index entry",
         [](const QString& path) {
             return NumberInTextSaid(path, "school", PutRealInAClass(path), "class");
         },
         DamagedBackup()},
        {"the text '5.5' in the number column AccountNumber, the same in the row and in its "
         "index entry",
         [](const QString& path) {
             return NumericTextSaid(path, "Accounts", PutNumericTextInAnAccount(path),
                                    "AccountNumber");
         },
         DamagedBackup()},
        {"a leaf below a table's root that holds nothing",
         [](const QString& path) {
             const std::uint32_t leaf = FirstLeafOf(path, QStringLiteral("2030"));
             EmptyTreePage(path, leaf);
             return DamageSaid(path, QStringLiteral("its page %1 holds nothing, though it is not "
                                                    "the first page of an empty table or index")
                                         .arg(leaf));
         },
         DamagedBackup()},
        {"an interior page with its rightmost child alone",
         [](const QString& path) {
             const std::uint32_t root = RootOf(path, QStringLiteral("2030"));
             EmptyTreePage(path, root);
             return DamageSaid(path, QStringLiteral("its page %1 holds nothing, though it is not "
                                                    "the first page of an empty table or index")
                                         .arg(root));
         },
         DamagedBackup()},
        {"a header naming a write-ahead log on session tables sharing one tree",
         [](const QString& path) {
             OnFile(path, QStringLiteral("PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS "
                                         "(SELECT 2031 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                         "2060) INSERT INTO sqlite_master SELECT type, '' || i, '' "
                                         "|| i, rootpage, replace(sql, '2030', i) FROM "
                                         "sqlite_master, n WHERE name = '2030'"));
             // Bytes 18 and 19 of the header.
             rewritePage(path, 1, [](QByteArray& plain) { plain[2] = plain[3] = 2; });
             return DamageSaid(path, QStringLiteral("its first page's header says it keeps a "
                                                    "write-ahead log, which the program never "
                                                    "does"));
         },
         DamagedBackup()},
        {"a header naming automatic vacuuming",
         [](const QString& path) {
             // Byte 55, the last of the largest root page's four.
             rewritePage(path, 1, [](QByteArray& plain) { plain[55 - 16] = 7; });
             return DamageSaid(path, QStringLiteral("its first page's header says it vacuums "
                                                    "itself, which the program never has it do"));
         },
         DamagedBackup()},
    };
}

// The bytes this process reads while `work` runs (every thread of it).
inline qint64 BytesReadBy(const std::function<void()>& work) {
    const qint64 before = bytesReadSoFar();
    work();
    return bytesReadSoFar() - before;
}

// A refusal of a crafted file may read twice what a sound file's run
// reads, and 4 MiB more: no crafted file makes the judge read on and on.
inline bool WithinSoundReading(qint64 crafted, qint64 sound) {
    return crafted <= 2 * sound + (qint64(4) << 20);
}

} // namespace qm::test
