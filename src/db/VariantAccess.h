#pragma once

#include <QVariant>

namespace qm {

// Reads a QVariant's value in place when its type is known: far cheaper than
// QVariant's general conversions, which the row-set layer would otherwise pay
// on every value.  Returns false for any type it does not read directly.
inline bool wholeInPlace(const QVariant& v, qint64* out) {
    const void* p = v.constData();
    switch (v.typeId()) {
    case QMetaType::Int:
        *out = *static_cast<const int*>(p);
        return true;
    case QMetaType::LongLong:
        *out = *static_cast<const qlonglong*>(p);
        return true;
    case QMetaType::UInt:
        *out = *static_cast<const uint*>(p);
        return true;
    case QMetaType::Short:
        *out = *static_cast<const short*>(p);
        return true;
    case QMetaType::UShort:
        *out = *static_cast<const ushort*>(p);
        return true;
    case QMetaType::Bool:
        *out = *static_cast<const bool*>(p) ? 1 : 0;
        return true;
    default:
        return false;
    }
}

inline bool realInPlace(const QVariant& v, double* out) {
    switch (v.typeId()) {
    case QMetaType::Double:
        *out = *static_cast<const double*>(v.constData());
        return true;
    case QMetaType::Float:
        *out = *static_cast<const float*>(v.constData());
        return true;
    default:
        return false;
    }
}

} // namespace qm
