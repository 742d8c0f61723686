#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qm {

// A value in the form the database stores it: null, a whole number, a real,
// a text or bytes.  The row-set layer keeps pending and fetched values in this
// plain form rather than in QVariants, which cost far more per value.
struct StoredValue {
    enum class Kind : quint8 { Null, Integer, Real, Text, Bytes };

    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QString text;
    QByteArray bytes;

    // From a QVariant already in stored form (qint64, double, QString,
    // QByteArray or invalid).
    static StoredValue of(const QVariant& stored);
    QVariant toVariant() const;
    bool isNull() const { return kind == Kind::Null; }
};

} // namespace qm
