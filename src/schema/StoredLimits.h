#pragma once

#include <QtGlobal>

namespace qm {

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

} // namespace qm
