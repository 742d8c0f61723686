#include "app/Startup.h"

#include "app/DisplaySwitch.h"
#include "core/AddressSpace.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/LinkedFile.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/NoPicture.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "core/WorkerPool.h"
#include "db/Compaction.h"
#include "db/CopyInPlace.h"
#include "db/Database.h"
#include "db/DatabaseLink.h"
#include "db/FreshDatabase.h"
#include "db/JudgedFile.h"
#include "db/LeftoverFiles.h"
#include "db/RowSet.h"
#include "reports/ReportControl.h"
#include "schema/ProgramSchema.h"
#include "setup/BackupRestore.h"
#include "setup/DatabaseJudge.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/UnusedParts.h"
#include "ui/PainterThreads.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <optional>
#include <sqlite3.h>

namespace qm {

bool EnsureScreenResolution() {
    DisplaySwitch& display = DisplaySwitch::current();
    if (display.screenWidthPixels() >= 1024)
        return true;
    switch (display.switchTo1024x768()) {
    case DisplayChange::Changed:
    case DisplayChange::Unchanged:
        return true;
    case DisplayChange::NeedsRestart:
        if (Messages::show(MessageRequest{QStringLiteral("You've to reboot"),
                                          QStringLiteral("Info"), MessageIcon::None,
                                          MessageButtons::YesNo, true}) == MessageAnswer::Yes)
            display.restartMachine();
        return true;
    case DisplayChange::NotSupported:
        Messages::show(MessageRequest{QStringLiteral("Display Mode not supported"),
                                      QStringLiteral("Error"), MessageIcon::None,
                                      MessageButtons::Ok, true});
        return false;
    }
    return false;
}

namespace {

// The copies a restore decodes into before one replaces main.mdb.
const char* const kRestoreCopies[] = {"Main_bk.mdb", "Master_Database_bk.mdb"};

// Every file the program writes in its folder by a temporary file beside it.
QStringList ProgramFileNames() {
    QStringList names = {QStringLiteral("main.mdb"),
                         QStringLiteral("ComTemp.mdb"),
                         QStringLiteral("main_before_restore.mdb"),
                         QStringLiteral("np"),
                         QStringLiteral("sp"),
                         QStringLiteral("log"),
                         QStringLiteral("RP")};
    for (const char* copy : kRestoreCopies)
        names << QLatin1String(copy);
    return names + ReportControl::reportFiles();
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Tells what was kept for good when main.mdb was missing: `unreadCopy`, the
// copy ComTemp.mdb that did not open (if there was one), and `keptBefore`,
// copies kept by earlier starts.
void TellCopiesKeptForGood(const QString& unreadCopy, const QStringList& keptBefore) {
    const auto quoted = [](const QStringList& paths) {
        QStringList names;
        for (const QString& path : paths)
            names << QStringLiteral("\"%1\"").arg(shownPath(path));
        return names.join(QStringLiteral(", "));
    };
    QString text =
        unreadCopy.isEmpty()
            ? QStringLiteral("The database main.mdb is missing; a new database is installed.")
            : QStringLiteral("The database main.mdb is missing, and the copy ComTemp.mdb beside "
                             "it does not open as a database of this program.\r\nThe copy was "
                             "kept as \"%1\"; a new database is installed.")
                  .arg(shownPath(unreadCopy));
    if (keptBefore.size() == 1)
        text += QStringLiteral("\r\nThe copy of the database an earlier start kept is now kept "
                               "as %1.")
                    .arg(quoted(keptBefore));
    else if (!keptBefore.isEmpty())
        text += QStringLiteral("\r\nThe copies of the database earlier starts kept are now kept "
                               "as %1.")
                    .arg(quoted(keptBefore));
    text += keptBefore.size() + (unreadCopy.isEmpty() ? 0 : 1) == 1
                ? QStringLiteral("\r\nThe program never removes the kept copy: it may be all "
                                 "that is left of the school's data.")
                : QStringLiteral("\r\nThe program never removes the kept copies: they may be "
                                 "all that is left of the school's data.");
    Messages::show(text);
}

// Shares of the start-up work the progress bar gives each step.
constexpr int kCompactedShare = 80;
constexpr int kOpenedShare = 88;

// Whether the start refused main.mdb itself, for what it holds.
bool refusesTheFile(const DbError& error) {
    return error.isDamage() || error.code() == DbError::NotADatabase ||
           error.code() == DbError::SettingsMissing;
}

QString LoadDatabase(const StartupDisplay& display, bool mayPutBack = true);

// Where the start refused main.mdb and the database as it was before an
// interrupted compaction lies beside it, that file is put back and the steps
// run once more: their failure's text, or empty.  None when nothing was put
// back.
std::optional<QString> PutBackAndLoadAgain(const StartupDisplay& display, const DbError& refusal) {
    PutBack putBack;
    try {
        putBack = PutBackDatabaseAsItWas(ProgramFolder::databaseFile());
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The database as it was before a compaction could not be put "
                                  "back."),
                   error);
        return std::nullopt;
    }
    if (putBack.asItWas.isEmpty())
        return std::nullopt;
    Messages::show(refusal.message() +
                   QStringLiteral("\r\nThe database as it was before an interrupted compaction, "
                                  "kept as \"%1\", is put back in its place; the refused file is "
                                  "kept as \"%2\".\r\nThe program starts with the database as it "
                                  "was.")
                       .arg(shownPath(putBack.asItWas), shownPath(putBack.refused)));
    return LoadDatabase(display, false);
}

// Runs the steps from the database file on; the failure's text, or empty.
QString LoadDatabase(const StartupDisplay& display, bool mayPutBack) {
    const auto status = [&](const QString& text) {
        if (display.status)
            display.status(text);
    };
    const auto progress = [&](int percent) {
        if (display.progress)
            display.progress(percent);
    };
    try {
        const QString keptNow = PrepareDatabaseFiles();
        status(QStringLiteral("Compacting Database."));
        // Page 1 of main.mdb is proved once, by the compaction, and handed on.
        FirstPage proved;
        CompactAtStartup([&](int percent) { progress(percent * kCompactedShare / 100); }, keptNow,
                         &proved);
        status(QStringLiteral("Opening Database."));
        OpenDatabase(proved);
        progress(kOpenedShare);
        status(QStringLiteral("Writing Report Templates."));
        const QStringList skipped = WriteDefaultTemplates();
        progress(100);
        if (!skipped.isEmpty())
            Messages::show(
                QStringLiteral("Some default report templates were skipped and not written:\r\n") +
                skipped.join(QStringLiteral("\r\n")));
        InstallNoPicture();
        ForgetDatabaseBeforeRestore();
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("Start-up failed."), error);
        CloseDatabase();
        if (mayPutBack && refusesTheFile(error)) {
            if (const std::optional<QString> again = PutBackAndLoadAgain(display, error))
                return *again;
        }
        if (error.isDamage())
            return error.message() +
                   RestoreAdvice(ProgramFolder::databaseFile(), QStringLiteral("\r\n"),
                                 QStringLiteral("move main.mdb out of the program's folder "
                                                "(\"%1\") and start the program again; it then "
                                                "offers to restore a backup.")
                                     .arg(shownPath(ProgramFolder::path())));
        // What to do about a file that could not be read, said as its kind.
        const FileFault fault = FileFaultOf(error);
        if (fault == FileFault::Read || fault == FileFault::ReadRefused)
            return error.message() + FileFaultAdvice(error);
        return error.message();
    } catch (const std::bad_alloc&) {
        Log::write(QStringLiteral("Start-up failed: out of memory."));
        CloseDatabase();
        return NotEnoughMemoryToStart();
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("Start-up failed: %1").arg(QString::fromLocal8Bit(error.what())));
        CloseDatabase();
        return QStringLiteral("The program could not start: %1.")
            .arg(QString::fromLocal8Bit(error.what()));
    }
    return {};
}

} // namespace

const QString& NotEnoughMemoryToStart() {
    static const QString message =
        QStringLiteral("There is not enough memory to start the program.");
    return message;
}

namespace {

// What the start-up window and the database's first steps need beyond their
// threads: the window's picture, a fresh database when one is installed, the
// first pages read.
constexpr qint64 kStartRoomBytes = qint64(8) << 20;

AddressSpaceReserve& messageRoom() {
    static AddressSpaceReserve room;
    return room;
}

bool prepareWindows() {
    // First the memory message's room: whatever the rest lacks, it is told.
    if (!messageRoom().hold(std::size_t(kMemoryMessageBytes)))
        return false;
    // Qt's D-Bus thread takes the default stack; it is tried here, where a
    // refusal can be told, and made right after.
    if (!CanStartThreads(1, DefaultThreadStackBytes()))
        return false;
    // The accessibility bridge starts, and with it the D-Bus thread, when
    // first asked whether it is active.
    QAccessible::isActive();
    return KeepPainterThreads();
}

void refuseStart(const QString& why) {
    // Telling it takes memory too, the log's as much as the message's.
    messageRoom().release();
    Log::write(QStringLiteral("Start-up refused: %1.").arg(why));
    Messages::show(NotEnoughMemoryToStart());
}

} // namespace

bool PrepareWindows() {
    static const bool prepared = prepareWindows();
    return prepared;
}

bool EnsureMemoryToStart() {
    // A thread the system refuses later can stop the start for ever; short
    // of memory for them, the start ends now, in so many words.
    if (!PrepareWindows()) {
        refuseStart(QStringLiteral("the windows' threads could not be made"));
        return false;
    }
    if (!CanStartThreads(int(CompactionThreads()), WorkerPool::kThreadStackBytes)) {
        refuseStart(QStringLiteral("the system gives no threads"));
        return false;
    }
    const qint64 left = AddressSpaceLeft();
    if (left >= 0 && left < kStartRoomBytes) {
        refuseStart(QStringLiteral("%1 bytes of address space are left, %2 needed")
                        .arg(left)
                        .arg(kStartRoomBytes));
        return false;
    }
    return true;
}

QString PrepareDatabaseFiles() {
    // A start stopped while it put a compacted copy in place of the file a
    // main.mdb links to left the school beside that file's name.
    const LinkedFile linked = FollowLinks(ProgramFolder::database());
    const QFileInfo linkedFile(linked.file);
    if (linked.link && linked.missing && !linked.loop && !linkedFile.isSymLink() &&
        linkedFile.absoluteDir().exists())
        RecoverMissingDatabase(linked.file, ProgramFolder::compactionTarget(), DatabaseKey());
    // A main.mdb that links to a file elsewhere is worked on where that file
    // is; a link that leads nowhere is no missing database to replace.
    RequireDatabaseLinkLeadsToAFile(ProgramFolder::database());
    const QString database = ProgramFolder::databaseFile();
    const QString folder = ProgramFolder::databaseFolder();
    const ForeignJournal journal = SetAsideForeignJournals(database, DatabaseKey());
    if (!journal.keptAs.isEmpty()) {
        QStringList kept;
        for (const QString& path : journal.keptAs)
            kept << QStringLiteral("\"%1\"").arg(shownPath(path));
        Messages::show(QStringLiteral("A journal file beside the database main.mdb does not "
                                      "belong to it (%1) and was kept aside as %2; the program "
                                      "goes on with main.mdb as it is.")
                           .arg(journal.problem, kept.join(QStringLiteral(", "))));
    }
    // A start stopped right after it linked main.mdb aside left a second name
    // of main.mdb itself, not a copy.
    RemoveOtherNamesOf(database);
    const CompactionCopyOutcome copy =
        SettleCompactionCopy(database, ProgramFolder::compactionTarget(), DatabaseKey());
    // A new database is about to take the place of a missing main.mdb: what
    // interrupted compactions kept beside the old one may be all that is left
    // of the school.
    QList<MovedCopy> moved;
    if (!QFile::exists(database))
        KeepCompactionCopiesForGood(folder, MissingDatabaseCopyStem(), moved);
    const QStringList keptBefore = MovedTo(moved);
    if (copy.kind == CompactionCopyOutcome::Kind::KeptAside && !copy.databaseMissing) {
        Messages::show(QStringLiteral("A copy of the database (ComTemp.mdb) left by an interrupted "
                                      "compaction was kept as \"%1\"; the program goes on with "
                                      "main.mdb.\r\nThe kept copy is removed at a later start, "
                                      "once main.mdb is compacted and found whole.")
                           .arg(shownPath(copy.keptAs)));
    } else if (copy.kind == CompactionCopyOutcome::Kind::KeptAside || !keptBefore.isEmpty()) {
        TellCopiesKeptForGood(copy.kind == CompactionCopyOutcome::Kind::KeptAside ? copy.keptAs
                                                                                  : QString(),
                              keptBefore);
    }
    if (QFile::exists(database)) {
        QStringList restoreCopies;
        for (const char* name : kRestoreCopies)
            restoreCopies << QLatin1String(name);
        // The file main.mdb links to is written by a temporary file beside it too.
        const QString fileName = QFileInfo(ProgramFolder::databaseFile()).fileName();
        QStringList left = RemoveCrashLeftovers(ProgramFolder::path(), restoreCopies,
                                                ProgramFileNames() << fileName);
        // Beside a file main.mdb links to, only what the program writes there:
        // the file itself, its compacted copy, the restore's copies and the
        // database kept from before a restore.
        if (QDir(folder) != QDir(ProgramFolder::path()))
            left += RemoveCrashLeftovers(
                folder, restoreCopies,
                restoreCopies + QStringList{fileName, QStringLiteral("ComTemp.mdb"),
                                            QFileInfo(DatabaseBeforeRestore()).fileName()});
        if (!left.isEmpty())
            Log::write(QStringLiteral("Start-up could not remove leftover files from the program "
                                      "folder: %1")
                           .arg(left.join(QStringLiteral(", "))));
    }
    InstallFreshDatabaseIfMissing();
    return copy.kind == CompactionCopyOutcome::Kind::KeptAside ? copy.keptAs : QString();
}

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// Megabytes to a tenth, as "15.2": what is free rounded down and what is
// needed rounded up, so that the figures never claim room that is not there,
// nor read the same.
QString tenthsOfMegabytes(qint64 tenths) {
    return QLocale(QLocale::English).toString(double(tenths) / 10, 'f', 1);
}

QString megabytesFree(qint64 bytes) {
    return tenthsOfMegabytes(bytes * 10 / kMegabyte);
}

QString megabytesNeeded(qint64 bytes) {
    return tenthsOfMegabytes((bytes * 10 + kMegabyte - 1) / kMegabyte);
}

void TellCompactionSkipped(const CompactionSpace& space) {
    const QString free =
        space.available >= 0
            ? QStringLiteral(" (%1 MB are free)").arg(megabytesFree(space.available))
            : QString();
    Messages::show(QStringLiteral("There is not enough free space on the disk to compact the "
                                  "database: it needs about %1 MB%2.\r\nThe program starts "
                                  "without compacting it. Free some space on the disk so that "
                                  "the next start can compact it.")
                       .arg(megabytesNeeded(space.needed), free));
}

// A compaction that failed: main.mdb is as it was, and the start goes on.
void TellCompactionFailed(const QString& why) {
    Messages::show(why + QStringLiteral("\r\nThe program starts with the database as it was."));
}

// The restore's judge, asked of `file` (main.mdb, or its compacted copy, which
// holds the same rows) before it becomes or stays main.mdb; what it says
// names main.mdb.  Throws DbError when the program may not run on it.
// `proved`: page 1 of `file` as the caller proved it, if it did; returns
// page 1 as it was proved, to be handed on.
FirstPage JudgeAtStart(const QString& file, const FirstPage& proved) {
    const QString database = ProgramFolder::database();
    JudgedFile judged(file, DatabaseKey(), proved, database);
    // Every page accounted for before a row is read: free for a copy the
    // compaction has accounted for.
    const auto pages = [&]() -> QString {
        const QString problem = judged.contentProblem();
        return problem.isEmpty() ? QString() : UnfitDatabaseMessage(database, problem);
    };
    const DatabaseVerdict verdict =
        JudgeDatabase(judged.connection(), DatabaseSubject(database), pages);
    switch (verdict.kind) {
    case DatabaseVerdict::Kind::Fit:
        return judged.first();
    case DatabaseVerdict::Kind::Foreign:
        ThrowForeignSchema(database);
    case DatabaseVerdict::Kind::NoSettings:
        // Said as the open says it.
        throw DbError(DbError::SettingsMissing, verdict.message);
    case DatabaseVerdict::Kind::Pages:
    case DatabaseVerdict::Kind::Unfit:
        break;
    }
    throw DbError(DbError::Unfit, verdict.message);
}

// A compaction whose copy failed, at whatever step: the copy is gone and
// main.mdb as it was.  Only main.mdb's own judge says whether the start may
// go on with it; the failure is the compaction's, told as such.  `first`:
// page 1 of main.mdb as proved, handed on through `proved`.
void GoOnUncompacted(const DbError& failure, const CompactionSpace& space, const FirstPage& first,
                     FirstPage* proved) {
    LogFailure(QStringLiteral("Start-up did not compact the database."), failure);
    const FirstPage judged = JudgeAtStart(ProgramFolder::databaseFile(), first);
    if (proved)
        *proved = judged;
    KeepDatabasesAsItWasAsCopies(ProgramFolder::databaseFile());
    if (failure.code() == SQLITE_FULL) {
        // The probe saw space the copy did not find.
        CompactionSpace full = space;
        full.available = -1;
        TellCompactionSkipped(full);
    } else {
        // A folder that refuses the copy is named, the linked file's too.
        TellCompactionFailed(failure.message() + FileFaultAdvice(failure));
    }
}

} // namespace

bool CompactAtStartup(const std::function<void(int)>& progress, const QString& keptNow,
                      FirstPage* proved) {
    const QString database = ProgramFolder::databaseFile();
    if (!QFile::exists(database))
        throw DbError(DbError::FileError, QStringLiteral("File not found: \"%1\".").arg(database));
    makeWritable(database);
    const CompactionSpace space = SpaceToCompact(database);
    if (!space.enough) {
        Log::write(QStringLiteral("Start-up did not compact the database: %1 bytes needed, %2 "
                                  "free.")
                       .arg(space.needed)
                       .arg(space.available));
        const FirstPage judged = JudgeAtStart(database, FirstPage());
        if (proved)
            *proved = judged;
        KeepDatabasesAsItWasAsCopies(database);
        TellCompactionSkipped(space);
        return false;
    }
    const QString copy = ProgramFolder::compactionTarget();
    // Page 1 proved once here, for the note and the compaction alike.
    FirstPage first;
    try {
        first = CheckFirstPage(database, DatabaseKey());
        // What the compaction leaves out, said in the log.
        NoteUnusedParts(database, first);
    } catch (...) {
        // Only a note for the log: the compaction says what is wrong with the file.
    }
    if (proved)
        *proved = first;
    FirstPage copied;
    try {
        copied = CompactDatabase(database, copy, DatabaseKey(), first, progress);
    } catch (const CompactionFailed& error) {
        // Damage that main.mdb's own account found: it is not started on.
        if (error.isDamage())
            throw;
        GoOnUncompacted(error, space, first, proved);
        return false;
    }
    // The copy holds main.mdb's rows: the judge asks it instead, as it was
    // proved (a copy changed since is not judged again by its HMACs, which a
    // page of main.mdb passes).  Whatever it refuses, main.mdb is judged on
    // its own.
    try {
        RequireCopyAsProved(copy);
        try {
            JudgeAtStart(copy, copied);
        } catch (const DbError& error) {
            LogFailure(QStringLiteral("The compacted copy was refused."), error);
            RemoveCompactedCopy(copy);
            throw CouldNotCompact(DbError::CopyRefused,
                                  QStringLiteral("its copy did not pass the start's check"));
        }
        PutCompactedCopyInPlace(copy, database);
    } catch (const CompactionFailed& error) {
        GoOnUncompacted(error, space, first, proved);
        return false;
    }
    // The copy's page 1, proved by its check, holds for main.mdb: the rename
    // kept the file as it was.
    if (proved)
        *proved = copied;
    // main.mdb is a checked copy now: a copy kept by an earlier start holds
    // nothing it lacks.  The one this start kept and named stays until then.
    RemoveKeptCompactionCopies(ProgramFolder::databaseFolder(), keptNow);
    return true;
}

QStringList WriteDefaultTemplates() {
    QStringList skipped;
    RowSet templates = RowSet::openTable(DbConnection(), QStringLiteral("rpt"),
                                         QStringLiteral("WHERE \"default\" = 1"));
    for (; !templates.eof(); templates.moveNext()) {
        const QString name = templates.text(2);
        const QString fileName = templates.text(6);
        const QString known = ReportControl::knownReportFile(fileName);
        if (known.isEmpty()) {
            skipped << QStringLiteral("\"%1\": the file name \"%2\" is not one of the program's "
                                      "report files.")
                           .arg(name, fileName);
            continue;
        }
        try {
            writeFileIfChanged(ProgramFolder::file(known), templates.bytes(3));
        } catch (const DbError& error) {
            skipped << QStringLiteral("\"%1\": %2").arg(name, error.message());
        }
    }
    return skipped;
}

void ForgetDatabaseBeforeRestore() {
    const QString before = DatabaseBeforeRestore();
    const QString marker = StartedAfterRestoreMarker();
    if (!QFile::exists(before)) {
        QFile::remove(marker);
        return;
    }
    if (!QFile::exists(marker)) {
        // The first start on the restored database: the one from before stays
        // until the school has worked in this one, so it can still be put back.
        QFile started(marker);
        if (!started.open(QIODevice::WriteOnly))
            Log::write(QStringLiteral("\"%1\" could not be written: %2")
                           .arg(marker, started.errorString()));
        return;
    }
    try {
        QFile::remove(marker);
        removeDatabaseFile(before);
    } catch (const DbError& error) {
        // Harmless where it is: the next restore replaces it, and it must not
        // keep the school from working.
        LogFailure(QStringLiteral("The database kept from before a restore could not be removed."),
                   error);
    }
}

bool PutBackDatabaseBeforeRestore() {
    const QString database = ProgramFolder::databaseFile();
    try {
        QString kept;
        if (QFile::exists(database))
            kept = SetDatabaseAside(database, QStringLiteral("main-restored"));
        removeJournalsOf(database);
        replaceFile(DatabaseBeforeRestore(), database);
        QFile::remove(StartedAfterRestoreMarker());
        Messages::show(
            kept.isEmpty()
                ? QStringLiteral("The database as it was before the restore is back in place.")
                : QStringLiteral("The database as it was before the restore is back in place; "
                                 "the restored one was kept as \"%1\".")
                      .arg(shownPath(kept)));
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The database from before the restore could not be put back."),
                    error);
        return false;
    }
    return true;
}

bool IsSchoolSetUp() {
    return DbConnection().scalar(QStringLiteral("SELECT count(*) FROM login")).toLongLong() > 0;
}

bool RunStartupSteps(const std::function<void(const QString&)>& status) {
    return RunStartupSteps(StartupDisplay{{}, status, {}});
}

bool RunStartupSteps(const StartupDisplay& display) {
    if (!EnsureScreenResolution())
        return false;
    if (display.show)
        display.show();
    if (display.status) {
        display.status(QStringLiteral("Setting Application version."));
        display.status(QStringLiteral("Opening Database."));
    }
    QString failure = LoadDatabase(display);
    // The room set aside for the memory message is the program's again, or
    // the message's that follows.
    messageRoom().release();
    if (failure.isEmpty())
        return true;
    if (!QFile::exists(DatabaseBeforeRestore())) {
        Messages::show(failure);
        return false;
    }
    const MessageAnswer answer = Messages::show(
        MessageRequest{failure + QStringLiteral("\r\n\r\nThe database was restored from a backup "
                                                "before this start. Put back the database as it "
                                                "was before the restore?"),
                       QString(), MessageIcon::Question, MessageButtons::YesNo});
    if (answer != MessageAnswer::Yes || !PutBackDatabaseBeforeRestore())
        return false;
    failure = LoadDatabase(display);
    if (failure.isEmpty())
        return true;
    Messages::show(failure);
    return false;
}

} // namespace qm
