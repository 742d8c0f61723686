#pragma once

#include "schema/StoredLimits.h"
#include "storage/ProgramSchema.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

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

// Refuses a file whose schema holds anything the program does not make,
// before any engine parses a word of it: throws as ReadStoredSchema (and
// DbError(FileError) when a page cannot be read), DbError(NotADatabase) with
// ForeignSchemaMessage.
void CheckStoredSchema(const QString& path, const FileCipher& cipher);

} // namespace qm
