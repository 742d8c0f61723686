#pragma once

#include <QString>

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

} // namespace qm
