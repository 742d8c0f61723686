#pragma once

#include "db/StoredValue.h"
#include "schema/ColumnType.h"

#include <QString>
#include <QVariant>

class QDate;

namespace qm {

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
