#pragma once

#include <QString>

namespace qm {

// The one way a name reaches SQL text: always quoted, quotes doubled.  Column
// names that are SQL words ("default", "From", "To") need it; every other name
// gets it too, so nothing depends on the word list.
QString quoteIdentifier(const QString& name);

// A session's name becomes a table name only here: digits alone, quoted.
// Throws DbError(InvalidName) for anything else, including a value read back
// from a restored database.
bool isValidSessionName(const QString& name);
QString sessionTable(const QString& sessionName);

// A text as a literal of the report selection formula: single quotes, each
// single quote inside doubled.
QString formulaText(const QString& text);

} // namespace qm
