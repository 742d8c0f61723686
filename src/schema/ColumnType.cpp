/*
 * Maps each ColumnType to the SQL type a column is declared with, and to the affinity the engine
 * gives that declared type. It also reads a declared type back into a ColumnType by its leading
 * words, so a stored table's columns can be typed again. Unknown has no declared type and falls to
 * the Blob affinity.
 */
#include "schema/ColumnType.h"

namespace qm {

QString declaredType(ColumnType type) {
    switch (type) {
    case ColumnType::Whole:
        return QStringLiteral("INTEGER");
    case ColumnType::AutoNumber:
        // The declared text carries the key clause, which is why typeFromDeclared tests "INTEGER
        // PRIMARY KEY" before plain "INTEGER".
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Number:
        return QStringLiteral("DOUBLE");
    case ColumnType::Text:
        return QStringLiteral("TEXT COLLATE NOCASE");
    case ColumnType::LongText:
        return QStringLiteral("LONGTEXT COLLATE NOCASE");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::YesNo:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Bytes:
        return QStringLiteral("BLOB");
    case ColumnType::Unknown:
        // Unknown declares nothing: the empty string.
        break;
    }
    return {};
}

ColumnAffinity affinityOf(ColumnType type) {
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        return ColumnAffinity::Integer;
    case ColumnType::Number:
        return ColumnAffinity::Real;
    case ColumnType::Text:
    case ColumnType::LongText:
        return ColumnAffinity::Text;
    case ColumnType::Date:
    // DATE and BOOLEAN name none of INT, CHAR, CLOB, TEXT, BLOB, REAL, FLOA or DOUB, so the engine
    // takes both as NUMERIC.
    case ColumnType::YesNo:
        return ColumnAffinity::Numeric;
    case ColumnType::Bytes:
    case ColumnType::Unknown:
        break;
    }
    return ColumnAffinity::Blob;
}

ColumnType typeFromDeclared(const QString& declared) {
    // Trimmed and upper-cased first, so " integer " reads as Whole.
    const QString d = declared.trimmed().toUpper();
    if (d.isEmpty())
        return ColumnType::Unknown;
    if (d.startsWith(QLatin1String("INTEGER PRIMARY KEY")))
        return ColumnType::AutoNumber;
    // Only the bare "INT" is matched, not words beginning with it; "INT" is the type a copied
    // session table's whole-number columns carry.
    if (d.startsWith(QLatin1String("INTEGER")) || d == QLatin1String("INT"))
        return ColumnType::Whole;
    if (d.startsWith(QLatin1String("DOUBLE")) || d.startsWith(QLatin1String("REAL")))
        return ColumnType::Number;
    if (d.startsWith(QLatin1String("LONGTEXT")))
        return ColumnType::LongText;
    if (d.startsWith(QLatin1String("TEXT")))
        return ColumnType::Text;
    if (d.startsWith(QLatin1String("DATE")))
        return ColumnType::Date;
    if (d.startsWith(QLatin1String("BOOLEAN")))
        return ColumnType::YesNo;
    if (d.startsWith(QLatin1String("BLOB")))
        return ColumnType::Bytes;
    // Any other declared text, such as "VARCHAR", is Unknown.
    return ColumnType::Unknown;
}

} // namespace qm
