/*
 * Converts between QVariant and StoredValue: of() keeps a variant only when its type id is exactly
 * qint64, double, QString or QByteArray, and toVariant() rebuilds the matching variant.
 */
#include "db/StoredValue.h"

namespace qm {

StoredValue StoredValue::of(const QVariant& stored) {
    StoredValue v;
    switch (stored.typeId()) {
    case QMetaType::LongLong:
        v.kind = Kind::Integer;
        v.integer = stored.toLongLong();
        break;
    case QMetaType::Double:
        v.kind = Kind::Real;
        v.real = stored.toDouble();
        break;
    case QMetaType::QString:
        v.kind = Kind::Text;
        v.text = stored.toString();
        break;
    case QMetaType::QByteArray:
        v.kind = Kind::Bytes;
        v.bytes = stored.toByteArray();
        break;
    // Any other type, such as an int or an invalid variant, leaves the value Null rather than
    // converting it.
    default:
        break;
    }
    return v;
}

QVariant StoredValue::toVariant() const {
    switch (kind) {
    case Kind::Integer:
        return QVariant::fromValue<qint64>(integer);
    case Kind::Real:
        return real;
    case Kind::Text:
        return text;
    case Kind::Bytes:
        return bytes;
    case Kind::Null:
        break;
    }
    return {};
}

} // namespace qm
