#pragma once

#include "schema/ProgramSchema.h"
#include "schema/StoredLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

class DecryptedPages;
class FileCipher;
class PageSource;
struct StoredFile;

// The rows of the schema table read straight from the file's pages.  Throws
// DbError: Damaged when its pages are not laid out as the engine lays them
// out or a row holds a NaN (NeverWrittenNumber), NotADatabase
// (ForeignSchemaMessage) when a row is not of the schema's shape, a text is
// not UTF-8 or there are more than kSchemaRows.  `path` names the file in a
// failure.
QList<SchemaRow> ReadStoredSchema(PageSource& pages, const StoredFile& file, const QString& path);

// The rows of the schema of the file `pages` reads, refused when they hold
// anything the program does not make (IsProgramSchema), before any engine
// parses a word of them: throws as ReadStoredSchema, but DbError(FileError)
// where a page could not be read, and ThrowForeignSchema.
QList<SchemaRow> ReadProgramSchema(DecryptedPages& pages, const QString& path);

// ReadProgramSchema of the file at `path`, for its refusal alone.
void CheckStoredSchema(const QString& path, const FileCipher& cipher);

} // namespace qm
