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
#include "schema/Schema.h"
#include "setup/BackupRestore.h"
#include "storage/FirstPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <stdexcept>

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
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_restore_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
