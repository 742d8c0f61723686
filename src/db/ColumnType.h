#pragma once

#include "db/StoredValue.h"

#include <QString>
#include <QVariant>

namespace qm {

// The column types of the schema.  Each maps to one declared SQL type, so the
// type can be read back from any table, including copied session tables.
enum class ColumnType {
    Whole,      // INTEGER
    AutoNumber, // INTEGER PRIMARY KEY AUTOINCREMENT
    Number,     // DOUBLE: amounts and marks as typed
    Text,       // TEXT COLLATE NOCASE
    LongText,   // LONGTEXT COLLATE NOCASE
    Date,       // DATE: a calendar day as YYYY-MM-DD text
    YesNo,      // BOOLEAN: 1 or 0
    Bytes,      // BLOB: a whole file
    Unknown     // an expression or a view column: values pass as stored
};

QString declaredType(ColumnType type);
ColumnType typeFromDeclared(const QString& declared);

// Converts a value to what the column stores (qint64, double, QString,
// QByteArray or null).  Throws DbError(ConversionFailed) when it cannot, so a
// text that is not a number as a whole leaves a number column unwritten.
QVariant toStorage(ColumnType type, const QVariant& value);

// The same, straight into the plain stored form the row sets keep.
StoredValue toStored(ColumnType type, const QVariant& value);

// Converts a stored value to what callers read: qint64, double, QString,
// QDate, bool, QByteArray, or an invalid QVariant for null.
QVariant fromStorage(ColumnType type, const QVariant& stored);

// A calendar day as stored: "yyyy-MM-dd".
QString dateText(const QDate& date);

} // namespace qm
