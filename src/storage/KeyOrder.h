#pragma once

#include "storage/RecordFormat.h"

#include <QtGlobal>
#include <vector>

namespace qm {

// How an index compares the texts of one of its columns: byte for byte, or
// with A-Z taken as a-z (the engine's NOCASE, which knows no other case, and
// stops at a NUL found at the same place in both texts, the lengths then
// deciding).
enum class Collation : unsigned char { Binary, NoCase };

// Two values of records as the engine orders them: nothing first, then
// numbers by value (a whole number and a real compared exactly; -0.0 is 0),
// then texts by `collation`, then blobs byte for byte; a shorter text or
// blob that is the start of a longer one comes first.  No NaN is compared:
// the account refuses a record holding one before it orders it.  `a` and `b` are the records'
// payloads, each field's bytes at its offset.  Negative, 0 or positive.
int CompareValues(const unsigned char* a, const RecordField& fa, const unsigned char* b,
                  const RecordField& fb, Collation collation);

// Two index entries of the same shape, field by field, each by its column's
// collation (`collations`, one a field; past its end, Binary).  Negative, 0
// or positive.
int CompareEntries(const unsigned char* a, const std::vector<RecordField>& fa,
                   const unsigned char* b, const std::vector<RecordField>& fb,
                   const std::vector<Collation>& collations);

} // namespace qm
