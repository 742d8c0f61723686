// The database layer against its floors, on generated schools, in one run:
//   1. compaction as a start runs it (a whole process, compaction_child, which
//      links only what compaction uses): its time against the sqlite3 shell's
//      VACUUM INTO of a plaintext copy plus an fsync (a whole process) at
//      85 MB and 1 GB, also with both pinned to two cores (an office PC), and
//      its peak memory above the process's own before it at 85 MB, 300 MB and
//      1 GB;
//   2. the program's full read of the database (its integrity check) against
//      PRAGMA integrity_check of the plaintext copy with default settings;
//   3. a student lookup at 5,000 students against 500;
//   4. the backup and the checked restore against a copy made as `cp` does,
//      with the full check the restore leaves to the next start beside it;
//   5. (figures only) 4 KB against 8 KB pages over the integrity check, the
//      cash-book sums, lookups and compaction.
// Medians everywhere.  Prints each goal as met or missed and exits 1 when one
// is missed.  db_bench --schools <folder> keeps the generated schools there
// (written on the first run, about 1.4 GB) for later runs.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "app/Startup.h"
#include "core/DbError.h"
#include "core/FileReplace.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Compaction.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "db/RowSet.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "storage/AccountWalk.h"
#include "storage/DecryptedView.h"
#include "storage/FileCipher.h"
#include "storage/FirstPage.h"
#include "storage/PageAccount.h"

#include <QCoreApplication>
#include <QDir>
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

// The sizes of school compaction is measured at: its memory at each, its
// time against VACUUM INTO at the first and the last.
struct SchoolFile {
    int megabytes;
    QString path;
    bool timed;
};

// A compaction's memory as compaction_child prints it.
struct CompactionMemory {
    qint64 before = 0; // resident, just before it started
    qint64 peak = 0;   // from then to its end
    bool restarted = false;
};

CompactionMemory memoryOf(const ProcessRun& run) {
    const QList<QByteArray> words = run.output.trimmed().split(' ');
    if (words.size() != 4 || words.at(0) != "memory")
        throw std::runtime_error("compaction_child printed no memory: " + run.output.toStdString());
    return {words.at(1).toLongLong(), words.at(2).toLongLong(), words.at(3) == "1"};
}

QString mebibytes(qint64 bytes) {
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MiB");
}

// The sqlite3 shell's arguments for VACUUM INTO of `plain` into `vacuumed`.
QStringList vacuumInto(const QString& plain, const QString& vacuumed) {
    return {plain, QStringLiteral("VACUUM INTO '%1'").arg(vacuumed)};
}

// The compaction against VACUUM INTO as an office PC runs them: both
// processes pinned to two cores, in turn, medians; their processor time beside.
void compactionOnTwoCores(int megabytes, const QString& compactor, const QString& programFolder,
                          const QString& shell, const QString& plain, const QString& vacuumed) {
    const std::vector<int> twoCores = {0, 1};
    std::vector<double> compactions, compactionCpu, vacuums, vacuumCpu;
    for (int i = 0; i < kProcessRuns; ++i) {
        QFile::remove(vacuumed);
        ProcessRun vacuum;
        vacuums.push_back(secondsOf([&] {
            vacuum = runProcess(shell, vacuumInto(plain, vacuumed), twoCores);
            syncFile(vacuumed);
        }));
        vacuumCpu.push_back(vacuum.cpuSeconds);
        const ProcessRun run = runProcess(compactor, {programFolder}, twoCores);
        compactions.push_back(run.seconds);
        compactionCpu.push_back(run.cpuSeconds);
    }
    const double compaction = medianOf(compactions), vacuum = medianOf(vacuums);
    std::printf("  on two cores (0 and 1), medians of %d runs in turn:\n", kProcessRuns);
    std::printf("  compaction as at start-up (process)            median %7.3f s  (processor "
                "%.3f s)\n",
                compaction, medianOf(compactionCpu));
    std::printf("  VACUUM INTO, plaintext copy, + fsync (process) median %7.3f s  (processor "
                "%.3f s)\n",
                vacuum, medianOf(vacuumCpu));
    goals.ratioAtMost(
        QStringLiteral("compaction <= 1.5x VACUUM INTO, both on two cores, %1 MB").arg(megabytes),
        compaction / vacuum, 1.5);
}

// Compaction as a start runs it (compaction_child, a whole process, on a
// copy of the school as main.mdb of a program folder of its own), against
// what an engineer would run on a plaintext copy: the sqlite3 shell's VACUUM
// INTO with default settings, then an fsync of the result, also a whole
// process.  Runs alternate; figures are medians.  Its memory is the peak
// resident size of the whole compaction process above its own just before
// the compaction starts (the process's high-water mark restarted there).
void compaction(const SchoolFile& school, const QString& folder) {
    const QString programFolder = folder + QStringLiteral("/compaction");
    QDir(programFolder).removeRecursively();
    QDir().mkpath(programFolder);
    const QString database = programFolder + QStringLiteral("/main.mdb");
    copyLikeCp(school.path, database); // not timed; the first read of the file is nobody's cost
    const qint64 fileBytes = QFileInfo(database).size();
    const QString compactor =
        QCoreApplication::applicationDirPath() + QStringLiteral("/compaction_child");
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString plain = folder + QStringLiteral("/plain.db");
    const QString vacuumed = folder + QStringLiteral("/vacuumed.db");
    std::printf("  -- %d MB school: %lld bytes\n", school.megabytes,
                static_cast<long long>(fileBytes));
    if (school.timed && !shell.isEmpty()) {
        removeIfThere(plain);
        plaintextCopy(school.path, plain);
    }
    std::vector<double> compactions, vacuums, peaks;
    bool restarted = true;
    qint64 before = 0;
    const int runs = school.timed ? kProcessRuns : 3;
    for (int i = 0; i < runs; ++i) {
        if (school.timed && !shell.isEmpty()) {
            QFile::remove(vacuumed);
            vacuums.push_back(secondsOf([&] {
                runProcess(shell, vacuumInto(plain, vacuumed));
                syncFile(vacuumed);
            }));
        }
        const ProcessRun run = runProcess(compactor, {programFolder});
        const CompactionMemory memory = memoryOf(run);
        compactions.push_back(run.seconds);
        peaks.push_back(double(memory.peak - memory.before));
        restarted = restarted && memory.restarted;
        before = memory.before;
    }
    const double compactionSeconds = medianOf(compactions);
    // The goal is judged on the largest run: memory a start may need.
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    std::printf("  compaction as at start-up (process)            median %7.3f s\n",
                compactionSeconds);
    std::printf("  its peak memory above its own before it (%lld bytes resident then): largest "
                "of %d runs %s, median %s, %.2fx the file (high-water mark %s)\n",
                static_cast<long long>(before), runs, qPrintable(mebibytes(qint64(peak))),
                qPrintable(mebibytes(qint64(medianOf(peaks)))), peak / double(fileBytes),
                restarted ? "restarted there" : "NOT restarted: the process's whole life");
    goals.judge(
        QStringLiteral("compaction memory <= 64 MiB above its own, %1 MB").arg(school.megabytes),
        peak <= 64.0 * (1 << 20),
        QStringLiteral("%1, %2x the file")
            .arg(mebibytes(qint64(peak)))
            .arg(peak / double(fileBytes), 0, 'f', 2));
    if (school.timed) {
        if (shell.isEmpty()) {
            goals.judge(
                QStringLiteral("compaction <= 1.5x VACUUM INTO, %1 MB").arg(school.megabytes),
                false, QStringLiteral("the sqlite3 shell is not installed"));
        } else {
            const double vacuum = medianOf(vacuums);
            std::printf("  VACUUM INTO, plaintext copy, + fsync (process) median %7.3f s  (%lld -> "
                        "%lld bytes)\n",
                        vacuum, static_cast<long long>(QFileInfo(plain).size()),
                        static_cast<long long>(QFileInfo(vacuumed).size()));
            goals.ratioAtMost(
                QStringLiteral("compaction <= 1.5x VACUUM INTO, %1 MB").arg(school.megabytes),
                compactionSeconds / vacuum, 1.5);
            compactionOnTwoCores(school.megabytes, compactor, programFolder, shell, plain,
                                 vacuumed);
        }
    }
    QFile::remove(vacuumed);
    removeIfThere(plain);
    QDir(programFolder).removeRecursively();
}

// The program's full read of the database (its integrity check) against
// PRAGMA integrity_check of a plaintext copy with default settings.
void fullRead(const QString& database, const QString& folder) {
    const QString plain = folder + QStringLiteral("/plain.db");
    removeIfThere(plain);
    plaintextCopy(database, plain);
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
    // In turn, medians of each: the copy, the backup and the restore, whose
    // check is the whole of what a start checks.
    std::vector<double> copies, backups, restores;
    bool restored = true;
    for (int i = 0; i < kProcessRuns; ++i) {
        copies.push_back(secondsOf([&] { copyLikeCp(database, copy); }));
        backups.push_back(secondsOf([&] { codec.EncodeFile(database, backup); }));
        restores.push_back(
            secondsOf([&] { restored = RestoreDatabase(codec, backup) && restored; }));
    }
    const double copySeconds = medianOf(copies);
    const double backupSeconds = medianOf(backups);
    const double restoreSeconds = medianOf(restores);
    CloseDatabase();
    // Where the restore's time goes.
    const QString decoded = folder + QStringLiteral("/decoded.mdb");
    const double decodeSeconds = medianOf(kRepeats, [&] { codec.DecodeToFile(backup, decoded); });
    // Each time on a file not checked before, as each restore decodes one: a
    // file found fit is not read again while it stays as it is.
    std::vector<double> checks;
    for (int i = 0; i < kRepeats; ++i) {
        const QString unchecked = folder + QStringLiteral("/unchecked%1.mdb").arg(i);
        copyLikeCp(decoded, unchecked);
        checks.push_back(secondsOf([&] {
            if (!RestoredDatabaseProblem(unchecked, DatabaseKey()).isEmpty())
                throw std::runtime_error("the decoded database fails its check");
        }));
        removeIfThere(unchecked);
    }
    const double checkSeconds = medianOf(checks);
    // Its two parts: every page accounted for (each proved, each used once,
    // on a few workers), then the engine's page-by-page check reading the
    // decrypted pages through the program's read-only view of the file.
    const FirstPage first = CheckFirstPage(decoded, DatabaseKey());
    WorkerPool workers(AccountWorkers(), &FileCipher::releaseThreadContexts);
    const double accountSeconds = medianOf(kRepeats, [&] {
        AccountEveryPage(decoded, *first.cipher, workers, PageAccount::Limits::Checked);
    });
    const double quickCheckSeconds = medianOf(kRepeats, [&] {
        const DecryptedView view(decoded, *first.cipher);
        Connection db;
        db.openView(view);
        if (db.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
            throw std::runtime_error("the decoded database fails its quick check");
    });
    QFile::remove(decoded);
    Messages::setSink(previous);
    std::printf("  medians of %d runs in turn:\n", kProcessRuns);
    std::printf("  copy as cp does            %7.3f s  (%lld bytes)\n", copySeconds,
                static_cast<long long>(QFileInfo(database).size()));
    std::printf("  backup                     %7.3f s  (%lld bytes)\n", backupSeconds,
                static_cast<long long>(QFileInfo(backup).size()));
    std::printf("  restore, checked, reopened %7.3f s (%.2fx the copy)\n", restoreSeconds,
                restoreSeconds / copySeconds);
    std::printf("    of which decoding %.3f s, the check %.3f s (every page accounted for "
                "%.3f s, quick_check of the decrypted view %.3f s)\n",
                decodeSeconds, checkSeconds, accountSeconds, quickCheckSeconds);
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
    std::printf("  %-34s %9s %9s\n", "median of 3, seconds", "4 KB", "8 KB");
    const int sizes[2] = {4096, 8192};
    double integrity[2], sums[2], found[2], compaction[2];
    for (int i = 0; i < 2; ++i) {
        const QString path = folder + QStringLiteral("/pages%1.mdb").arg(sizes[i]);
        const QString copy = folder + QStringLiteral("/pages%1-copy.mdb").arg(sizes[i]);
        exportWithPageSize(database, Connection::kPageSize, path, sizes[i]);
        integrity[i] = medianOf(kRepeats, [&] {
            sqlite3* db = openKeyed(path, sizes[i]);
            exec(db, "PRAGMA integrity_check");
            sqlite3_close(db);
        });
        sums[i] = medianOf(kRepeats, [&] {
            sqlite3* db = openKeyed(path, sizes[i]);
            exec(db, "SELECT Sum(WithdrawalAmount), Sum(DepositAmount) FROM transactions; "
                     "SELECT Sum(DepositAmount) FROM Ledger; SELECT * FROM totals");
            sqlite3_close(db);
        });
        found[i] = medianOf(kRepeats, [&] {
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
        compaction[i] = medianOf(kRepeats, [&] {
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
    QString kept;
    if (!bench::schoolsFolderOption(app.arguments(), &kept))
        return 2;
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        // The generated schools, written once into the kept folder when one
        // is given and used as they are on later runs.
        const QString schools = kept.isEmpty() ? dir.path() : kept;
        QDir().mkpath(schools);
        std::vector<SchoolFile> files;
        for (const auto& [megabytes, timed] : {std::pair{85, true}, {300, false}, {1000, true}}) {
            files.push_back({megabytes, keptSampleSchool(schools, megabytes), timed});
        }
        ProgramFolder::setPath(dir.path() + QStringLiteral("/program"));
        QDir().mkpath(ProgramFolder::path());
        const QString database = ProgramFolder::database();
        copyLikeCp(files.front().path, database);
        const SampleSchoolSize school = SampleSchoolOfBytes();
        std::printf("Generated school: %lld bytes, %d pupils on roll with photographs and %d who "
                    "left, %d sessions, %d cash-book rows, marks; pages of %d bytes\n",
                    static_cast<long long>(QFileInfo(database).size()), school.students,
                    school.leaverCount(), school.sessions, school.cashBookRows,
                    Connection::kPageSize);

        std::printf("\n== Compaction: time at 85 MB and 1 GB, memory at 85 MB, 300 MB and 1 GB\n");
        for (const SchoolFile& file : files)
            compaction(file, dir.path());
        std::printf("\n== A full read\n");
        fullRead(database, dir.path());
        std::printf("\n== Student lookups\n");
        studentLookups(dir.path());
        std::printf("\n== Backup and restore\n");
        backupAndRestore(database, dir.path());
        std::printf("\n== Page sizes (figures only)\n");
        pageSizes(database, dir.path());
    } catch (const DbError& error) {
        std::printf("benchmark stopped: %s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception& error) {
        std::printf("benchmark stopped: %s\n", error.what());
        return 1;
    }
    std::printf("\n%d goal(s) missed\n", goals.missed());
    return goals.missed() == 0 ? 0 : 1;
}
