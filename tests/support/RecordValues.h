#pragma once

// Values of the record format and records of them, byte for byte as the
// engine writes them.
#include "storage/RecordFormat.h"

#include <QByteArray>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace qm::test {

// One value of a record, as a serial type and its bytes.
struct Value {
    quint64 serialType = 0;
    QByteArray bytes;
};

inline Value null() {
    return {0, {}};
}
// A whole number in `width` bytes (1, 2, 3, 4, 6 or 8).
inline Value whole(qint64 value, int width) {
    static const quint64 types[] = {0, 1, 2, 3, 4, 0, 5, 0, 6};
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[width - 1 - i] = char((quint64(value) >> (8 * i)) & 0xff);
    return {types[width], bytes};
}
inline Value zeroOrOne(int value) {
    return {quint64(8 + value), {}};
}
// A real of the bits `bits`, which may be a NaN.
inline Value realBits(quint64 bits) {
    QByteArray bytes(8, '\0');
    qToBigEndian(bits, bytes.data());
    return {7, bytes};
}
inline Value real(double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, 8);
    return realBits(bits);
}
inline Value text(const QByteArray& value) {
    return {quint64(13 + 2 * value.size()), value};
}
inline Value blob(const QByteArray& value) {
    return {quint64(12 + 2 * value.size()), value};
}

// A number in the record format's varint, as the engine writes it (below
// 2^56).
inline QByteArray varint(quint64 value) {
    QByteArray bytes;
    do {
        bytes.prepend(char((value & 0x7f) | (bytes.isEmpty() ? 0 : 0x80)));
        value >>= 7;
    } while (value != 0);
    return bytes;
}

// A record and its fields as ReadRecordHeader reads them.
struct Record {
    QByteArray payload;
    std::vector<RecordField> fields;
    const unsigned char* data() const {
        return reinterpret_cast<const unsigned char*>(payload.constData());
    }
};

inline Record record(const std::vector<Value>& values) {
    Record made;
    QByteArray types;
    for (const Value& value : values)
        types.append(varint(value.serialType));
    // The header's size counts its own varint.
    qint64 headerSize = types.size() + 1;
    while (varint(quint64(headerSize)).size() + types.size() != headerSize)
        ++headerSize;
    made.payload = varint(quint64(headerSize)) + types;
    for (const Value& value : values)
        made.payload.append(value.bytes);
    EXPECT_TRUE(ReadRecordHeader(made.data(), made.data() + made.payload.size(),
                                 made.payload.size(), made.fields));
    return made;
}

} // namespace qm::test
