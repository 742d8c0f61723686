#pragma once

#include "db/StoredValue.h"
#include "schema/ColumnType.h"
#include "storage/PageSizes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

class Connection;
class DecryptedView;
struct FirstPage;

// One prepared statement.  Parameters are 1-based, columns 0-based.  A
// statement taken from the connection's cache is reset, not finalised, when
// it goes out of scope.
class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* stmt, bool cached);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    ~Statement();

    void bind(int index, const QVariant& value);
    void bind(int index, const StoredValue& value);
    void bindAll(const QVariantList& values);
    // Steps once: true while a row is there.  Throws DbError on failure.
    bool step();
    // Runs to completion (for statements that return no rows).
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const;
    // The stored value: qint64, double, QString, QByteArray or null.
    QVariant value(int column) const;
    StoredValue stored(int column) const;
    // Typed reads that succeed only when the stored value has that type.
    bool textAt(int column, QString* out) const;
    bool int64At(int column, qint64* out) const;
    bool realAt(int column, double* out) const;
    qint64 int64(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    int bindText(int index, const QString& text);

    Connection* m_connection;
    sqlite3_stmt* m_stmt;
    bool m_cached;
    QList<QByteArray> m_texts; // bound texts, kept alive for the engine
};

struct ColumnInfo {
    QString name;
    ColumnType type = ColumnType::Unknown;
};

// A keyed connection to one database file.  Every failure raises DbError.
class Connection {
public:
    // New files get pages of this size; older files keep theirs until the
    // next compaction writes them anew.
    static constexpr int kPageSize = kDatabasePageSize;
    static constexpr int kLegacyPageSize = kLegacyDatabasePageSize;
    // The page cache (decrypted pages) holds a school's working set.
    static constexpr int kCacheKiB = 64 * 1024;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file with the key and proves the key by reading the schema,
    // detecting the page size (kPageSize or kLegacyPageSize) on the way.
    // `create` makes a new file; otherwise a missing file is an error.  A
    // write-protected file opens for reading only.
    void open(const QString& path, const QString& key, bool create = false);
    // The same for an existing file whose page 1 `proved` proved
    // (CheckFirstPage): it is not read and proved again while the file stays
    // as it was then.  `fileSystem`, when given, is the registered file
    // system the engine reads and writes through (files attached later too).
    void open(const QString& path, const QString& key, const FirstPage& proved, bool create = false,
              const char* fileSystem = nullptr);
    // Opens a keyed file's decrypted view, for reading only; the view must
    // outlive the connection's use of it.
    void openView(const DecryptedView& view);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    // The open file's page size in bytes.
    int pageSize() const { return m_pageSize; }
    bool isReadOnly() const;

    // True while any Connection in this process has the file open.
    static bool isFileOpen(const QString& path);

    void exec(const QString& sql);
    void exec(const QString& sql, const QVariantList& params);
    Statement prepare(const QString& sql);
    // A statement kept for reuse; for SQL that runs often.
    Statement cached(const QString& sql);

    // The first column of the first row, or null.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    qint64 lastInsertRowId() const;
    // The rows the last finished INSERT, UPDATE or DELETE wrote (rows written
    // by triggers not counted), also when it was saved although its folder
    // could not be synced afterwards, when the engine itself says 0.
    int changes() const;

    // The columns of a table or view in schema order, cached per name.
    const QList<ColumnInfo>& tableColumns(const QString& table);
    bool tableExists(const QString& table);
    void forgetSchema();

    sqlite3* handle() const { return m_db; }
    // Throws DbError with the engine's reason, carrying the statement apart.
    [[noreturn]] void raise(int code, const QString& statement) const;

private:
    friend class Statement;
    friend class Transaction;
    // True when the statement that just failed saved its change all the same
    // (only the folder's sync after the journal's deletion failed); logs it.
    bool savedDespite(const QString& statement) const;
    // A write statement starts, or one was saved despite its folder's sync.
    void startWrite();
    void savedWrite();
    static void countRowWritten(void* connection, int operation, const char* database,
                                const char* table, qint64 rowid);
    void finalizeCache();
    // open() with page 1 proved (`first`: empty for a file not there yet).
    void openProved(const QString& path, const QString& key, const FirstPage& first, bool create,
                    const char* fileSystem = nullptr);

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_filePath; // the file read, named in messages (a view's file, not its name)
    int m_pageSize = 0;
    QHash<QString, sqlite3_stmt*> m_cache;
    QHash<QString, QList<ColumnInfo>> m_columns;
    int m_txDepth = 0;
    bool m_txDoomed = false;
    int m_rowsWritten = 0;   // by the write statement running or run last
    int m_savedChanges = -1; // its rows when saved despite the sync; -1: none
};

// A unit of work: all or nothing.  The destructor rolls back unless commit()
// was called; a unit opened inside another joins it, and a failed inner unit
// makes the outer commit fail.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace qm
