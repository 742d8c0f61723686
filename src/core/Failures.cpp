#include "core/Failures.h"

#include "core/DbError.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <exception>
#include <new>
#include <system_error>

namespace qm {

namespace {

// The reason as one sentence on one line.
QString reasonOf(const DbError& error) {
    QString reason = error.message().simplified();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // The code is for the log (LogFailure), never the whole reason shown.
    if (reason.isEmpty())
        reason = QStringLiteral("the database gave no reason");
    return reason + QLatin1Char('.');
}

// The folders a file of the program's may be refused in: the program's, and
// where main.mdb links to a file in another folder, that folder too (the
// database's journal and copies are made beside the file).
QString refusingFolders() {
    const QString database = ProgramFolder::databaseFolder();
    if (QDir(database) == QDir(ProgramFolder::path()))
        return QStringLiteral(" The program's folder is gone or cannot be written to: check that "
                              "it is there and that you may write in it, then try again.");
    return QStringLiteral(" The folder \"%1\", which holds the file main.mdb links to, or the "
                          "program's folder is gone or cannot be written to: check that both "
                          "are there and that you may write in them, then try again.")
        .arg(QDir::toNativeSeparators(database));
}

} // namespace

QString FileFaultAdvice(const DbError& error) {
    switch (FileFaultOf(error)) {
    case FileFault::Access:
        return refusingFolders();
    case FileFault::Read:
        return QStringLiteral(" The file could not be read from the disk, which may be failing: "
                              "try again, and if it fails again, restore the latest backup.");
    case FileFault::ReadRefused:
        return QStringLiteral(" Check that it is a file and that your user account may read it, "
                              "then try again.");
    case FileFault::Full:
        return QLatin1Char(' ') + DiskFullAdvice();
    case FileFault::Damaged:
        return QStringLiteral(" Restore the latest backup.");
    case FileFault::OutOfMemory:
    case FileFault::None:
        break;
    }
    return QString();
}

QString DiskFullAdvice() {
    return QStringLiteral("The disk is full: make room on it, then try again.");
}

// The engine's primary result codes, by number.
FileFault FileFaultOf(const DbError& error) {
    // The file layer's lack of memory, an extended code of "input or output failed".
    constexpr int kInputOutputNoMemory = 10 | (12 << 8);
    // Its read failures, whole and cut short.
    constexpr int kInputOutputRead = 10 | (1 << 8);
    constexpr int kInputOutputShortRead = 10 | (2 << 8);
    if (error.code() == kInputOutputNoMemory)
        return FileFault::OutOfMemory;
    if (error.code() == kInputOutputRead || error.code() == kInputOutputShortRead ||
        error.code() == DbError::ReadFailed)
        return FileFault::Read;
    if (error.code() == DbError::ReadRefused)
        return FileFault::ReadRefused;
    const int code = error.code() < DbError::ConversionFailed ? error.code() & 0xff : error.code();
    switch (code) {
    case 3:  // no permission
    case 8:  // read-only
    case 10: // input or output failed
    case 14: // the file cannot be opened
    case DbError::FileError:
        return FileFault::Access;
    case 13:
        return FileFault::Full;
    case 7:
        return FileFault::OutOfMemory;
    case DbError::Damaged:
        return FileFault::Damaged;
    default:
        return FileFault::None;
    }
}

QString FailureText(const QString& what, const DbError& error) {
    return what + QStringLiteral(" Reason: ") + reasonOf(error) + FileFaultAdvice(error);
}

void LogFailure(const QString& what, const DbError& error) {
    QString entry = FailureText(what, error) + QStringLiteral(" (error %1)").arg(error.code());
    if (!error.statement().isEmpty())
        entry += QStringLiteral(" Statement: ") + error.statement();
    Log::write(entry);
}

void ShowFailure(const QString& what, const DbError& error) {
    LogFailure(what, error);
    Messages::show(FailureText(what, error));
}

CaughtFailure CurrentFailure() noexcept {
    using Kind = CaughtFailure::Kind;
    // The engine's codes for no memory and for an error of another kind.
    constexpr int kNoMemory = 7;
    constexpr int kError = 1;
    CaughtFailure failure;
    try {
        try {
            throw;
        } catch (const FileWriteError& error) {
            failure = {Kind::FileWrite, error.code(), error.message(), error.error(), {}};
        } catch (const DbError& error) {
            failure = {Kind::Database, error.code(), error.message(), 0, error.statement()};
        } catch (const std::bad_alloc&) {
            failure = {
                Kind::Memory, kNoMemory, QStringLiteral("there was not enough memory"), 0, {}};
        } catch (const std::system_error& error) {
            failure = {Kind::System,
                       kError,
                       QStringLiteral("the system refused it (%1)")
                           .arg(QString::fromLocal8Bit(error.what())),
                       0,
                       {}};
        } catch (const std::exception& error) {
            failure = {Kind::Other, kError, QString::fromLocal8Bit(error.what()), 0, {}};
        } catch (...) {
            failure = {Kind::Other, kError, QStringLiteral("an unknown failure"), 0, {}};
        }
    } catch (...) {
        // No memory to say why: the kind and code are kept all the same.
    }
    return failure;
}

QString AsClause(const QString& message) {
    QString text = message.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace qm
