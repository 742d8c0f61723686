#include "db/Connection.h"

#include "core/DbError.h"
#include "core/LinkedFile.h"
#include "core/Log.h"
#include "core/SystemErrors.h"
#include "db/ColumnValues.h"
#include "db/VariantAccess.h"
#include "schema/Identifiers.h"
#include "storage/DecryptedView.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/ForeignJournal.h"
#include "storage/SchemaReader.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QStringEncoder>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace qm {

namespace {

QHash<QString, int>& openFiles() {
    static QHash<QString, int> files;
    return files;
}

// Connections are opened and closed on more than one thread (a copy is
// checked on two at once).
std::mutex& openFilesMutex() {
    static std::mutex mutex;
    return mutex;
}

// The engine's code for a failure, but a failed input or output that the
// system refused for a full disk (the shared-memory file beside a database in
// the write-ahead log grown, say) told as the full disk it is.
int failureCode(sqlite3* db, int rc) {
    if (db && (rc & 0xff) == SQLITE_IOERR) {
        const int error = sqlite3_system_errno(db);
        if (IsFullDisk(error))
            return SQLITE_FULL;
    }
    return rc;
}

// Sets the engine's page size and proves key and size with a read of page 1
// that parses nothing of the schema: a wrong key or a wrong size fails alike,
// as "not a database".  The read plays back a journal left beside the file.
int readWithPageSize(sqlite3* db, int pageSize) {
    const QByteArray pragma =
        QByteArray("PRAGMA cipher_page_size = ") + QByteArray::number(pageSize);
    int rc = sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    return rc;
}

// Writes what a write-ahead log holds into the file itself (nothing for a
// file in the rollback journal's mode), so that the file's pages are what
// the engine reads; parses nothing of the schema.
int settleLog(sqlite3* db) {
    int logged = 0;
    int written = 0;
    const int rc =
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &written);
    if (rc == SQLITE_OK && logged != written)
        return SQLITE_BUSY;
    return rc;
}

// Why the engine did not open `path`, in plain words; the engine's code stays
// with the error for the log.
[[noreturn]] void openFailed(const QString& path, int rc, const QString& engineWords) {
    int code = rc;
    QString why;
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        code = DbError::NotADatabase;
        why = QStringLiteral("it is not a database of this program, or its key is wrong");
        break;
    case SQLITE_CORRUPT:
        throw DbError(DbError::Damaged, DamagedDatabaseMessage(path));
    case SQLITE_FULL:
        why = QStringLiteral("the disk is full");
        break;
    case SQLITE_NOMEM:
        why = QStringLiteral("there was not enough memory");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = QStringLiteral("another program is using it");
        break;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        why = QStringLiteral("it may not be read and written here");
        break;
    case SQLITE_CANTOPEN:
        why = QFileInfo::exists(path) ? QStringLiteral("the file cannot be opened")
                                      : QStringLiteral("the file does not exist");
        break;
    case SQLITE_IOERR:
        why = QStringLiteral("it could not be read or written");
        break;
    default:
        why =
            engineWords.isEmpty() ? QStringLiteral("the database engine refused it") : engineWords;
        break;
    }
    throw DbError(code,
                  QStringLiteral("The database \"%1\" could not be opened: %2.").arg(path, why));
}

QString fileKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

// ---- Statement ----

Statement::Statement(Connection& connection, sqlite3_stmt* stmt, bool cached)
    : m_connection(&connection), m_stmt(stmt), m_cached(cached) {}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_stmt(other.m_stmt), m_cached(other.m_cached),
      m_texts(std::move(other.m_texts)) {
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        this->~Statement();
        m_connection = other.m_connection;
        m_stmt = other.m_stmt;
        m_cached = other.m_cached;
        m_texts = std::move(other.m_texts);
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (!m_stmt)
        return;
    if (m_cached) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
}

void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    qint64 whole = 0;
    double real = 0;
    if (!value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (wholeInPlace(value, &whole)) {
        rc = sqlite3_bind_int64(m_stmt, index, whole);
    } else if (realInPlace(value, &real)) {
        rc = sqlite3_bind_double(m_stmt, index, real);
    } else {
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDate day =
                value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
            rc = bindText(index, dateText(day));
            break;
        }
        case QMetaType::QString:
            rc = bindText(index, *static_cast<const QString*>(value.constData()));
            break;
        default:
            rc = bindText(index, value.toString());
            break;
        }
    }
    if (rc != SQLITE_OK)
        m_connection->raise(rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
}

// Texts are encoded into a buffer the statement keeps per parameter, so the
// engine can use it in place until the parameter is bound again.
int Statement::bindText(int index, const QString& text) {
    if (m_texts.size() < index)
        m_texts.resize(index);
    QByteArray& utf8 = m_texts[index - 1];
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype room = encoder.requiredSpace(text.size()) + 1;
    if (utf8.size() < room)
        utf8.resize(room);
    char* end = encoder.appendToBuffer(utf8.data(), text);
    return sqlite3_bind_text(m_stmt, index, utf8.constData(),
                             static_cast<int>(end - utf8.constData()), SQLITE_STATIC);
}

void Statement::bind(int index, const StoredValue& value) {
    int rc = SQLITE_OK;
    switch (value.kind) {
    case StoredValue::Kind::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case StoredValue::Kind::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.integer);
        break;
    case StoredValue::Kind::Real:
        rc = sqlite3_bind_double(m_stmt, index, value.real);
        break;
    case StoredValue::Kind::Text:
        rc = bindText(index, value.text);
        break;
    case StoredValue::Kind::Bytes:
        rc = sqlite3_bind_blob64(m_stmt, index, value.bytes.constData(),
                                 static_cast<sqlite3_uint64>(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK)
        m_connection->raise(rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void Statement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step() {
    const bool writes = !sqlite3_stmt_readonly(m_stmt);
    if (writes && !sqlite3_stmt_busy(m_stmt))
        m_connection->startWrite();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString sql = QString::fromUtf8(sqlite3_sql(m_stmt));
    const bool saved = m_connection->savedDespite(sql);
    sqlite3_reset(m_stmt);
    if (saved) {
        if (writes)
            m_connection->savedWrite();
        return false;
    }
    m_connection->raise(rc, sql);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::columnDeclaredType(int column) const {
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

QVariant Statement::value(int column) const {
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(text, sqlite3_value_bytes(v));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(v));
        return QByteArray(data, sqlite3_value_bytes(v));
    }
    default:
        return {};
    }
}

StoredValue Statement::stored(int column) const {
    StoredValue out;
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.kind = StoredValue::Kind::Integer;
        out.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        out.kind = StoredValue::Kind::Real;
        out.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        out.kind = StoredValue::Kind::Text;
        out.text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                     sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB:
        out.kind = StoredValue::Kind::Bytes;
        out.bytes =
            QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    default:
        break;
    }
    return out;
}

bool Statement::textAt(int column, QString* out) const {
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
    return true;
}

bool Statement::int64At(int column, qint64* out) const {
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    if (sqlite3_value_type(v) != SQLITE_INTEGER)
        return false;
    *out = sqlite3_value_int64(v);
    return true;
}

bool Statement::realAt(int column, double* out) const {
    sqlite3_value* v = sqlite3_column_value(m_stmt, column);
    if (sqlite3_value_type(v) != SQLITE_FLOAT)
        return false;
    *out = sqlite3_value_double(v);
    return true;
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// ---- Connection ----

Connection::Connection() {
    // Made first, the registry outlives every connection, a static one included.
    openFiles();
    openFilesMutex();
}

Connection::~Connection() {
    close();
}

void Connection::open(const QString& path, const QString& key, bool create) {
    close();
    FirstPage first;
    if (QFileInfo::exists(path))
        first = CheckFirstPage(path, key);
    openProved(path, key, first, create);
}

void Connection::open(const QString& path, const QString& key, const FirstPage& proved, bool create,
                      const char* fileSystem) {
    close();
    FirstPage first;
    if (QFileInfo::exists(path))
        first = ProvedFirstPage(path, key, proved);
    openProved(path, key, first, create, fileSystem);
}

void Connection::openProved(const QString& path, const QString& key, const FirstPage& first,
                            bool create, const char* fileSystem) {
    // The engine trusts the header it decrypts (a page size below the
    // cipher's overruns its buffers) and plays back any journal beside the
    // file: both are proved before it reads a byte.
    // The engine keeps the journal of a linked file beside the file the
    // links lead to, not beside the link: it is looked for there.
    const QString foreign = ForeignJournalProblem(FollowLinks(path).file, first);
    if (!foreign.isEmpty())
        throw DbError(DbError::NotADatabase,
                      QStringLiteral("The journal beside the database \"%1\" does not "
                                     "belong to it: %2.")
                          .arg(path, foreign));
    // One thread uses a connection, so the engine's own locking is not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, flags, fileSystem);
    if (rc != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        openFailed(path, rc, why);
    }
    // A proved file hands the engine its derived key: no second derivation.
    const QByteArray secret = first.cipher ? first.cipher->rawKey() : key.toUtf8();
    rc = sqlite3_key(db, secret.constData(), static_cast<int>(secret.size()));
    int pageSize = first.cipher ? first.pageSize : kPageSize;
    if (rc == SQLITE_OK)
        rc = readWithPageSize(db, pageSize);
    // Files written before the move to larger pages have 1 KB pages.  The key
    // is derived once per connection, so this second try costs one page read.
    if (rc == SQLITE_NOTADB && !first.cipher) {
        pageSize = kLegacyPageSize;
        rc = readWithPageSize(db, pageSize);
    }
    // The file as the engine now reads it is judged before the engine parses
    // a word of its schema: an old engine's parser has faults that schema
    // text from outside could reach.  A journal played back or a log written
    // into the file keeps its key and salt (ForeignJournalProblem).
    if (rc == SQLITE_OK && first.cipher) {
        rc = settleLog(db);
        if (rc == SQLITE_OK) {
            try {
                CheckStoredSchema(path, *first.cipher);
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
        }
    }
    if (rc == SQLITE_OK) {
        const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(kCacheKiB);
        rc = sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr);
    }
    // A commit deletes its journal; until the folder is synced that deletion
    // can be lost in a power cut, and the next start would roll the commit back.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        rc = failureCode(db, rc);
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        // The program's own reader names the damage the engine found, where it can.
        if ((rc & 0xff) == SQLITE_CORRUPT && first.cipher)
            CheckStoredSchema(path, *first.cipher);
        openFailed(path, rc, why);
    }
    m_db = db;
    m_path = path;
    m_filePath = path;
    m_pageSize = pageSize;
    sqlite3_update_hook(m_db, &Connection::countRowWritten, this);
    const QString opened = fileKey(path);
    const std::lock_guard lock(openFilesMutex());
    ++openFiles()[opened];
}

void Connection::openView(const DecryptedView& view) {
    close();
    const char* vfs = DecryptedView::vfsName();
    if (!vfs)
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("The decrypted database could not be opened: its file "
                                     "system is not registered."));
    sqlite3* db = nullptr;
    // Nothing of the schema reaches the engine's parser unjudged.
    CheckStoredSchema(view.path(), view.cipher());
    int rc = sqlite3_open_v2(view.name().constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, vfs);
    // Whatever the engine sorts or keeps aside from the plaintext stays in
    // memory, whichever way the library was built.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        openFailed(view.path(), rc, why);
    }
    m_db = db;
    m_path = QString::fromLatin1(view.name());
    m_filePath = view.path();
    {
        const QString opened = fileKey(m_path);
        const std::lock_guard lock(openFilesMutex());
        ++openFiles()[opened];
    }
    m_pageSize = scalar(QStringLiteral("PRAGMA page_size")).toInt();
}

bool Connection::isReadOnly() const {
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void Connection::close() {
    if (!m_db)
        return;
    finalizeCache();
    m_columns.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    const QString key = fileKey(m_path);
    {
        const std::lock_guard lock(openFilesMutex());
        if (--openFiles()[key] <= 0)
            openFiles().remove(key);
    }
    m_path.clear();
    m_filePath.clear();
    m_pageSize = 0;
    m_txDepth = 0;
    m_txDoomed = false;
    m_rowsWritten = 0;
    m_savedChanges = -1;
}

bool Connection::isFileOpen(const QString& path) {
    const QString key = fileKey(path);
    const std::lock_guard lock(openFilesMutex());
    return openFiles().value(key) > 0;
}

void Connection::finalizeCache() {
    for (sqlite3_stmt* stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
}

void Connection::raise(int code, const QString& statement) const {
    // Told as the damage it is, with what to do, never as the engine's bare words.
    if ((code & 0xff) == SQLITE_CORRUPT)
        throw DbError(DbError::Damaged, DamagedDatabaseMessage(m_filePath), statement);
    // A read the disk failed, told with the file it failed on: the engine's
    // own words name none.
    if (m_db && sqlite3_extended_errcode(m_db) == SQLITE_IOERR_READ) {
        Log::write(QStringLiteral("A read of \"%1\" failed: %2").arg(m_filePath, statement));
        const int error = sqlite3_system_errno(m_db);
        ThrowUnreadable(m_filePath, error != 0 ? error : EIO);
    }
    const QString why =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("the database is not open");
    throw DbError(failureCode(m_db, code), why, statement);
}

// Statement by statement, each through Statement::step, so that a change
// saved before its folder's sync failed counts as saved here too.
void Connection::exec(const QString& sql) {
    if (!m_db)
        raise(SQLITE_MISUSE, sql);
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    const char* const end = next + text.size();
    while (next < end) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, next, static_cast<int>(end - next), &stmt, &next);
        if (rc != SQLITE_OK)
            raise(rc, sql);
        if (stmt) // null for blanks and comments
            Statement(*this, stmt, false).run();
    }
}

bool Connection::savedDespite(const QString& statement) const {
    // The journal is gone and the engine is back in autocommit, so the change
    // is saved and is what every later read sees; only the folder's sync
    // after the deletion failed.  Told as a failure, the user would enter the
    // change a second time.
    if (!m_db || sqlite3_extended_errcode(m_db) != SQLITE_IOERR_DIR_FSYNC ||
        !sqlite3_get_autocommit(m_db))
        return false;
    Log::write(QStringLiteral("A change to \"%1\" was saved, but its folder could not be "
                              "synced after the journal was deleted: %2 (%3)")
                   .arg(m_filePath, QString::fromUtf8(sqlite3_errmsg(m_db)), statement));
    return true;
}

void Connection::exec(const QString& sql, const QVariantList& params) {
    Statement stmt = prepare(sql);
    stmt.bindAll(params);
    stmt.run();
}

namespace {

sqlite3_stmt* prepareRaw(Connection& connection, const QString& sql) {
    if (!connection.handle())
        connection.raise(SQLITE_MISUSE, sql);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), text.constData(),
                                      static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        connection.raise(rc, sql);
    return stmt;
}

} // namespace

Statement Connection::prepare(const QString& sql) {
    return Statement(*this, prepareRaw(*this, sql), false);
}

Statement Connection::cached(const QString& sql) {
    auto it = m_cache.constFind(sql);
    if (it != m_cache.constEnd())
        return Statement(*this, it.value(), true);
    sqlite3_stmt* stmt = prepareRaw(*this, sql);
    m_cache.insert(sql, stmt);
    return Statement(*this, stmt, true);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
    Statement stmt = prepare(sql);
    stmt.bindAll(params);
    if (!stmt.step())
        return {};
    return stmt.value(0);
}

qint64 Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const {
    return m_savedChanges >= 0 ? m_savedChanges : sqlite3_changes(m_db);
}

void Connection::startWrite() {
    m_rowsWritten = 0;
    m_savedChanges = -1;
}

// The engine counts a statement's rows only when its commit succeeds; a
// statement whose folder alone failed to sync is saved, rows and all.  No
// saved statement writes no row: without a page written there is no journal
// and no sync to fail.
void Connection::savedWrite() {
    if (m_rowsWritten > 0)
        m_savedChanges = m_rowsWritten;
}

// Rows of the program's temporary tables are no rows of the file; the only
// triggers write those (the dashboard's sums).
void Connection::countRowWritten(void* connection, int, const char* database, const char*, qint64) {
    if (std::strcmp(database, "temp") != 0)
        ++static_cast<Connection*>(connection)->m_rowsWritten;
}

const QList<ColumnInfo>& Connection::tableColumns(const QString& table) {
    const QString key = FoldedName(table);
    auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return it.value();
    QList<ColumnInfo> columns;
    Statement stmt = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    while (stmt.step()) {
        ColumnType type = typeFromDeclared(stmt.value(2).toString());
        // The declared type loses "PRIMARY KEY"; the key flag tells an automatic number.
        if (type == ColumnType::Whole && stmt.int64(5) == 1)
            type = ColumnType::AutoNumber;
        columns.append(ColumnInfo{stmt.value(1).toString(), type});
    }
    if (columns.isEmpty())
        throw DbError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
    return m_columns.insert(key, columns).value();
}

bool Connection::tableExists(const QString& table) {
    return scalar(
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') "
                              "AND name = ? COLLATE NOCASE"),
               {table})
               .toLongLong() > 0;
}

void Connection::forgetSchema() {
    m_columns.clear();
}

// ---- Transaction ----

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    if (m_connection.m_txDepth == 0) {
        m_connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
        m_connection.m_txDoomed = false;
    }
    ++m_connection.m_txDepth;
}

Transaction::~Transaction() {
    if (m_done)
        return;
    --m_connection.m_txDepth;
    if (m_connection.m_txDepth > 0) {
        m_connection.m_txDoomed = true;
        return;
    }
    if (m_connection.isOpen())
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    if (m_done)
        return;
    if (m_connection.m_txDepth == 1) {
        if (m_connection.m_txDoomed)
            throw DbError(DbError::TransactionFailed,
                          QStringLiteral("A part of this change failed, so nothing was saved."));
        m_connection.exec(QStringLiteral("COMMIT"));
    }
    --m_connection.m_txDepth;
    m_done = true;
}

} // namespace qm
