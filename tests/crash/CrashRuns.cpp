// Crash runs: every file-writing operation is run in a child process that dies
// (or whose step fails) at its Nth file-writing step, for N = 1, 2, ... until
// the operation completes without reaching N.  After each run the program is
// started as it starts for the user, and main.mdb must open with the key, pass
// the integrity check and hold either the whole state before the operation or
// the whole state after it; an operation that reported success must have left
// the state after it, one that reported failure the state before it.  A
// journal the start leaves must hold nothing main.mdb still needs.  The saves
// of daily work (SaveOperations.cpp) must also change only their own tables,
// by their own rows, and show their failure message whenever they fail.
//
// Steps are counted and faulted by StepFaults.cpp.  CI runs an even sample of
// the steps; by hand, QUILLMERE_CRASH_FULL=1 runs them all (QUILLMERE_CRASH_STRIDE,
// QUILLMERE_CRASH_SHARD and QUILLMERE_CRASH_FAULTS thin or split that sweep, see
// stepsToRun and Sweep::run), and QUILLMERE_CRASH_TRACE=1 names each step of a
// child on standard error.
#include "SaveOperations.h"
#include "StepFaults.h"
#include "app/Startup.h"
#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Messages.h"
#include "core/Passwords.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "db/FreshDatabase.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "setup/Sessions.h"
#include "setup/WizardFinish.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qm::crash {
namespace {

// ----------------------------------------------------------- child side

// The start of the program after a crash, as main() and the start-up window
// run it.  The one place to change when start-up changes.
bool StartAsTheProgramDoes() {
    if (!RunStartupSteps([](const QString&) {}))
        return false;
    IsSchoolSetUp();
    return true;
}

// An operation may be named with the conditions it runs under, after a "+":
// "startup+linked+unlinked" is a start with main.mdb a link to a file in a
// folder of its own, on a file system that refuses hard links.
QString baseOf(const QString& op) {
    return op.section(QLatin1Char('+'), 0, 0);
}

bool runsUnder(const QString& op, const char* condition) {
    return op.split(QLatin1Char('+')).mid(1).contains(QLatin1String(condition));
}

// Where a linked main.mdb's file is, in the program folder's "store" folder.
const char* const kLinkedFile = "store/school.mdb";

// A copy kept by an interrupted compaction, holding work the backup lacks.
const char* const kKeptCopy = "ComTemp-kept-20090511-120000.mdb";

void writeLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QByteArray digestOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Whether a file in the folder (or the linked file's) holds the kept copy's
// bytes, under any name.
bool keptCopyIsThere(const QString& digest) {
    for (const QString& path :
         {ProgramFolder::path(), ProgramFolder::file(QStringLiteral("store"))}) {
        const QDir dir(path);
        for (const QString& name : dir.entryList({QStringLiteral("*.mdb")}, QDir::Files)) {
            if (digestOf(dir.filePath(name)) == digest.toLatin1())
                return true;
        }
    }
    return false;
}

// The file system's conditions for a run or a start of `op`: hard links
// refused, and in a run, the compacted copy changed as it is renamed onto
// main.mdb (a disk that changes it on the way).
void setConditions(const QString& op, bool running) {
    if (runsUnder(op, "unlinked"))
        refuseLinks(EPERM);
    if (running && runsUnder(op, "copy-changed"))
        watchRenames([](const char* from, const char* to) {
            const QByteArray source(from);
            const QByteArray target(to);
            if (!source.endsWith("/ComTemp.mdb") ||
                !(target.endsWith("/main.mdb") || target.endsWith("/school.mdb")))
                return;
            QFile file(QFile::decodeName(from));
            if (file.open(QIODevice::ReadWrite))
                file.resize(file.size() - Connection::kPageSize);
        });
}

// Records every message; answers OK (Yes to a question).
struct LoggedMessages final : MessageSink {
    QStringList texts;
    MessageAnswer show(const MessageRequest& request) override {
        texts << request.text.simplified();
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

const QString kSchoolSession = QStringLiteral("2009");
const QString kNewSession = QStringLiteral("2010");

QString backupFolder() {
    return ProgramFolder::file(QStringLiteral("backups"));
}

QString onlyBackupFile() {
    const QStringList files =
        QDir(backupFolder()).entryList({QStringLiteral("*.qbk")}, QDir::Files);
    return files.isEmpty() ? QString() : QDir(backupFolder()).filePath(files.first());
}

// Every table's rows as a multiset (compaction may renumber rowids), and the
// schema.  Password hashes are salted afresh each time: only their length counts.
QStringList tableDigests(Connection& db) {
    QStringList out;
    Statement tables = db.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    QList<QPair<QString, QString>> objects;
    while (tables.step())
        objects.append({tables.value(0).toString(), tables.value(1).toString()});
    for (const auto& [name, sql] : objects) {
        QStringList rows;
        if (sql.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)) {
            Statement select = db.prepare(
                QStringLiteral("SELECT * FROM \"%1\"").arg(QString(name).replace('"', "\"\"")));
            while (select.step()) {
                QString row;
                for (int c = 0; c < select.columnCount(); ++c) {
                    const QVariant v = select.value(c);
                    const QString text = select.columnName(c) == QLatin1String("pass")
                                             ? QString::number(v.toString().size())
                                             : v.toString();
                    row +=
                        QString::number(v.typeId()) + QLatin1Char(':') + text + QLatin1Char('\x1f');
                }
                rows << QString::fromLatin1(
                    QCryptographicHash::hash(row.toUtf8(), QCryptographicHash::Sha256).toHex());
            }
        }
        rows.sort();
        const QByteArray all = (sql + QLatin1Char('\n') + rows.join(QLatin1Char('\n'))).toUtf8();
        out << QStringLiteral("%1=%2/%3")
                   .arg(name)
                   .arg(rows.size())
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(all, QCryptographicHash::Sha256).toHex().left(16)));
    }
    return out;
}

QString stateOf(const QString& path) {
    Connection db;
    try {
        db.open(path, DatabaseKey());
    } catch (const DbError& error) {
        return QStringLiteral("unreadable: ") + error.message();
    }
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok"))
        return QStringLiteral("damaged: ") + integrity;
    return tableDigests(db).join(QLatin1Char(' '));
}

// A school with its first session and forty students, the database open.
void setUpSchool() {
    OpenDatabase();
    if (WizardFinish(DbConnection())
            .run({kSchoolSession, QStringLiteral("admin"), QStringLiteral("pw"),
                  QStringLiteral("pw")}) != WizardFinish::Result::Done)
        throw std::runtime_error("the school could not be set up");
    Connection& db = DbConnection();
    db.exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School'"));
    for (int vno = 1; vno <= 40; ++vno) {
        const int onRoll = vno % 7 == 0 ? 0 : 1;
        db.exec(QStringLiteral("INSERT INTO school (vno, name, inschool, tuition_fee, "
                               "transport_fee) VALUES (?, ?, ?, ?, ?)"),
                {vno, QStringLiteral("Student %1").arg(vno), onRoll, 1000 + vno, 300});
        db.exec(QStringLiteral("INSERT INTO \"%1\" (vno, inschool, AnnualPaid) VALUES (?, ?, ?)")
                    .arg(kSchoolSession),
                {vno, onRoll, 50.25 * vno});
    }
}

void makeBackupHere() {
    CloseDatabase();
    QDir().mkpath(backupFolder());
    clsHuffman coder;
    MakeBackup(coder, backupFolder());
    if (onlyBackupFile().isEmpty())
        throw std::runtime_error("no backup was made");
    OpenDatabase();
}

// The fixture the operation starts from, in an empty program folder.
void prepare(const QString& named) {
    const QString op = baseOf(named);
    InstallFreshDatabaseIfMissing();
    if (op == QLatin1String("wizard-finish"))
        return;
    if (op == QLatin1String("wizard-restore")) {
        // A backup of a school that was set up, to restore into a fresh database.
        const QString here = ProgramFolder::path();
        QTemporaryDir other;
        ProgramFolder::setPath(other.path());
        InstallFreshDatabaseIfMissing();
        setUpSchool();
        makeBackupHere();
        CloseDatabase();
        const QString made = onlyBackupFile();
        ProgramFolder::setPath(here);
        QDir().mkpath(backupFolder());
        if (!QFile::copy(made, QDir(backupFolder()).filePath(QFileInfo(made).fileName())))
            throw std::runtime_error("the backup could not be copied");
        return;
    }
    setUpSchool();
    if (FindSaveOperation(op))
        PrepareSave(op);
    if (op == QLatin1String("restore")) {
        // The backup holds this state; the database then moves on from it.
        makeBackupHere();
        DbConnection().exec(QStringLiteral("DELETE FROM school WHERE vno > 30"));
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School, later'"));
    }
    if (op == QLatin1String("backup"))
        QDir().mkpath(backupFolder());
    CloseDatabase();
    if (runsUnder(named, "kept-copy")) {
        const QString kept = ProgramFolder::file(QLatin1String(kKeptCopy));
        if (!QFile::copy(ProgramFolder::database(), kept))
            throw std::runtime_error("cannot copy the database");
        Connection db;
        db.open(kept, DatabaseKey());
        db.exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School, kept'"));
        db.close();
        writeLines(ProgramFolder::file(QStringLiteral("kept.digest")),
                   {QString::fromLatin1(digestOf(kept))});
    }
    if (runsUnder(named, "linked")) {
        QDir().mkpath(ProgramFolder::file(QStringLiteral("store")));
        if (!QFile::rename(ProgramFolder::database(),
                           ProgramFolder::file(QLatin1String(kLinkedFile))) ||
            ::symlink(kLinkedFile, QFile::encodeName(ProgramFolder::database()).constData()) != 0)
            throw std::runtime_error("cannot link main.mdb");
    }
    if (op == QLatin1String("rewrite-in-place")) {
        const QString next = ProgramFolder::file(QStringLiteral("next.mdb"));
        if (!QFile::copy(ProgramFolder::database(), next))
            throw std::runtime_error("cannot copy the database");
        Connection db;
        db.open(next, DatabaseKey());
        db.exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School, next'"));
        db.exec(QStringLiteral("UPDATE school SET tuition_fee = tuition_fee + 1"));
        // New pages at the end as well as changed ones near the start, so a
        // kill anywhere in the middle of the rewrite leaves a mix.
        // (In a scratch table of the program's: a table of its own would be refused.)
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 100) INSERT INTO tmpvreceipt (AmountWords) SELECT "
                               "hex(randomblob(2000)) FROM n"));
    }
}

// Runs the operation as the program runs it once it has started; true when
// it reported success.
bool runOperation(const QString& named, LoggedMessages& messages) {
    const QString op = baseOf(named);
    if (op == QLatin1String("startup"))
        return StartAsTheProgramDoes();
    if (op == QLatin1String("compact")) {
        CompactAndRepair();
        return true; // it reports nothing; reopening throws on failure
    }
    if (op == QLatin1String("compact-by-export")) {
        // The way a failed copy by the second engine falls back to.
        SetFastCompaction(false);
        CompactAndRepair();
        return true;
    }
    if (op == QLatin1String("backup")) {
        clsHuffman coder;
        MakeBackup(coder, backupFolder());
        return messages.texts.size() == 1 &&
               messages.texts.first().startsWith(QLatin1String("Your database is now Backed up"));
    }
    if (op == QLatin1String("restore")) {
        clsHuffman coder;
        return RestoreDatabase(coder, onlyBackupFile());
    }
    if (op == QLatin1String("wizard-restore")) {
        clsHuffman coder;
        return RestoreDatabase(coder, onlyBackupFile(), QStringLiteral("Master_Database_bk.mdb"));
    }
    if (op == QLatin1String("new-session")) {
        SessionCreator creator(DbConnection(), [] {});
        return creator.create(kNewSession, true) == SessionCreator::Result::Created;
    }
    if (op == QLatin1String("wizard-finish")) {
        return WizardFinish(DbConnection())
                   .run({kSchoolSession, QStringLiteral("admin"), QStringLiteral("pw"),
                         QStringLiteral("pw")}) == WizardFinish::Result::Done;
    }
    if (op == QLatin1String("rewrite-in-place")) {
        // What no operation may do: the harness's own check that it sees damage.
        CloseDatabase();
        QFile next(ProgramFolder::file(QStringLiteral("next.mdb")));
        QFile main(ProgramFolder::database());
        if (!next.open(QIODevice::ReadOnly) || !main.open(QIODevice::ReadWrite))
            return false;
        while (!next.atEnd()) {
            if (main.write(next.read(4096)) < 0 || !main.flush())
                return false;
        }
        main.close();
        OpenDatabase();
        return true;
    }
    throw std::runtime_error("unknown operation");
}

// The child's entry: crash_runs --child <mode> <folder> <result file> [<op> [<step> kill|fail]]
int childMain(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetPasswordIterationsForTests(1000);
    // One day for every child, so that a sweep that runs past midnight saves
    // the same rows in every run.
    Clock::setToday(QDate(2009, 5, 12));
    LoggedMessages messages;
    Messages::setSink(&messages);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    ProgramFolder::setPath(QString::fromLocal8Bit(argv[3]));
    const QString result = QString::fromLocal8Bit(argv[4]);
    QStringList lines;
    try {
        if (mode == QLatin1String("prepare")) {
            prepare(QString::fromLocal8Bit(argv[5]));
        } else if (mode == QLatin1String("run") && argc == 8) {
            const QString op = QString::fromLocal8Bit(argv[5]);
            setConditions(op, true);
            if (baseOf(op) != QLatin1String("startup"))
                OpenDatabase();
            // A save reads what it needs before the steps are counted.
            const std::function<bool()> save =
                FindSaveOperation(op) ? SaveAction(op, messages.texts) : nullptr;
            armFault(std::atol(argv[6]),
                     std::strcmp(argv[7], "kill") == 0 ? Fault::Kill : Fault::Fail);
            bool reported = false;
            try {
                reported = save ? save() : runOperation(op, messages);
            } catch (...) {
                // An error that escapes the operation is a failure it reported.
                messages.texts << QStringLiteral("(escaped error)");
            }
            lines << QStringLiteral("steps %1").arg(disarmFault());
            lines << (reported ? QStringLiteral("reported success")
                               : QStringLiteral("reported failure"));
        } else if (mode == QLatin1String("start")) {
            const QString op = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
            setConditions(op, false);
            const bool started = StartAsTheProgramDoes();
            if (messages.texts.filter(QStringLiteral("a new database is installed")).size() > 0)
                lines << QStringLiteral("fresh database installed");
            lines << (started ? QStringLiteral("started") : QStringLiteral("start failed"));
            if (runsUnder(op, "kept-copy")) {
                QFile digest(ProgramFolder::file(QStringLiteral("kept.digest")));
                const bool there = digest.open(QIODevice::ReadOnly) &&
                                   keptCopyIsThere(QString::fromLatin1(digest.readAll().trimmed()));
                lines << (there ? QStringLiteral("kept-copy there")
                                : QStringLiteral("kept-copy gone"));
            }
            if (started) {
                CloseDatabase();
                const QString main = stateOf(ProgramFolder::database());
                // A journal a killed run left must have been played back by
                // the start: what stays of it (an empty or unfinished one)
                // changes nothing, so main.mdb read alone is the same.
                QString journal = QStringLiteral("none");
                if (QFile::exists(ProgramFolder::database() + QLatin1String("-journal"))) {
                    const QString alone = ProgramFolder::file(QStringLiteral("alone.mdb"));
                    QFile::remove(alone);
                    QFile::copy(ProgramFolder::database(), alone);
                    journal = stateOf(alone) == main ? QStringLiteral("settled")
                                                     : QStringLiteral("unsettled");
                    QFile::remove(alone);
                }
                lines << QStringLiteral("journal ") + journal;
                lines << QStringLiteral("main ") + main;
                // Only a backup checks its file: the others never write one.
                const QString backup =
                    argc > 5 && std::strcmp(argv[5], "backup") == 0 ? onlyBackupFile() : QString();
                if (backup.isEmpty()) {
                    lines << QStringLiteral("backup none");
                } else {
                    const QString decoded = ProgramFolder::file(QStringLiteral("decoded.mdb"));
                    clsHuffman coder;
                    coder.DecodeToFile(backup, decoded);
                    lines << QStringLiteral("backup ") + stateOf(decoded);
                    QFile::remove(decoded);
                }
            }
        } else {
            return 2;
        }
    } catch (...) {
        lines << QStringLiteral("exception");
    }
    lines << QStringLiteral("messages: ") + messages.texts.join(QStringLiteral(" | "));
    writeLines(result, lines);
    // Ends as a killed process would, without tearing anything down: the
    // program's own exit is not what these runs test.
    std::fflush(nullptr);
    ::_exit(0);
}

// ----------------------------------------------------------- parent side

QString g_self;

enum class Ended { Normally, Killed, Abnormally };

// A child that has not ended in this long hangs: far longer than any run.
constexpr int kChildSeconds = 240;

// Waits for the child; one that hangs has its threads' stacks printed (for
// the run's log) and is ended, and false is returned.
bool awaitChild(pid_t pid, int& status, const QStringList& args) {
    for (int tenths = 0; tenths < kChildSeconds * 10; ++tenths) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return true;
        if (ended < 0 && errno != EINTR)
            return false;
        ::usleep(100000);
    }
    std::printf("a child hangs (%s); its threads:\n", qPrintable(args.join(u' ')));
    std::fflush(stdout);
    const QByteArray command =
        "gdb -p " + QByteArray::number(pid) + " -batch -ex 'thread apply all bt' 2>/dev/null";
    std::system(command.constData());
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// Runs this program as a child and waits for it.
Ended runChild(const QStringList& args) {
    QList<QByteArray> bytes{QFile::encodeName(g_self), QByteArrayLiteral("--child")};
    for (const QString& arg : args)
        bytes << QFile::encodeName(arg);
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the child");
    int status = 0;
    if (!awaitChild(pid, status, args))
        return Ended::Abnormally;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Ended::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ended::Normally : Ended::Abnormally;
}

QMap<QString, QString> readResult(const QString& path) {
    QFile file(path);
    QMap<QString, QString> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space > 0)
            out.insert(line.left(space), line.mid(space + 1));
        else if (!line.isEmpty())
            out.insert(line, QString());
    }
    return out;
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink()) {
            // A link stays a link, its text as it was (relative to its folder).
            char text[4096];
            const ssize_t size =
                ::readlink(QFile::encodeName(entry.filePath()).constData(), text, sizeof text);
            if (size <= 0 || ::symlink(QByteArray(text, size).constData(),
                                       QFile::encodeName(target).constData()) != 0)
                throw std::runtime_error("cannot copy a link of the fixture");
        } else if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else if (!QFile::copy(entry.filePath(), target))
            throw std::runtime_error("cannot copy the fixture");
    }
}

// What differs between two states, by table.
QString difference(const QString& found, const QString& expected) {
    const QStringList a = found.split(QLatin1Char(' '));
    const QStringList b = expected.split(QLatin1Char(' '));
    QStringList out;
    for (const QString& t : a) {
        if (!b.contains(t))
            out << QStringLiteral("has ") + t;
    }
    for (const QString& t : b) {
        if (!a.contains(t))
            out << QStringLiteral("lacks ") + t;
    }
    return out.join(QStringLiteral(", "));
}

// A state's tables by name: "rows/digest".
QMap<QString, QString> tablesOf(const QString& state) {
    QMap<QString, QString> tables;
    for (const QString& table : state.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = table.indexOf(QLatin1Char('='));
        tables.insert(table.left(equals), table.mid(equals + 1));
    }
    return tables;
}

int rowsOf(const QString& table) {
    return table.section(QLatin1Char('/'), 0, 0).toInt();
}

// How a whole save's state differs from what it should write, empty when it
// changes exactly its tables by exactly their rows.
QString unexpectedWrites(const SaveOperation& save, const QString& before, const QString& after) {
    const QMap<QString, QString> old = tablesOf(before);
    const QMap<QString, QString> now = tablesOf(after);
    QStringList wrong;
    QStringList expected;
    for (const auto& [table, added] : save.writes) {
        expected << table;
        if (!old.contains(table) || !now.contains(table))
            wrong << table + QStringLiteral(" is missing");
        else if (old.value(table) == now.value(table))
            wrong << table + QStringLiteral(" is unchanged");
        else if (rowsOf(now.value(table)) - rowsOf(old.value(table)) != added)
            wrong << QStringLiteral("%1 goes from %2 to %3 rows, not by %4")
                         .arg(table)
                         .arg(rowsOf(old.value(table)))
                         .arg(rowsOf(now.value(table)))
                         .arg(added);
    }
    QStringList names = old.keys() + now.keys();
    names.removeDuplicates();
    for (const QString& table : names) {
        if (!expected.contains(table) && old.value(table) != now.value(table))
            wrong << table + QStringLiteral(" changes as well");
    }
    return wrong.join(QStringLiteral(", "));
}

struct Outcome {
    bool killed = false;
    bool crashed = false; // ended by itself without reporting
    bool reportedSuccess = false;
    long steps = 0;
    QString shown; // the messages the operation showed

    QMap<QString, QString> start; // what the next start found
};

// The steps a run in CI takes: an even sample, first and last included.
// QUILLMERE_CRASH_FULL=1 takes every step (QUILLMERE_CRASH_STRIDE=k: every k-th
// but the first and last 50); QUILLMERE_CRASH_SHARD=i/n takes
// every n-th of those from the i-th (0-based), to share a sweep between processes.
// An operation run under conditions of its own ("startup+unlinked") also
// takes every one of its first and last `ends` steps, where it moves files.
std::vector<long> stepsToRun(long total, long ends = 0) {
    std::vector<long> all;
    const bool full = qEnvironmentVariableIntValue("QUILLMERE_CRASH_FULL") != 0;
    const long sample = 6;
    if (!full && total > sample && ends > 0) {
        for (long n = 1; n <= total; ++n) {
            const bool sampled = (n - 1) * (sample - 1) % (total - 1) == 0;
            if (n <= ends || n > total - ends || sampled)
                all.push_back(n);
        }
    } else if (full || total <= sample) {
        // A stride thins out the middle of a long operation, where its steps
        // are mostly pages of one file; its first and last steps are all kept.
        const long stride = std::max(1, qEnvironmentVariableIntValue("QUILLMERE_CRASH_STRIDE"));
        for (long n = 1; n <= total; ++n) {
            if (n <= 50 || n > total - 50 || n % stride == 0)
                all.push_back(n);
        }
    } else {
        for (long i = 0; i < sample; ++i)
            all.push_back(1 + i * (total - 1) / (sample - 1));
    }
    const QStringList shard = qEnvironmentVariable("QUILLMERE_CRASH_SHARD").split(QLatin1Char('/'));
    const long index = shard.size() == 2 ? shard[0].toLong() : 0;
    const long count = shard.size() == 2 ? std::max(1L, shard[1].toLong()) : 1;
    std::vector<long> steps;
    for (size_t i = 0; i < all.size(); ++i) {
        if (long(i) % count == index)
            steps.push_back(all[i]);
    }
    return steps;
}

// All runs of one operation on copies of its fixture.
class Sweep {
public:
    explicit Sweep(const QString& op) : m_op(op) {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        m_fixture = m_dir.filePath(QStringLiteral("fixture"));
        QDir().mkpath(m_fixture);
        if (runChild({QStringLiteral("prepare"), m_fixture, m_dir.filePath("prepared"), m_op}) !=
                Ended::Normally ||
            readResult(m_dir.filePath("prepared")).contains(QStringLiteral("exception")))
            throw std::runtime_error("the fixture could not be prepared");
    }

    // Every problem found, each naming the run; `summary` gets the counts.
    QStringList run(QString* summary) {
        const auto before = startUntouched();
        if (!before.contains(QStringLiteral("started")))
            return {QStringLiteral("the untouched fixture does not start: ") +
                    before.value(QStringLiteral("messages:"))};
        const QString oldMain = before.value(QStringLiteral("main"));
        const QString oldBackup = before.value(QStringLiteral("backup"));

        const Outcome whole = runOnce(0, "kill");
        if (whole.killed || !whole.reportedSuccess ||
            !whole.start.contains(QStringLiteral("started")))
            return {QStringLiteral("the operation does not complete without a fault: ") +
                    whole.start.value(QStringLiteral("messages:"))};
        const QString newMain = whole.start.value(QStringLiteral("main"));
        const QString newBackup = whole.start.value(QStringLiteral("backup"));
        const bool isBackup = baseOf(m_op) == QLatin1String("backup");
        if (isBackup && newBackup != oldMain)
            return {QStringLiteral("the backup does not hold the database")};
        // A save must write all of its rows, and only its own.
        const SaveOperation* save = FindSaveOperation(m_op);
        if (save) {
            const QString wrong = unexpectedWrites(*save, oldMain, newMain);
            if (!wrong.isEmpty())
                return {QStringLiteral("the whole save does not write what it should: ") + wrong};
            if (save->writes.empty() && whole.steps != 0)
                return {QStringLiteral("a save that should write nothing takes %1 file-writing "
                                       "steps")
                            .arg(whole.steps)};
        }

        QStringList problems;
        long runs = 0;
        const bool full = qEnvironmentVariableIntValue("QUILLMERE_CRASH_FULL") != 0;
        // QUILLMERE_CRASH_FAULTS=kill or =fail runs only that kind.
        const QByteArray only = qgetenv("QUILLMERE_CRASH_FAULTS");
        for (const char* fault : {"kill", "fail"}) {
            if (!only.isEmpty() && only != fault)
                continue;
            const long ends = m_op.contains(QLatin1Char('+')) ? 20 : 0;
            for (const long step : stepsToRun(whole.steps, ends)) {
                const Outcome o = runOnce(step, fault);
                ++runs;
                const QString main = o.start.value(QStringLiteral("main"));
                const QString backup = o.start.value(QStringLiteral("backup"));
                QString problem;
                if (o.crashed)
                    problem = QStringLiteral("the operation crashed");
                else if (!o.start.contains(QStringLiteral("started")))
                    problem = QStringLiteral("the program did not start: ") +
                              o.start.value(QStringLiteral("messages:"));
                else if (o.start.value(QStringLiteral("journal")) == QLatin1String("unsettled"))
                    problem = QStringLiteral("the start left main.mdb's journal unsettled");
                else if (o.start.contains(QStringLiteral("fresh")))
                    problem = QStringLiteral("main.mdb was gone; a fresh database took its place");
                else if (main == newMain && main != oldMain &&
                         o.start.value(QStringLiteral("kept-copy")) == QLatin1String("gone"))
                    problem = QStringLiteral("the copy an interrupted compaction kept is gone");
                else if (main != oldMain && main != newMain)
                    problem = QStringLiteral("main.mdb holds a mixed state: ") +
                              difference(main, newMain);
                else if (!o.killed && o.reportedSuccess && main != newMain)
                    problem = QStringLiteral("success reported, yet main.mdb is unchanged");
                else if (!o.killed && !o.reportedSuccess && main != oldMain)
                    problem = QStringLiteral("failure reported, yet main.mdb changed");
                else if (backup != oldBackup && backup != newBackup)
                    problem = QStringLiteral("a damaged backup file was left: ") + backup.left(200);
                else if (isBackup && !o.killed && o.reportedSuccess && backup != newBackup)
                    problem = QStringLiteral("success reported, yet no backup file");
                else if (save && !o.killed && o.reportedSuccess &&
                         o.shown.contains(QLatin1String(save->failureText)))
                    problem =
                        QStringLiteral("success reported after a failure was shown: ") + o.shown;
                else if (save && !o.killed && !o.reportedSuccess &&
                         !o.shown.contains(QLatin1String(save->failureText)))
                    problem = QStringLiteral("the failure was not shown: ") + o.shown;
                if (full && runs % 100 == 0)
                    std::printf("%s: %ld runs, %lld failures so far\n", qPrintable(m_op), runs,
                                qlonglong(problems.size() + (problem.isEmpty() ? 0 : 1)));
                if (full && !problem.isEmpty())
                    std::printf("%s, %s at step %ld: %s\n", qPrintable(m_op), fault, step,
                                qPrintable(problem));
                if (!problem.isEmpty())
                    problems << QStringLiteral("%1, %2 at step %3 of %4 (%5): %6")
                                    .arg(m_op, QString::fromLatin1(fault))
                                    .arg(step)
                                    .arg(whole.steps)
                                    .arg(o.killed            ? QStringLiteral("killed")
                                         : o.reportedSuccess ? QStringLiteral("reported success")
                                                             : QStringLiteral("reported failure"),
                                         problem);
            }
        }
        *summary = QStringLiteral("%1: %2 steps, %3 runs, %4 failures")
                       .arg(m_op)
                       .arg(whole.steps)
                       .arg(runs)
                       .arg(problems.size());
        return problems;
    }

private:
    // One run: a copy of the fixture, the operation faulted at `step`, a start.
    Outcome runOnce(long step, const char* fault) {
        const QString folder = m_dir.filePath(QStringLiteral("run"));
        QDir(folder).removeRecursively();
        copyFolder(m_fixture, folder);
        Outcome o;
        const QString result = m_dir.filePath(QStringLiteral("result"));
        QFile::remove(result);
        const Ended ended = runChild({QStringLiteral("run"), folder, result, m_op,
                                      QString::number(step), QString::fromLatin1(fault)});
        o.killed = ended == Ended::Killed;
        o.crashed = ended == Ended::Abnormally;
        const auto r = readResult(result);
        o.steps = r.value(QStringLiteral("steps")).toLong();
        o.reportedSuccess = r.value(QStringLiteral("reported")) == QLatin1String("success");
        o.shown = r.value(QStringLiteral("messages:"));
        o.crashed = o.crashed || (!o.killed && !r.contains(QStringLiteral("reported")));
        o.start = startIn(folder);
        return o;
    }

    // The state a start finds in an untouched copy of the fixture.
    QMap<QString, QString> startUntouched() {
        const QString folder = m_dir.filePath(QStringLiteral("untouched"));
        copyFolder(m_fixture, folder);
        return startIn(folder);
    }

    QMap<QString, QString> startIn(const QString& folder) {
        const QString started = m_dir.filePath(QStringLiteral("started"));
        QFile::remove(started);
        if (runChild({QStringLiteral("start"), folder, started, m_op}) != Ended::Normally)
            return {{QStringLiteral("messages:"), QStringLiteral("(the start crashed)")}};
        return readResult(started);
    }

    QString m_op;
    QTemporaryDir m_dir;
    QString m_fixture;
};

class CrashRun : public ::testing::TestWithParam<const char*> {};

TEST_P(CrashRun, LosesNothingAndNeverReportsAFailureAsSuccess) {
    Sweep sweep(QString::fromLatin1(GetParam()));
    QString summary;
    const QStringList problems = sweep.run(&summary);
    for (const QString& problem : problems)
        ADD_FAILURE() << problem.toStdString();
    std::printf("%s\n", qPrintable(summary));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CrashRun,
    ::testing::Values("startup", "compact", "compact-by-export", "backup", "restore",
                      "wizard-restore", "new-session", "wizard-finish", "admission",
                      "monthly-receipt", "one-time-receipt", "dues-run", "marks-save",
                      "class-result", "new-teacher", "route-change",
                      // Files put in place where hard links are refused,
                      // where main.mdb is a link, and a copy changed on
                      // its way; a copy kept beside a restore.
                      "startup+unlinked", "startup+linked", "startup+linked+unlinked",
                      "startup+unlinked+copy-changed", "startup+linked+unlinked+copy-changed",
                      "compact+unlinked", "compact+linked+unlinked",
                      "compact+unlinked+copy-changed", "restore+kept-copy",
                      "restore+unlinked+kept-copy"),
    [](const auto& info) {
        std::string name = info.param;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// The runs must see damage where there is some: a database rewritten in
// place, page by page, is left half old and half new by a kill.
TEST(CrashRunSelfCheck, FindsADatabaseRewrittenInPlace) {
    Sweep sweep(QStringLiteral("rewrite-in-place"));
    QString summary;
    const QStringList problems = sweep.run(&summary);
    EXPECT_FALSE(problems.filter(QStringLiteral("killed")).isEmpty()) << summary.toStdString();
    std::printf("%s\n%s\n", qPrintable(summary), qPrintable(problems.value(0)));
}

} // namespace
} // namespace qm::crash

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return qm::crash::childMain(argc, argv);
    qm::crash::g_self = QFile::decodeName(argv[0]);
    char link[4096];
    const ssize_t size = ::readlink("/proc/self/exe", link, sizeof link - 1);
    if (size > 0)
        qm::crash::g_self = QFile::decodeName(QByteArray(link, size));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
