// Writes the seeds of the restore check's fuzz target into a folder: the
// program's fresh database (without report templates) with the 1 KB pages of
// older files, encrypted as the program writes it (with the images' salt) and
// as its image, that image with a header naming 512-byte pages, and the image
// of a file holding only the settings table with 8 KB pages.  Fails unless
// the restore check accepts the whole database and the file of keys of every
// kind.
#include "DatabaseImage.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/FreshDatabase.h"
#include "schema/ColumnType.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"
#include "setup/BackupRestore.h"
#include "storage/BTreePage.h"
#include "storage/FileCipher.h"
#include "storage/FirstPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <exception>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The file at `path` written anew with `pageSize` pages, beside it.
QString withPageSize(const QString& path, int pageSize) {
    const QString resized = path + QStringLiteral(".%1").arg(pageSize);
    const QString key = qm::DatabaseKey();
    qm::Connection db;
    db.open(path, key, true); // the attached copy is a new file
    db.exec(QStringLiteral("ATTACH DATABASE ? AS resized KEY ?"), {resized, key});
    db.exec(QStringLiteral("PRAGMA resized.cipher_page_size = %1").arg(pageSize));
    db.scalar(QStringLiteral("SELECT sqlcipher_export('resized')"));
    db.exec(QStringLiteral("DETACH DATABASE resized"));
    return resized;
}

// The fresh database written anew with `pageSize` pages.
QString freshWithPageSize(const QTemporaryDir& work, int pageSize) {
    const QString fresh = work.filePath(QStringLiteral("fresh.mdb"));
    qm::CreateFreshDatabase(fresh, qm::DatabaseKey(), nullptr);
    return withPageSize(fresh, pageSize);
}

QString settingsOnly(const QTemporaryDir& work) {
    const QString path = work.filePath(QStringLiteral("settings.mdb"));
    qm::Connection db;
    db.open(path, qm::DatabaseKey(), true);
    db.exec(qm::createTableSql(qm::schemaTable(QStringLiteral("basic"))));
    db.exec(QStringLiteral("INSERT INTO basic (SchoolName) VALUES ('Hill School')"));
    db.close();
    return path;
}

// The image of a file the program wrote.
QByteArray imageOf(const QString& path) {
    const qm::FirstPage first = qm::CheckFirstPage(path, qm::DatabaseKey());
    if (!first.cipher)
        throw std::runtime_error("an empty database " + path.toStdString());
    return qm::fuzz::OpenImage(readAll(path), *first.cipher);
}

// Where a value of a column of a number affinity lies over a page's end:
// `before` of its bytes at the end of its row's page, or of the row's first
// overflow page.
struct Cut {
    bool overflow;
    int before;
};

// Texts that read as a number, cut where a page ends: " -12.5e+3 " before
// each of its parts, named by the part that begins the next page, and texts
// that end in their digits, their fraction and their exponent.
struct CutText {
    const char* text;
    Cut cut;
    const char* name;
};
constexpr CutText kTexts[] = {
    {" -12.5e+3 ", {false, 1}, "page-sign"},
    {" -12.5e+3 ", {false, 2}, "page-digits"},
    {" -12.5e+3 ", {false, 3}, "page-second-digit"},
    {" -12.5e+3 ", {false, 4}, "page-point"},
    {" -12.5e+3 ", {false, 5}, "page-fraction"},
    {" -12.5e+3 ", {false, 6}, "page-exponent"},
    {" -12.5e+3 ", {false, 7}, "page-exponent-sign"},
    {" -12.5e+3 ", {false, 8}, "page-exponent-digits"},
    {" -12.5e+3 ", {false, 9}, "page-space-after"},
    {" -12.5e+3 ", {true, 2}, "overflow-digits"},
    {" -12.5e+3 ", {true, 6}, "overflow-exponent"},
    {" -12.5e+3 ", {true, 9}, "overflow-space-after"},
    {"-12", {false, 1}, "page-ending-in-digits"},
    {"12.5", {false, 3}, "page-ending-in-fraction"},
    {"+1e5", {true, 2}, "overflow-ending-in-exponent"},
};
// A real cut after each of its bytes.
constexpr double kReal = 1234.5678;
constexpr Cut kRealCuts[] = {{false, 1}, {false, 2}, {false, 3}, {false, 4}, {false, 5},
                             {false, 6}, {false, 7}, {true, 1},  {true, 4},  {true, 7}};

// Tables without indexes with a column of each number affinity that has a
// text column before it and one after: the text before moves the value, the
// one after fills the row.
struct Between {
    const char* table;
    const char* before;
    const char* column;
    const char* after;
};
constexpr Between kBetween[] = {
    {"teacher", "experience", "birth_date", "transport_code"}, // DATE: NUMERIC
    {"TmpMarks", "ecode", "Marks", "Subject"},                 // DOUBLE: REAL
    {"tmpvreceipt", "AmountWords", "vno", "class"},            // INTEGER
};

int varintSize(quint64 value) {
    int size = 1;
    for (; value >= 0x80; value >>= 7)
        ++size;
    return size;
}

// The row of `between`'s table that holds `value` (a text or a real) cut at
// `cut` on pages of `pageSize`: the texts before and after it, every other
// value nothing.  The row fills one overflow page, or two when the cut is
// at the end of the first.
void insertCut(qm::Connection& db, const Between& between, const QVariant& value, Cut cut,
               int pageSize) {
    const int usable = pageSize - qm::FileCipher::kReserve;
    const bool real = value.typeId() == QMetaType::Double;
    const qint64 bytes = real ? 8 : value.toString().toUtf8().size();
    const auto serial = quint64(real ? 7 : 13 + 2 * bytes);
    const auto columns = qint64(qm::schemaTable(QLatin1String(between.table)).columns.size());
    const qint64 overflow = (cut.overflow ? 2 : 1) * qint64(usable - 4);
    // Where no length of the text before the value agrees with the header
    // its own serial type makes (one byte of the header more or less than
    // the length allows), the row keeps one byte more on its page.
    const qint64 least = qm::LocalPayloadBytes(overflow, usable, false);
    for (qint64 local = least; local < least + 4; ++local) {
        const qint64 payload = local + overflow;
        if (qm::LocalPayloadBytes(payload, usable, false) != local)
            continue;
        const qint64 at = local + (cut.overflow ? usable - 4 : 0) - cut.before;
        // The header: its size, and a byte for each nothing.
        for (qint64 header = columns + 1; header < columns + 8; ++header) {
            const qint64 before = at - header;
            const qint64 after = payload - at - bytes;
            if (1 + (columns - 3) + varintSize(quint64(13 + 2 * before)) + varintSize(serial) +
                    varintSize(quint64(13 + 2 * after)) !=
                header)
                continue;
            db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                        .arg(qm::quoteIdentifier(QLatin1String(between.table)),
                             qm::quoteIdentifier(QLatin1String(between.before)),
                             qm::quoteIdentifier(QLatin1String(between.column)),
                             qm::quoteIdentifier(QLatin1String(between.after))),
                    {QString(before, u'a'), value, QString(after, u'b')});
            return;
        }
    }
    throw std::runtime_error("no row cuts its value there");
}

// `between`'s table as the program makes it, and with its column of a number
// affinity declared BLOB, where the engine stores a text as it is given.
std::pair<QString, QString> declaredAndBlob(const Between& between) {
    const qm::TableDef& table = qm::schemaTable(QLatin1String(between.table));
    const QString declared = qm::createTableSql(table);
    for (const qm::ColumnDef& column : table.columns) {
        if (QLatin1String(column.name) != QLatin1String(between.column))
            continue;
        const QString name = qm::quoteIdentifier(QLatin1String(column.name));
        QString blob = declared;
        blob.replace(name + u' ' + qm::declaredType(column.type), name + QStringLiteral(" BLOB"));
        if (blob != declared)
            return {declared, blob};
    }
    throw std::runtime_error(std::string("no column ") + between.column);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_restore_seeds <folder>\n");
        return 2;
    }
    try {
        const QTemporaryDir work;
        if (!work.isValid())
            throw std::runtime_error("no temporary folder");
        qm::ProgramFolder::setPath(work.path());
        const QString key = qm::DatabaseKey();
        const QDir seeds(QString::fromLocal8Bit(argv[1]));
        if (!seeds.mkpath(QStringLiteral(".")))
            throw std::runtime_error("cannot make the seed folder");

        const QString program = freshWithPageSize(work, qm::Connection::kLegacyPageSize);
        const QByteArray image = imageOf(program);
        const QByteArray file = qm::fuzz::SealImage(image, key);
        writeAll(program, file);
        // The image of the sealed file carries that file's codes; it seals the same.
        if (qm::fuzz::SealImage(imageOf(program), key) != file)
            throw std::runtime_error("the image does not seal to itself");
        const QString problem = qm::RestoredDatabaseProblem(program, key);
        if (!problem.isEmpty())
            throw std::runtime_error("the restore check refuses the seed: " +
                                     problem.toStdString());
        writeAll(seeds.filePath(QStringLiteral("program.mdb")), file);
        writeAll(seeds.filePath(QStringLiteral("program.image")), image);
        // The header naming pages smaller than the file's: once a crash in the engine.
        QByteArray smallPages = image;
        smallPages[qm::FileCipher::kSaltSize] = 0x02;
        smallPages[qm::FileCipher::kSaltSize + 1] = 0x00;
        writeAll(seeds.filePath(QStringLiteral("small-page-size.image")), smallPages);

        writeAll(seeds.filePath(QStringLiteral("settings-only.image")),
                 imageOf(settingsOnly(work)));

        // What the reader of the pages meets in crafted files: a schema text
        // the engine's parser crashes on, a text spread over overflow pages,
        // a table deep enough for interior pages, and indexes whose keys are
        // texts compared without case, reals and whole numbers, and values
        // of every kind side by side.
        const auto crafted = [&](const char* name, const QString& sql) {
            const QString path = work.filePath(QLatin1String(name) + QStringLiteral(".mdb"));
            writeAll(path, file);
            {
                qm::Connection db;
                db.open(path, key);
                db.exec(sql);
            }
            writeAll(seeds.filePath(QLatin1String(name) + QStringLiteral(".image")), imageOf(path));
            return path;
        };
        crafted("parser-crash", QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master "
                                               "SET sql = 'CREATE TABLE teacher AS SELECT 1 AS "
                                               "x' WHERE name = 'teacher'"));
        crafted("long-name", QStringLiteral("UPDATE basic SET SchoolName = "
                                            "replace(hex(zeroblob(35000)), '0', 'a')"));
        crafted("sessions",
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 300) INSERT INTO tblsession SELECT 2000 + i FROM n"));
        const QString keys = crafted("keys", QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
INSERT INTO school (vno, name, class, Transport_Code, inschool, admission_fee, annual_fee,
                    tuition_fee, transport_fee)
SELECT i, CASE i % 4 WHEN 0 THEN 'ali' WHEN 1 THEN 'Ali' WHEN 2 THEN 'BINA' ELSE 'bina' END,
       CASE i % 5 WHEN 0 THEN 'five' WHEN 1 THEN 'Five' WHEN 2 THEN 'FIVE'
                  WHEN 3 THEN CAST(X'466976650079' AS TEXT) END,
       CASE i % 3 WHEN 0 THEN 'r1' WHEN 1 THEN 'R1' ELSE 'R' || i END, i % 2,
       CASE i % 5 WHEN 0 THEN i * 1.5 WHEN 1 THEN i WHEN 2 THEN NULL WHEN 3 THEN 'free'
                  ELSE X'00' END,
       CASE i % 3 WHEN 0 THEN -i * 0.25 WHEN 1 THEN i * 100 ELSE 'none' END,
       i * 2.5, CASE WHEN i % 2 = 1 THEN i ELSE i + 0.5 END
FROM n;
INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID)
VALUES (1234.5, 'Sundries', 1), (12, 'Cash', 1), (-3.25, 'Bank', 2), (NULL, 'None', 2),
       (9007199254740993, 'Large', 1), (9007199254740992.0, 'Large real', 1), ('A-1', 'Text', 3);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO Ledger (TransactionNumber, AccountID, TransactionDate, DepositAmount)
SELECT CASE i % 4 WHEN 0 THEN i WHEN 1 THEN i + 0.5 WHEN 2 THEN -i * 0.25
                  ELSE i * 10000000000.0 + 0.5 END,
       CASE i % 3 WHEN 0 THEN i % 7 WHEN 1 THEN (i % 7) + 0.25 ELSE NULL END,
       '2024-01-' || (10 + i % 19),
       CASE i % 6 WHEN 0 THEN ' 12x' WHEN 1 THEN '1.5e' WHEN 2 THEN '-.5e+' WHEN 3 THEN '+1e5 x'
                  WHEN 4 THEN '12 3' ELSE i * 0.75 END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO marks (vno, ecode, Marks, Subject, Level)
SELECT i, CASE i % 2 WHEN 0 THEN 'E1' ELSE 'e1' END, i * 0.5, 'Maths',
       CASE i % 3 WHEN 0 THEN 'one' WHEN 1 THEN 'One' ELSE 'ONE' END
FROM n;)"));
        // Its indexes ordered as the engine orders them, so that every key is compared.
        if (const QString problem = qm::RestoredDatabaseProblem(keys, key); !problem.isEmpty())
            throw std::runtime_error("the restore check refuses the keys' seed: " +
                                     problem.toStdString());

        // Values of columns of a number affinity over a page's end, at both
        // page sizes, each file beginning "split-": each text that reads as
        // a number in a file of its own (the account stops at the first),
        // and in one file the same texts made no number by a last letter,
        // one made none by its first, and reals.
        // An earlier build's are removed: tests/storage holds every one there
        // to what it is meant to be.
        for (const QString& earlier :
             seeds.entryList({QStringLiteral("split-*.image")}, QDir::Files))
            QFile::remove(seeds.filePath(earlier));
        const QString tables = work.filePath(QStringLiteral("split.mdb"));
        {
            qm::Connection db;
            db.open(tables, key, true);
            for (const Between& between : kBetween)
                db.exec(qm::createTableSql(qm::schemaTable(QLatin1String(between.table))));
        }
        for (const int pageSize : {qm::Connection::kPageSize, qm::Connection::kLegacyPageSize}) {
            const QString base =
                pageSize == qm::Connection::kPageSize ? tables : withPageSize(tables, pageSize);
            const QString size = QStringLiteral("%1k").arg(pageSize / 1024);
            const auto split = [&](const QString& name,
                                   const std::function<void(qm::Connection&)>& write) {
                const QString path = work.filePath(name + QStringLiteral(".mdb"));
                writeAll(path, readAll(base));
                {
                    qm::Connection db;
                    db.open(path, key);
                    write(db);
                }
                writeAll(seeds.filePath(name + QStringLiteral(".image")), imageOf(path));
            };
            for (size_t i = 0; i < std::size(kTexts); ++i) {
                const CutText& text = kTexts[i];
                const Between& between = kBetween[i % std::size(kBetween)];
                split(
                    QStringLiteral("split-number-%1-%2").arg(size, QLatin1String(text.name)),
                    [&](qm::Connection& db) {
                        const auto [declared, blob] = declaredAndBlob(between);
                        db.exec(QStringLiteral("DROP TABLE %1; %2")
                                    .arg(qm::quoteIdentifier(QLatin1String(between.table)), blob));
                        insertCut(db, between, QString::fromLatin1(text.text), text.cut, pageSize);
                        db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
                        db.exec(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = ?"),
                                {declared, QString::fromLatin1(between.table)});
                    });
            }
            split(QStringLiteral("split-values-%1").arg(size), [&](qm::Connection& db) {
                for (size_t i = 0; i < std::size(kTexts); ++i)
                    insertCut(db, kBetween[i % std::size(kBetween)],
                              QString::fromLatin1(kTexts[i].text) + u'x', kTexts[i].cut, pageSize);
                insertCut(db, kBetween[0], QStringLiteral("x -12.5e+3 "), {false, 1}, pageSize);
                for (size_t i = 0; i < std::size(kRealCuts); ++i)
                    insertCut(db, kBetween[i % std::size(kBetween)], kReal, kRealCuts[i], pageSize);
            });
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_restore_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
