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

// How the engine takes a value stored in a column, by its rules for the
// column's declared type: a type naming INT is INTEGER, then CHAR, CLOB or
// TEXT is TEXT, BLOB or none is BLOB (values kept as given), REAL, FLOA or
// DOUB is REAL, anything else NUMERIC.  The three number affinities turn a
// text that reads as a number into that number; TEXT turns a number into
// its text.
enum class ColumnAffinity { Blob, Text, Numeric, Integer, Real };

ColumnAffinity affinityOf(ColumnType type);

} // namespace qm
