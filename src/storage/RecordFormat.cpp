#include "storage/RecordFormat.h"

#include <QtEndian>
#include <cstring>

namespace qm {

int ReadLongVarint(const unsigned char* at, const unsigned char* end, quint64& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at + i >= end)
            return 0;
        const unsigned char byte = at[i];
        if (i == 8) {
            value = (value << 8) | byte;
            return 9;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return i + 1;
    }
    return 0;
}

namespace {

// The kind and byte count of a serial type; false for the reserved ones.
inline bool serialType(quint64 type, RecordField& field) {
    struct Fixed {
        RecordField::Kind kind;
        unsigned char size;
    };
    // 8 and 9 are the constants 0 and 1; 10 and 11 are reserved.
    static constexpr Fixed kFixed[] = {
        {RecordField::Kind::Null, 0},    {RecordField::Kind::Integer, 1},
        {RecordField::Kind::Integer, 2}, {RecordField::Kind::Integer, 3},
        {RecordField::Kind::Integer, 4}, {RecordField::Kind::Integer, 6},
        {RecordField::Kind::Integer, 8}, {RecordField::Kind::Real, 8},
        {RecordField::Kind::Integer, 0}, {RecordField::Kind::Integer, 0}};
    field.serialType = type;
    if (type < 10) {
        field.kind = kFixed[type].kind;
        field.size = kFixed[type].size;
        return true;
    }
    if (type < 12 || type > quint64(2) * kMaxPayloadBytes + 13)
        return false;
    field.kind = type % 2 == 0 ? RecordField::Kind::Blob : RecordField::Kind::Text;
    field.size = qint64((type - 12) / 2);
    return true;
}

// The record header's fields into `out` (a QList or a std::vector).
template <typename Fields>
bool readHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                Fields& out) {
    out.clear();
    qint64 headerSize = 0;
    const int sizeBytes = ReadRecordHeaderSize(begin, end, payloadSize, headerSize);
    if (sizeBytes == 0 || headerSize > end - begin)
        return false;
    const unsigned char* headerEnd = begin + headerSize;
    qint64 offset = headerSize;
    for (const unsigned char* at = begin + sizeBytes; at < headerEnd;) {
        quint64 type = *at;
        // Nearly every serial type takes one byte.
        const int length = type < 0x80 ? 1 : ReadVarint(at, headerEnd, type);
        if (length == 0)
            return false;
        RecordField& field = out.emplace_back();
        if (!serialType(type, field))
            return false;
        at += length;
        field.offset = offset;
        offset += field.size;
        if (offset > payloadSize)
            return false;
    }
    return true;
}

} // namespace

bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      QList<RecordField>& out) {
    return readHeader(begin, end, payloadSize, out);
}

bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      std::vector<RecordField>& out) {
    return readHeader(begin, end, payloadSize, out);
}

double RealAt(const unsigned char* at) {
    const quint64 bits = qFromBigEndian<quint64>(at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool DecodeRecord(const QByteArray& payload, QList<RecordField>& out) {
    const auto* begin = reinterpret_cast<const unsigned char*>(payload.constData());
    return ReadRecordHeader(begin, begin + payload.size(), payload.size(), out);
}

qint64 IntegerValue(const QByteArray& payload, const RecordField& field) {
    if (field.kind != RecordField::Kind::Integer || field.offset + field.size > payload.size())
        return 0;
    return IntegerAt(reinterpret_cast<const unsigned char*>(payload.constData()) + field.offset,
                     field);
}

} // namespace qm
