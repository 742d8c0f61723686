#include "storage/RecordFormat.h"

#include <QtEndian>
#include <algorithm>
#include <array>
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

struct FixedType {
    RecordField::Kind kind;
    unsigned char size;
};
// 8 and 9 are the constants 0 and 1; 10 and 11 are reserved.
constexpr FixedType kFixed[] = {{RecordField::Kind::Null, 0},    {RecordField::Kind::Integer, 1},
                                {RecordField::Kind::Integer, 2}, {RecordField::Kind::Integer, 3},
                                {RecordField::Kind::Integer, 4}, {RecordField::Kind::Integer, 6},
                                {RecordField::Kind::Integer, 8}, {RecordField::Kind::Real, 8},
                                {RecordField::Kind::Integer, 0}, {RecordField::Kind::Integer, 0}};

// The kind and byte count of a serial type; false for the reserved ones.
constexpr bool serialType(quint64 type, RecordField& field) {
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

// What each serial type of one byte (below 128, as nearly every field's
// is) is: its kind and size, or nothing for the reserved 10 and 11.
struct OneByteType {
    RecordField::Kind kind = RecordField::Kind::Null;
    unsigned char size = 0;
    bool valid = false;
};
constexpr std::array<OneByteType, 128> kOneByteTypes = [] {
    std::array<OneByteType, 128> types{};
    for (unsigned type = 0; type < 128; ++type) {
        RecordField field;
        types[type].valid = serialType(type, field);
        types[type].kind = field.kind;
        types[type].size = static_cast<unsigned char>(field.size);
    }
    return types;
}();

// The record header's fields into `out` (a QList or a std::vector), each
// written in place: the list is reused from record to record, and grows only
// for a record with more fields than any before.
template <typename Fields>
bool readHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                Fields& out) {
    qint64 headerSize = 0;
    const int sizeBytes = ReadRecordHeaderSize(begin, end, payloadSize, headerSize);
    if (sizeBytes == 0 || headerSize > end - begin) {
        out.clear();
        return false;
    }
    const unsigned char* headerEnd = begin + headerSize;
    // A field takes a byte of the header at least.
    const auto most = qsizetype(headerSize - sizeBytes);
    qsizetype room = qsizetype(out.size());
    RecordField* fields = out.data();
    qsizetype count = 0;
    qint64 offset = headerSize;
    // Judged once at the end: the offsets only grow, and a reserved type
    // of one byte is rare.
    bool sound = true;
    for (const unsigned char* at = begin + sizeBytes; at < headerEnd;) {
        if (count == room) {
            room = std::min(most, std::max<qsizetype>(16, 2 * room));
            out.resize(room);
            fields = out.data();
        }
        RecordField& field = fields[count++];
        const unsigned char first = *at;
        if (first < 0x80) {
            const OneByteType type = kOneByteTypes[first];
            field.serialType = first;
            field.kind = type.kind;
            field.size = type.size;
            sound &= type.valid;
            ++at;
        } else {
            quint64 type = 0;
            const int length = ReadVarint(at, headerEnd, type);
            if (length == 0 || !serialType(type, field)) {
                sound = false;
                break;
            }
            at += length;
        }
        field.offset = offset;
        offset += field.size;
    }
    out.resize(count);
    return sound && offset <= payloadSize;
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
