/*
 * Converts values between what callers pass and what each column type stores. Writing goes through
 * toStorage, or toStored for row sets; each fails by throwing DbError(ConversionFailed). Reading
 * goes back through fromStorage. Small helpers per target type do the coercion, those for whole
 * and yes/no values building on the number one. Only an invalid QVariant counts as null, and it
 * passes both ways untouched.
 */
#include "db/ColumnValues.h"

#include "core/DbError.h"
#include "db/VariantAccess.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace qm {

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// Never returns: it ends each path that found no conversion, so no value has to follow it.
[[noreturn]] void cannotConvert(const QVariant& value, const char* what) {
    throw DbError(
        DbError::ConversionFailed,
        QStringLiteral("The value \"%1\" is not %2.").arg(value.toString(), QLatin1String(what)));
}

// Only an empty QVariant is null: a null QString is still a text.
bool isNull(const QVariant& v) {
    return !v.isValid();
}

// A number written as a whole text: optional spaces around, C locale.
bool parseNumberText(const QString& text, double* out) {
    bool ok = false;
    // The text must be a number as a whole: "12.5" and " 12.5 " parse, "12.5 kg" fails; infinity
    // and NaN are refused so they never reach a column.
    const double d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(d))
        *out = d;
    return ok && std::isfinite(d);
}

// Values already held as a real or whole number are read first; only unsigned 64-bit values, texts
// and byte arrays are converted further, anything else is refused.
double toDouble(const QVariant& value) {
    double real = 0;
    if (realInPlace(value, &real))
        return real;
    qint64 whole = 0;
    if (wholeInPlace(value, &whole))
        return static_cast<double>(whole);
    switch (value.typeId()) {
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        double d = 0;
        if (parseNumberText(value.toString(), &d))
            return d;
        break;
    }
    default:
        break;
    }
    cannotConvert(value, "a number");
}

qint64 toWhole(const QVariant& value) {
    qint64 whole = 0;
    if (wholeInPlace(value, &whole))
        return whole;
    const double d = toDouble(value);
    if (std::fabs(d) > 9.0e18)
        cannotConvert(value, "a whole number in range");
    // Halves go to the even neighbour, as the engine this layer stands for rounds.
    return static_cast<qint64>(std::nearbyint(d));
}

QDate toDate(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isValid())
            return value.toDate();
        break;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid())
            return value.toDateTime().date();
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = value.toString().trimmed();
        // Formats are tried in order, each first as a date-time and then as a date alone; the
        // first that parses wins and only its calendar day is kept, so the last format's time is
        // dropped.
        for (const char* format :
             {"yyyy-MM-dd", "yyyy/MM/dd", "d/M/yyyy", "d-M-yyyy", "yyyy-MM-ddTHH:mm:ss"}) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
            if (dt.isValid())
                return dt.date();
            const QDate d = QDate::fromString(t, QLatin1String(format));
            if (d.isValid())
                return d;
        }
        break;
    }
    default:
        break;
    }
    cannotConvert(value, "a date");
}

bool toYesNo(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("no"))
            return false;
    }
    return toDouble(value) != 0.0;
}

QString toText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits, so 0.1 becomes "0.1" rather than "0.10000000000000001".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime:
        return dateText(value.toDateTime().date());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace

QVariant toStorage(ColumnType type, const QVariant& value) {
    if (isNull(value))
        return {};
    const int given = value.typeId();
    // A value already in the column's stored type returns as it is; a Date column always stores
    // normalized text, whatever form the value came in.
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        if (given == QMetaType::LongLong)
            return value;
        return QVariant::fromValue<qint64>(toWhole(value));
    case ColumnType::Number:
        if (given == QMetaType::Double)
            return value;
        return toDouble(value);
    case ColumnType::Text:
    case ColumnType::LongText:
        if (given == QMetaType::QString)
            return value;
        return toText(value);
    case ColumnType::Date:
        return dateText(toDate(value));
    case ColumnType::YesNo:
        return QVariant::fromValue<qint64>(toYesNo(value) ? 1 : 0);
    case ColumnType::Bytes:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        // cannotConvert throws, so this never falls into the Unknown case.
        cannotConvert(value, "bytes");
    case ColumnType::Unknown:
        break;
    }
    // Unknown columns keep values as given, except dates and booleans, which take the same forms
    // the typed columns store.
    if (value.typeId() == QMetaType::QDate)
        return dateText(value.toDate());
    if (value.typeId() == QMetaType::Bool)
        return QVariant::fromValue<qint64>(value.toBool() ? 1 : 0);
    return value;
}

StoredValue toStored(ColumnType type, const QVariant& value) {
    StoredValue out;
    if (isNull(value))
        return out;
    // The common cases without a detour through a QVariant.
    qint64 whole = 0;
    double real = 0;
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        if (wholeInPlace(value, &whole)) {
            out.kind = StoredValue::Kind::Integer;
            out.integer = whole;
            return out;
        }
        break;
    case ColumnType::Number:
        if (realInPlace(value, &real) ||
            (wholeInPlace(value, &whole) && ((real = double(whole)), true))) {
            out.kind = StoredValue::Kind::Real;
            out.real = real;
            return out;
        }
        break;
    case ColumnType::Text:
    case ColumnType::LongText:
        if (value.typeId() == QMetaType::QString) {
            out.kind = StoredValue::Kind::Text;
            out.text = *static_cast<const QString*>(value.constData());
            return out;
        }
        break;
    default:
        break;
    }
    // Everything else, including values that must be parsed or are refused, takes the full
    // conversion, which throws on failure.
    return StoredValue::of(toStorage(type, value));
}

QVariant fromStorage(ColumnType type, const QVariant& stored) {
    if (isNull(stored))
        return {};
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        if (stored.typeId() == QMetaType::LongLong)
            return stored;
        // A stored real in a whole column is rounded to the nearest whole number, so 2.6 reads as
        // 3.
        return QVariant::fromValue<qint64>(static_cast<qint64>(std::nearbyint(stored.toDouble())));
    case ColumnType::Number:
        if (stored.typeId() == QMetaType::Double)
            return stored;
        if (stored.typeId() == QMetaType::LongLong)
            return stored.toDouble();
        return stored; // text an older writer left: pass it on as stored
    case ColumnType::Text:
    case ColumnType::LongText:
        if (stored.typeId() == QMetaType::QString)
            return stored;
        return toText(stored);
    case ColumnType::Date: {
        // Only the first ten characters are parsed, so a stored date-time yields its day; text
        // that is no date is returned as stored.
        const QDate d = QDate::fromString(stored.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : stored;
    }
    case ColumnType::YesNo:
        return stored.toLongLong() != 0;
    case ColumnType::Bytes:
        return stored.toByteArray();
    case ColumnType::Unknown:
        break;
    }
    return stored;
}

} // namespace qm
