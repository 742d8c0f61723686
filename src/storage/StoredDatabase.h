#pragma once

#include "storage/ProgramSchema.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace qm {

class FileCipher;
class PageSource;
struct StoredFile;

// What a database of this program holds at most, checked on a file from
// outside before anything reads its rows.  The windows never write more;
// anything larger was not made by this program, and would freeze or end it.
namespace StoredLimits {
// Characters of a text column: a box takes at most 32,767, and a line break
// is saved as two characters.
inline constexpr qint64 kText = 65535;
// Characters of the long text (the agreement, which comes with the program).
inline constexpr qint64 kLongText = 1048576;
// Characters of a date (the program writes YYYY-MM-DD), or of a text left in
// a column of numbers or yes/no (the program writes none).
inline constexpr qint64 kShortText = 255;
// Sessions: one a school year.
inline constexpr qint64 kSessions = 1000;
// Rows of the schema: the program's tables, view and indexes, and a table
// and an index for each session.
inline constexpr qint64 kSchemaRows = 4 * kSessions;
} // namespace StoredLimits

// The rows of the schema table read straight from the file's pages.  Throws
// DbError: Damaged when its pages are not laid out as the engine lays them
// out, NotADatabase (ForeignSchemaMessage) when a row is not of the schema's
// shape, a text is not UTF-8 or there are more than kSchemaRows.  `path`
// names the file in a failure.
QList<SchemaRow> ReadStoredSchema(PageSource& pages, const StoredFile& file, const QString& path);

// Refuses a file whose schema holds anything the program does not make,
// before any engine parses a word of it: throws as ReadStoredSchema (and
// DbError(FileError) when a page cannot be read), DbError(NotADatabase) with
// ForeignSchemaMessage.
void CheckStoredSchema(const QString& path, const FileCipher& cipher);

// What one walk over every table of a database with the program's schema
// found: each table's rows, by name, and what makes the file unfit to be
// used, as the end of a sentence that begins "The database ...": a text
// longer than the program ever writes into its column, or more sessions than
// a school has.  The walk stops at the first problem, the rows then counted
// only in part.  Record headers are read, not the rows' texts: a crafted file
// is refused as fast as a sound one is taken.
struct StoredTables {
    std::vector<std::pair<QString, qint64>> rows;
    QString problem;
};

// The walk over the file's pages, each proved as it is read.  Throws as
// CheckStoredSchema.  A file found fit is remembered as checked while it
// stays as it is (the same file, size and time of its last change).
StoredTables ReadStoredTables(const QString& path, const FileCipher& cipher);
// The same over pages at hand; nothing is remembered.
StoredTables ReadStoredTables(PageSource& pages, const StoredFile& file, const QString& path);

// The problem ReadStoredTables finds, or empty; a file checked already and
// unchanged since is not read again.
QString StoredContentProblem(const QString& path, const FileCipher& cipher);

// Remembers the file at `path`, as it now stands, as checked: a copy of a
// file found fit that holds the same rows.
void RememberContentChecked(const QString& path);

// "The database <path> could not be opened: it <problem>."
QString UnfitDatabaseMessage(const QString& path, const QString& problem);

} // namespace qm
