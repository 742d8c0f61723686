// The database layer against its floors, on generated schools, in one run:
//   1. compaction as a start runs it (a whole process, compaction_child, which
//      links only what compaction uses) against the sqlite3 shell's VACUUM INTO
//      of a plaintext copy plus an fsync (a whole process);
//   2. the program's full read of the database (its integrity check) against
//      PRAGMA integrity_check of the plaintext copy with default settings;
//   3. a student lookup at 5,000 students against 500;
//   4. the backup and the checked restore against a copy made as `cp` does;
//   5. (figures only) 4 KB against 8 KB pages over the integrity check, the
//      cash-book sums, lookups and compaction.
// Prints each goal as met or missed and exits 1 when one is missed.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "core/FileReplace.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/CipherFile.h"
#include "db/Compaction.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/DecryptedView.h"
#include "db/RowSet.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

using namespace qm;
using namespace qm::bench;

namespace {

constexpr int kRepeats = 3;
constexpr int kLookups = 2000;

Goals goals;

void removeIfThere(const QString& path) {
    if (QFile::exists(path))
        removeDatabaseFile(path);
}

constexpr int kProcessRuns = 5;

// A plaintext copy of the same data for the baselines (not timed).
void plaintextCopy(const QString& source, const QString& target) {
    Connection db;
    db.open(source, DatabaseKey(), true);
    db.exec(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {target});
    db.exec(QStringLiteral("PRAGMA plain.page_size = %1").arg(Connection::kPageSize));
    {
        Transaction unit(db);
        db.scalar(QStringLiteral("SELECT sqlcipher_export('plain')"));
        unit.commit();
    }
    db.exec(QStringLiteral("DETACH DATABASE plain"));
    db.close();
    syncFile(target);
}

// The engine's full check of a plaintext copy, with the engine's default settings.
void integrityCheckPlain(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("full read: cannot open the plaintext copy");
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    const bool ok =
        sqlite3_step(check) == SQLITE_ROW &&
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    sqlite3_close(db);
    if (!ok)
        throw std::runtime_error("full read: the plaintext copy fails its check");
}

// Compaction as a start runs it, against what an engineer would run on a
// plaintext copy: the sqlite3 shell's VACUUM INTO with default settings,
// then an fsync of the result.  Whole processes, alternating, medians.
void compactionAndFullRead(const QString& database, const QString& folder) {
    const QString plain = folder + QStringLiteral("/plain.db");
    const QString vacuumed = folder + QStringLiteral("/vacuumed.db");
    removeIfThere(plain);
    plaintextCopy(database, plain);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // What a start does to main.mdb, in a process that loads only what it uses.
    const QString compactor =
        QCoreApplication::applicationDirPath() + QStringLiteral("/compaction_child");
    if (shell.isEmpty()) {
        goals.judge(QStringLiteral("compaction <= 1.5x VACUUM INTO"), false,
                    QStringLiteral("the sqlite3 shell is not installed"));
    } else {
        std::vector<double> compactions, vacuums;
        for (int i = 0; i < kProcessRuns; ++i) {
            QFile::remove(vacuumed);
            vacuums.push_back(secondsOf([&] {
                secondsOfProcess(shell, {plain, QStringLiteral("VACUUM INTO '%1'").arg(vacuumed)});
                syncFile(vacuumed);
            }));
            compactions.push_back(secondsOfProcess(compactor, {folder}));
        }
        const double vacuum = medianOf(vacuums), compaction = medianOf(compactions);
        std::printf("  VACUUM INTO, plaintext copy, + fsync (process) median %7.3f s  (%lld -> "
                    "%lld bytes)\n",
                    vacuum, static_cast<long long>(QFileInfo(plain).size()),
                    static_cast<long long>(QFileInfo(vacuumed).size()));
        std::printf("  compaction as at start-up (process)            median %7.3f s  (%lld "
                    "bytes)\n",
                    compaction, static_cast<long long>(QFileInfo(database).size()));
        goals.ratioAtMost(QStringLiteral("compaction <= 1.5x VACUUM INTO"), compaction / vacuum,
                          1.5);
        QFile::remove(vacuumed);
    }

    // The program's full read of a file (the check of a complete database)
    // against the engine's integrity check of the plaintext copy.
    std::vector<double> plainChecks, keyedChecks;
    bool complete = true;
    integrityCheckPlain(plain); // neither side pays for the first read of its file
    complete = IsCompleteDatabase(database, DatabaseKey());
    for (int i = 0; i < kRepeats + 2; ++i) {
        plainChecks.push_back(secondsOf([&] { integrityCheckPlain(plain); }));
        keyedChecks.push_back(
            secondsOf([&] { complete = IsCompleteDatabase(database, DatabaseKey()) && complete; }));
    }
    const double plaintext = medianOf(plainChecks), encrypted = medianOf(keyedChecks);
    std::printf("  integrity_check, plaintext copy, defaults      median %7.3f s\n", plaintext);
    std::printf("  full read of the keyed database (its check)    median %7.3f s\n", encrypted);
    if (!complete)
        goals.judge(QStringLiteral("the database reads as complete"), false,
                    QStringLiteral("it does not"));
    goals.ratioAtMost(QStringLiteral("full read <= 3x integrity_check of a plaintext copy"),
                      encrypted / plaintext, 3.0);
    removeIfThere(plain);
}

// The student windows' load: the master row and the current session's row.
// Lookups of random students in one open database, timed a pass at a time.
class Lookups {
public:
    Lookups(const QString& path, int students) {
        m_db.open(path, DatabaseKey());
        m_session = m_db.scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
        std::mt19937 random(7);
        m_numbers.resize(kLookups);
        for (int& number : m_numbers)
            number = 1 + int(random() % unsigned(students));
        run(); // warm: the goal is how lookups grow with the school, not the first read
    }
    double timedPass() {
        return secondsOf([this] { run(); });
    }
    bool foundAny() const { return m_seen != 0; }

private:
    void run() {
        for (int vno : m_numbers) {
            RowSet student = RowSet::openTable(m_db, QStringLiteral("school"),
                                               QStringLiteral("WHERE vno = ?"), {vno});
            m_seen += student.bytes(29).size() + student.text(1).size();
            RowSet fees =
                RowSet::openTable(m_db, m_session, QStringLiteral("WHERE vno = ?"), {vno});
            m_seen += qint64(fees.number(8));
        }
    }

    Connection m_db;
    QString m_session;
    std::vector<int> m_numbers;
    qint64 m_seen = 0;
};

// Both sizes open side by side and timed in turn, medians: a burst of other
// work on the machine falls on both alike.
void studentLookups(const QString& folder) {
    const int sizes[2] = {500, 5000};
    QString paths[2];
    for (int i = 0; i < 2; ++i) {
        SampleSchoolSize size;
        size.students = sizes[i];
        size.cashBookRows = 3000;
        paths[i] = folder + QStringLiteral("/lookup%1.mdb").arg(sizes[i]);
        WriteSampleSchool(paths[i], DatabaseKey(), size);
    }
    double perSize[2] = {};
    {
        Lookups small(paths[0], sizes[0]), large(paths[1], sizes[1]);
        std::vector<double> times[2];
        for (int i = 0; i < kProcessRuns + 2; ++i) {
            times[0].push_back(small.timedPass());
            times[1].push_back(large.timedPass());
        }
        if (!small.foundAny() || !large.foundAny())
            throw std::runtime_error("lookups found nothing");
        for (int i = 0; i < 2; ++i) {
            perSize[i] = medianOf(times[i]);
            std::printf("  %d lookups at %5d students %7.3f s (%.1f us each, median)\n", kLookups,
                        sizes[i], perSize[i], 1e6 * perSize[i] / kLookups);
        }
    }
    for (const QString& path : paths)
        removeIfThere(path);
    goals.ratioAtMost(QStringLiteral("lookup at 5,000 students <= 1.5x at 500"),
                      perSize[1] / perSize[0], 1.5);
}

void backupAndRestore(const QString& database, const QString& folder) {
    const QString backup = folder + QStringLiteral("/backup.qbk");
    const QString copy = folder + QStringLiteral("/copy.mdb");
    bench::RecordingMessages sink;
    MessageSink* previous = Messages::setSink(&sink);
    clsHuffman codec;
    OpenDatabase();
    copyLikeCp(database, copy); // the first read of the file is nobody's cost
    double backupSeconds = 1e300;
    std::vector<double> copies, restores;
    bool restored = true;
    for (int i = 0; i < kRepeats; ++i) {
        copies.push_back(secondsOf([&] { copyLikeCp(database, copy); }));
        backupSeconds =
            std::min(backupSeconds, secondsOf([&] { codec.EncodeFile(database, backup); }));
        restores.push_back(
            secondsOf([&] { restored = RestoreDatabase(codec, backup) && restored; }));
    }
    // The restore against the copy as medians of the same runs.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double copySeconds = median(copies);
    const double restoreSeconds = median(restores);
    CloseDatabase();
    // Where the restore's time goes.
    const QString decoded = folder + QStringLiteral("/decoded.mdb");
    const double decodeSeconds = bestOf(kRepeats, [&] { codec.DecodeToFile(backup, decoded); });
    const double checkSeconds = bestOf(kRepeats, [&] {
        if (!RestoredDatabaseProblem(decoded, DatabaseKey()).isEmpty())
            throw std::runtime_error("the decoded database fails its check");
    });
    // Its two parts: every page proved (on a few threads), then the engine's
    // page-by-page check reading the decrypted pages through the program's
    // read-only view of the file.
    const FirstPage first = CheckFirstPage(decoded, DatabaseKey());
    const double proveSeconds =
        bestOf(kRepeats, [&] { AuthenticateEveryPage(decoded, *first.cipher); });
    const double quickCheckSeconds = bestOf(kRepeats, [&] {
        const DecryptedView view(decoded, *first.cipher);
        Connection db;
        db.openView(view);
        if (db.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
            throw std::runtime_error("the decoded database fails its quick check");
    });
    QFile::remove(decoded);
    Messages::setSink(previous);
    std::printf("  copy as cp does            %7.3f s  (%lld bytes)\n", copySeconds,
                static_cast<long long>(QFileInfo(database).size()));
    std::printf("  backup                     %7.3f s  (%lld bytes)\n", backupSeconds,
                static_cast<long long>(QFileInfo(backup).size()));
    std::printf("  restore, checked, reopened %7.3f s  (median of %d, as the copy)\n",
                restoreSeconds, kRepeats);
    std::printf("    of which decoding %.3f s, the check %.3f s (every page proved %.3f s, "
                "quick_check of the decrypted view %.3f s)\n",
                decodeSeconds, checkSeconds, proveSeconds, quickCheckSeconds);
    if (!restored)
        goals.judge(QStringLiteral("every restore succeeded"), false, sink.last);
    goals.ratioAtMost(QStringLiteral("backup <= 1.5x cp"), backupSeconds / copySeconds, 1.5);
    goals.ratioAtMost(QStringLiteral("restore with its check <= 3x cp"),
                      restoreSeconds / copySeconds, 3.0);
    removeIfThere(copy);
    QFile::remove(backup);
}

// ---- 4 KB against 8 KB pages, on the engine directly (the program opens
// only its own page sizes) ----

sqlite3* openKeyed(const QString& path, int pageSize) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QByteArray key = DatabaseKey().toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize) +
                              "; PRAGMA cache_size = -" + QByteArray::number(Connection::kCacheKiB);
    sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("page sizes: cannot open a copy");
    return db;
}

void exec(sqlite3* db, const QByteArray& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "";
        sqlite3_free(error);
        throw std::runtime_error("page sizes: " + why);
    }
}

// Exports `source` (of `sourcePage` pages) into a new file of `pageSize` pages.
void exportWithPageSize(const QString& source, int sourcePage, const QString& target,
                        int pageSize) {
    sqlite3* db = openKeyed(source, sourcePage);
    // As compaction does: the copy takes the source's key and salt.
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS copy", -1, &attach, nullptr);
    const QByteArray file = QFile::encodeName(target);
    sqlite3_bind_text(attach, 1, file.constData(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("page sizes: cannot attach");
    exec(db, "PRAGMA copy.cipher_page_size = " + QByteArray::number(pageSize) +
                 "; PRAGMA copy.journal_mode = OFF; PRAGMA copy.synchronous = OFF; "
                 "PRAGMA copy.cache_size = -" +
                 QByteArray::number(Connection::kCacheKiB) +
                 "; BEGIN; SELECT sqlcipher_export('copy'); "
                 "COMMIT; DETACH DATABASE copy");
    sqlite3_close(db);
    syncFile(target);
}

void pageSizes(const QString& database, const QString& folder) {
    std::printf("  %-34s %9s %9s\n", "best of 3, seconds", "4 KB", "8 KB");
    const int sizes[2] = {4096, 8192};
    double integrity[2], sums[2], found[2], compaction[2];
    for (int i = 0; i < 2; ++i) {
        const QString path = folder + QStringLiteral("/pages%1.mdb").arg(sizes[i]);
        const QString copy = folder + QStringLiteral("/pages%1-copy.mdb").arg(sizes[i]);
        exportWithPageSize(database, Connection::kPageSize, path, sizes[i]);
        integrity[i] = bestOf(kRepeats, [&] {
            sqlite3* db = openKeyed(path, sizes[i]);
            exec(db, "PRAGMA integrity_check");
            sqlite3_close(db);
        });
        sums[i] = bestOf(kRepeats, [&] {
            sqlite3* db = openKeyed(path, sizes[i]);
            exec(db, "SELECT Sum(WithdrawalAmount), Sum(DepositAmount) FROM transactions; "
                     "SELECT Sum(DepositAmount) FROM Ledger; SELECT * FROM totals");
            sqlite3_close(db);
        });
        found[i] = bestOf(kRepeats, [&] {
            sqlite3* db = openKeyed(path, sizes[i]);
            sqlite3_stmt* lookup = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM school WHERE vno = ?", -1, &lookup, nullptr);
            std::mt19937 random(11);
            for (int n = 0; n < kLookups; ++n) {
                sqlite3_bind_int(lookup, 1, 1 + int(random() % 4000));
                while (sqlite3_step(lookup) == SQLITE_ROW)
                    sqlite3_column_bytes(lookup, 29);
                sqlite3_reset(lookup);
            }
            sqlite3_finalize(lookup);
            sqlite3_close(db);
        });
        compaction[i] = bestOf(kRepeats, [&] {
            QFile::remove(copy);
            exportWithPageSize(path, sizes[i], copy, sizes[i]);
        });
        QFile::remove(copy);
        QFile::remove(path);
    }
    std::printf("  %-34s %9.3f %9.3f\n", "open and integrity check", integrity[0], integrity[1]);
    std::printf("  %-34s %9.3f %9.3f\n", "open and cash-book sums", sums[0], sums[1]);
    std::printf("  %-34s %9.3f %9.3f\n", "open and 2000 student lookups", found[0], found[1]);
    std::printf("  %-34s %9.3f %9.3f\n", "compaction (export, one sync)", compaction[0],
                compaction[1]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        ProgramFolder::setPath(dir.path());
        const QString database = ProgramFolder::database();
        const SampleSchoolSize school;
        const double made = secondsOf([&] { WriteSampleSchool(database, DatabaseKey(), school); });
        std::printf("Generated school: %lld bytes, %d students with photographs, %d sessions, "
                    "%d cash-book rows (made in %.1f s); pages of %d bytes\n",
                    static_cast<long long>(QFileInfo(database).size()), school.students,
                    school.sessions, school.cashBookRows, made, Connection::kPageSize);

        std::printf("\n== Compaction and a full read\n");
        compactionAndFullRead(database, dir.path());
        std::printf("\n== Student lookups\n");
        studentLookups(dir.path());
        std::printf("\n== Backup and restore\n");
        backupAndRestore(database, dir.path());
        std::printf("\n== Page sizes (figures only)\n");
        pageSizes(database, dir.path());
    } catch (const std::exception& error) {
        std::printf("benchmark stopped: %s\n", error.what());
        return 1;
    }
    std::printf("\n%d goal(s) missed\n", goals.missed());
    return goals.missed() == 0 ? 0 : 1;
}
