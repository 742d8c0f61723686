#pragma once

#include <QString>

namespace qm {

// The one way a name reaches SQL text: always quoted, quotes doubled.  Column
// names that are SQL words ("default", "From", "To") need it; every other name
// gets it too, so nothing depends on the word list.
QString quoteIdentifier(const QString& name);

// A name as the database engine compares names: A-Z folded to a-z and every
// other character left as it is.  The engine knows no other letter's case,
// so a name that differs from the program's only in a Unicode case (the
// Kelvin sign for "K", a dotted capital I) names something else to it.
QString FoldedName(const QString& name);
// True when the engine takes the two names for one.
bool SameName(const QString& a, const QString& b);

// A session's name becomes a table name only here: digits alone, quoted.
// Throws DbError(InvalidName) for anything else, including a value read back
// from a restored database.
bool isValidSessionName(const QString& name);
QString sessionTable(const QString& sessionName);

// A text as a literal of the report selection formula: single quotes, each
// single quote inside doubled.
QString formulaText(const QString& text);

} // namespace qm
