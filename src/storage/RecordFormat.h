#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>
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

// ReadVarint for a varint of more than one byte.
int ReadLongVarint(const unsigned char* at, const unsigned char* end, quint64& value);

// A varint of the record format at `at` (at most nine bytes, none at or past
// `end`): its length in bytes, 0 when it runs past `end`.  Inline for the
// one or two bytes nearly every varint of a page takes (sizes and keys below
// 16,384).
inline int ReadVarint(const unsigned char* at, const unsigned char* end, quint64& value) {
    if (at < end && *at < 0x80) {
        value = *at;
        return 1;
    }
    if (end - at >= 2 && at[1] < 0x80) {
        value = (quint64(at[0] & 0x7f) << 7) | at[1];
        return 2;
    }
    return ReadLongVarint(at, end, value);
}

// The size of a record's header, read from the record's first bytes [at,
// end) into `headerSize`: the length of its varint, or 0 unless the varint
// lies whole there and the size is one the engine reads (at least the varint
// itself, at most kMaxRecordHeaderBytes and the payload's `payloadSize`).
inline int ReadRecordHeaderSize(const unsigned char* at, const unsigned char* end,
                                qint64 payloadSize, qint64& headerSize) {
    quint64 size = 0;
    const int sizeBytes = ReadVarint(at, end, size);
    if (sizeBytes == 0 || size < quint64(sizeBytes) || size > quint64(kMaxRecordHeaderBytes) ||
        size > quint64(payloadSize))
        return 0;
    headerSize = qint64(size);
    return sizeBytes;
}

// Parses the header of a record of `payloadSize` bytes whose first bytes are
// [begin, end) (at least the whole header): false unless each field's serial
// type is one the engine writes and the fields lie within the payload.
bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      QList<RecordField>& out);
bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      std::vector<RecordField>& out);

// Decodes a whole record: false unless its header and its fields lie within
// it, field for field as the engine reads them.
bool DecodeRecord(const QByteArray& payload, QList<RecordField>& out);
// The value of an integer field of a decoded record.
qint64 IntegerValue(const QByteArray& payload, const RecordField& field);

// The whole number of an integer field (serial types 1 to 6, 8 and 9) whose
// bytes begin at `at`: big-endian two's complement of its 1 to 8 bytes.
inline __attribute__((always_inline)) qint64 IntegerAt(const unsigned char* at,
                                                       const RecordField& field) {
    switch (field.serialType) {
    case 1:
        return qint8(at[0]);
    case 2:
        return qFromBigEndian<qint16>(at);
    case 3:
        // The top byte's sign, then the two below it.
        return qint64(qint8(at[0])) * 65536 + qFromBigEndian<quint16>(at + 1);
    case 4:
        return qFromBigEndian<qint32>(at);
    case 5:
        return qint64(qFromBigEndian<qint16>(at)) * 4294967296LL + qFromBigEndian<quint32>(at + 2);
    case 6:
        return qFromBigEndian<qint64>(at);
    case 9:
        return 1;
    default: // 8, and no integer at all
        return 0;
    }
}
// The number of a real field (serial type 7) whose bytes begin at `at`.
double RealAt(const unsigned char* at);
// Whether the eight bytes of a real field at `at` hold a NaN: the engine
// never writes one, and reads one as nothing, so an index would find it
// otherwise than its row holds it.
inline bool IsNaNReal(const unsigned char* at) {
    // Every bit of the exponent set and a fraction: past infinity, the sign aside.
    return (qFromBigEndian<quint64>(at) << 1) > (quint64(0x7ff) << 53);
}

} // namespace qm
