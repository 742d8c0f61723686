#include "db/CopyProof.h"

#include "core/Failures.h"
#include "db/Connection.h"
#include "schema/Identifiers.h"
#include "storage/AccountWalk.h"
#include "storage/FileRefusals.h"
#include "storage/PageAccount.h"
#include "storage/StoredContent.h"

#include <algorithm>

namespace qm {

QString CopyRefusal(const QString& why) {
    return QStringLiteral("the copy did not pass its check: %1").arg(why);
}

void RefuseCopy(const QString& why) {
    throw CopyRefused(DbError::CopyRefused, CopyRefusal(why));
}

QString CopyUnreadable() {
    return QStringLiteral("it could not be read back from the disk");
}

namespace {

// Whether the error is the disk's failure to read a file (or this user's
// right to read it), by its code.
bool isUnreadable(const DbError& error) {
    switch (FileFaultOf(error)) {
    case FileFault::Read:
    case FileFault::ReadRefused:
        return true;
    default:
        return false;
    }
}

// Refuses the copy for `error`: its words, which name the copy's temporary
// file, go to the log; the refusal says that it could not be read back
// where the disk failed a read, else `otherwise`.
[[noreturn]] void refuseFor(const DbError& error, const QString& otherwise) {
    LogFailure(QStringLiteral("The compacted copy's check failed."), error);
    RefuseCopy(isUnreadable(error) ? CopyUnreadable() : otherwise);
}

// The copy read back from its file on the workers and accounted for; each
// table's rows as its own tree counts them.
std::vector<std::pair<QString, qint64>> proveEveryPage(const QString& copy,
                                                       const FileCipher& cipher,
                                                       WorkerPool& workers,
                                                       const WrittenPages& written) {
    try {
        return AccountEveryPage(copy, cipher, workers, PageAccount::Limits::Unchecked, &written)
            .rows();
    } catch (const DbError& error) {
        refuseFor(error, error.code() == DbError::Damaged
                             ? QStringLiteral("it does not read back as it was written")
                             : QStringLiteral("it could not be read back"));
    }
}

// The copy as the encrypted engine opened on it with the key finds it.
CopyFacts openCopy(const QString& copy, const QString& key, const FirstPage& proved) {
    Connection connection;
    connection.open(copy, key, proved);
    // The engine parses every definition of the schema as it reads it.
    connection.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    CopyFacts facts;
    ReadVersions(connection, facts);
    return facts;
}

// What the copy holds that the source does not, or empty when it holds the
// same.
QString copyDiffers(const CopyFacts& copied, const CopyFacts& source) {
    if (copied.userVersion != source.userVersion || copied.applicationId != source.applicationId)
        return QStringLiteral("its user version or application id differs");
    for (const auto& counted : source.rows) {
        // Named apart: clang cannot capture a structured binding in a lambda.
        const auto& table = counted.first;
        const auto& rows = counted.second;
        const auto found =
            std::find_if(copied.rows.begin(), copied.rows.end(),
                         [&](const auto& row) { return SameName(row.first, table); });
        if (found == copied.rows.end())
            return QStringLiteral("the table %1 is missing").arg(table);
        if (found->second != rows)
            return QStringLiteral("the table %1 holds %2 rows against the database's %3")
                .arg(table)
                .arg(found->second)
                .arg(rows);
    }
    if (copied.rows.size() != source.rows.size())
        return QStringLiteral("it holds tables the database does not");
    return {};
}

} // namespace

void ReadVersions(Connection& connection, CopyFacts& facts) {
    facts.userVersion = connection.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    facts.applicationId = connection.scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
}

CopyProof::CopyProof(const QString& copy, const QString& key, WorkerPool& workers,
                     const WrittenPages& written)
    : m_copy(copy), m_key(key), m_workers(workers), m_written(written),
      m_stamp(StampBeforeReading(copy)) {
    try {
        m_first = CheckFirstPage(copy, key);
    } catch (const DbError& error) {
        refuseFor(error, QStringLiteral("its first page is not sound"));
    }
    if (m_first.pageSize != Connection::kPageSize || !m_first.cipher)
        RefuseCopy(QStringLiteral("its first page names another page size"));
    // A copy written just now whose time stays as it is could change after
    // its check unseen: it is not held to a check it cannot keep.
    if (!m_stamp)
        RefuseCopy(QStringLiteral("its time could not be set, by which a change after its check "
                                  "is seen"));
    m_opening.emplace(workers,
                      workers.submit([this] { m_facts = openCopy(m_copy, m_key, m_first); }));
}

void CopyProof::finish(const CopyFacts& source) {
    std::vector<std::pair<QString, qint64>> rows =
        proveEveryPage(m_copy, *m_first.cipher, m_workers, m_written);
    try {
        m_opening->wait();
    } catch (const DbError& error) {
        refuseFor(error, QStringLiteral("the engine could not read it"));
    }
    m_facts.rows = std::move(rows);
    // With every index held against its table in the source's account, a
    // copy that holds other rows can only be the copy's own fault.
    if (const QString differs = copyDiffers(m_facts, source); !differs.isEmpty())
        RefuseCopy(QStringLiteral("it does not hold what the database holds (%1)").arg(differs));
    if (!m_stamp || StampOf(m_copy) != m_stamp)
        RefuseCopy(QStringLiteral("it changed while it was checked"));
    RememberContentChecked(*m_stamp);
}

} // namespace qm
