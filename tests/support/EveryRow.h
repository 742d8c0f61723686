#pragma once

#include "core/ProgramFolder.h"
#include "db/Connection.h"

#include <QStringList>
#include <sqlite3.h>

namespace qm::test {

// Every row of every table of the closed file at `path` with each value's
// type and bytes, sorted within its table (a copy may number rows anew):
// what a copy must keep.
inline QStringList EveryRow(const QString& path) {
    Connection db;
    db.open(path, DatabaseKey());
    QStringList tables;
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &names, nullptr);
    while (sqlite3_step(names) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    QStringList all;
    for (const QString& table : tables) {
        QStringList rows;
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + '"';
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QString row = table;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const int type = sqlite3_column_type(stmt, i);
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
                row +=
                    QStringLiteral("|%1:").arg(type) +
                    QString::fromLatin1(QByteArray(bytes, sqlite3_column_bytes(stmt, i)).toHex());
            }
            rows << row;
        }
        sqlite3_finalize(stmt);
        rows.sort();
        all << table << rows;
    }
    return all;
}

} // namespace qm::test
