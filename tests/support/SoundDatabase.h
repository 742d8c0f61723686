#pragma once

#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <QString>
#include <cstdint>

namespace qm::test {

// The program's database, closed, as a school's file holds it: a Ledger of
// `ledgerRows` rows of 1,000 characters (with 8 KB pages, 2,000 make a tree
// of two levels, 9,000 of three), a picture on a chain of overflow pages
// (school) and a free list (a picture removed).
struct SoundFile {
    std::uint32_t ledgerRoot = 0;
    std::uint32_t schoolRoot = 0;
    QString path;
};

inline std::uint32_t RootPageOf(Connection& db, const QString& name) {
    return std::uint32_t(
        db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {name})
            .toLongLong());
}

inline SoundFile MakeSoundFile(int ledgerRows) {
    Connection& db = DbConnection();
    db.exec(QStringLiteral("BEGIN"));
    Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO Ledger (TransactionNumber, Description, AccountID) VALUES (?, ?, 1)"));
    for (int i = 0; i < ledgerRows; ++i) {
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
    file.ledgerRoot = RootPageOf(db, QStringLiteral("Ledger"));
    file.schoolRoot = RootPageOf(db, QStringLiteral("school"));
    file.path = ProgramFolder::database();
    CloseDatabase();
    return file;
}

} // namespace qm::test
