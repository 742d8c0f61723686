#pragma once

#include <QString>
#include <stdexcept>

namespace qm {

// Every failure of the database layer.  `code` is the engine's result code
// where there is one (SQLITE_*), or one of the codes below.  `message` is the
// reason in plain words (the engine's own, for a refused statement) and may be
// shown; `statement` is the SQL that failed, for the log only, never shown.
class DbError : public std::runtime_error {
public:
    enum : int {
        ConversionFailed = 10001,  // a value does not fit the column's type
        NoCurrentRow = 10002,      // field access at the end of a row set, or on a deleted row
        ReadOnly = 10003,          // a write on a row set that is not one table's rows
        InvalidName = 10004,       // a session name that is not digits only
        NumberExhausted = 10005,   // a next number past its width
        NotADatabase = 10006,      // wrong key, or a file that is no database
        SettingsMissing = 10007,   // the settings row is missing
        FileError = 10008,         // a file could not be copied, renamed or removed
        TransactionFailed = 10009, // an inner unit of work failed; the outer one cannot commit
        Damaged = 10010,           // a part of the file the database uses does not read back whole
        Unfit = 10011,             // holds more than the program ever writes (texts, sessions)
        ReadFailed = 10012,        // the disk failed a read of a file (the file is named)
        ReadRefused = 10013,       // a file may not be read by this user, or is no file
        CopyRefused = 10014,  // a compacted copy is not what was written or what its source holds
        Unreachable = 10015,  // a link leads to no file: the disk that holds it not connected
        OwnerNotKept = 10016, // a copy could not be given its file's owner or group
        NotPutBack = 10017    // a database set aside could not take its name back
    };

    DbError(int code, const QString& message, const QString& statement = {})
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message),
          m_statement(statement) {}

    int code() const { return m_code; }
    // The file the error is about may not be run on: a part of it the
    // database uses does not read back whole, or it holds more than the
    // program ever writes.  Only an account of that file's own pages says so;
    // a copy's failure never does (CopyRefused).
    bool isDamage() const { return isDamage(m_code); }
    static bool isDamage(int code) { return code == Damaged || code == Unfit; }
    const QString& message() const { return m_message; }
    // Empty when the failure was no statement's.
    const QString& statement() const { return m_statement; }

private:
    int m_code;
    QString m_message;
    QString m_statement;
};

} // namespace qm
