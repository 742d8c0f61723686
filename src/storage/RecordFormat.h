#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <vector>

namespace qm {

// The payload of one row never exceeds this; the engine reads its size in
// 32 bits, so anything larger would be read otherwise than it is here.
inline constexpr qint64 kMaxPayloadBytes = 0x7fffffff;
// The largest record header the engine reads.
inline constexpr qint64 kMaxRecordHeaderBytes = 98307;

// One field of a stored row, as the record format holds it: its kind, where
// its bytes begin in the row's payload and how many there are.
struct RecordField {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    quint64 serialType = 0;
    qint64 offset = 0;
    qint64 size = 0;
};

// Parses the header of a record of `payloadSize` bytes whose first bytes are
// [begin, end) (at least the whole header): false unless each field's serial
// type is one the engine writes and the fields lie within the payload.
bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      QList<RecordField>& out);
bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      std::vector<RecordField>& out);
// A varint of the record format at `at` (at most nine bytes, none at or past
// `end`): its length in bytes, 0 when it runs past `end`.
int ReadVarint(const unsigned char* at, const unsigned char* end, quint64& value);

// Decodes a whole record: false unless its header and its fields lie within
// it, field for field as the engine reads them.
bool DecodeRecord(const QByteArray& payload, QList<RecordField>& out);
// The value of an integer field of a decoded record.
qint64 IntegerValue(const QByteArray& payload, const RecordField& field);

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
