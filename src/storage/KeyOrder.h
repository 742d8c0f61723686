#pragma once

#include "storage/TableTree.h"

#include <QtGlobal>
#include <vector>

namespace qm {

// How an index compares the texts of one of its columns: byte for byte, or
// with A-Z taken as a-z (the engine's NOCASE, which knows no other case).
enum class Collation : unsigned char { Binary, NoCase };

// Two values of records as the engine orders them: nothing first, then
// numbers by value (a whole number and a real compared exactly), then texts
// by `collation`, then blobs byte for byte; a shorter text or blob that is
// the start of a longer one comes first.  `a` and `b` are the records'
// payloads, each field's bytes at its offset.  Negative, 0 or positive.
int CompareValues(const unsigned char* a, const RecordField& fa, const unsigned char* b,
                  const RecordField& fb, Collation collation);

// Two index entries of the same shape, field by field, each by its column's
// collation (`collations`, one a field; past its end, Binary).  Negative, 0
// or positive.
int CompareEntries(const unsigned char* a, const std::vector<RecordField>& fa,
                   const unsigned char* b, const std::vector<RecordField>& fb,
                   const std::vector<Collation>& collations);

// The whole number of an integer field (serial types 1 to 6, 8 and 9) whose
// bytes begin at `at`: big-endian two's complement of its 1 to 8 bytes.
inline qint64 IntegerAt(const unsigned char* at, const RecordField& field) {
    switch (field.serialType) {
    case 1:
        return qint8(at[0]);
    case 2:
        return qint16(quint16(at[0] << 8 | at[1]));
    case 8:
        return 0;
    case 9:
        return 1;
    default:
        break;
    }
    quint64 value = (field.size > 0 && (at[0] & 0x80)) ? ~quint64(0) : 0;
    for (qint64 i = 0; i < field.size; ++i)
        value = (value << 8) | at[i];
    return qint64(value);
}
// The number of a real field (serial type 7) whose bytes begin at `at`.
double RealAt(const unsigned char* at);

} // namespace qm
