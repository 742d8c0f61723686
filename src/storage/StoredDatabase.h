#pragma once

#include "storage/ProgramSchema.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

// "The database <path> could not be opened: it <problem>."
QString UnfitDatabaseMessage(const QString& path, const QString& problem);

} // namespace qm
