#pragma once

#include <QString>

namespace qm {

struct FirstPage;

// What the 100-byte header of page 1 (decrypted, `header`) says that no
// version of the program ever writes: a write-ahead log, automatic or
// incremental vacuuming, payload fractions other than the engine's fixed
// ones, a schema format other than the engine's current one, a text
// encoding other than UTF-8, bytes in the part kept for later versions.
// The end of a sentence that begins "The database ... is damaged: ", or
// empty when the header is as the program writes it.
QString HeaderProblem(const unsigned char* header);
// The same for page 1 as CheckFirstPage proved it; empty for an empty file.
QString HeaderProblem(const FirstPage& first);
// Throws DbError(Damaged) (DamagedMessage) naming `path` when page 1 holds
// what the program never writes: no engine opens such a file.
void RequireProgramHeader(const FirstPage& first, const QString& path);

} // namespace qm
