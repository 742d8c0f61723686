#include "core/LenientNumber.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace qm {

namespace {

// Beyond these decimal positions a value is infinite as a double and out of
// range as an amount, or zero in both, so the text need not be spelt out.
constexpr qint64 kLargestPoint = 1000;
constexpr qint64 kSmallestPoint = -1000;

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSkipped(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isSign(QChar c) {
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

} // namespace

QString LenientNumberText(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (!isSkipped(c))
            s += c;
    }

    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && isSign(s[i])) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    QString digits; // significant digits, without the point
    qint64 pointPos = 0;
    bool anyDigit = false;
    for (; i < n && isDigit(s[i]); ++i) {
        anyDigit = true;
        if (digits.isEmpty() && s[i] == QLatin1Char('0'))
            continue;
        digits += s[i];
        ++pointPos;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(s[i]); ++i) {
            anyDigit = true;
            if (digits.isEmpty() && s[i] == QLatin1Char('0')) {
                --pointPos;
                continue;
            }
            digits += s[i];
        }
    }
    if (!anyDigit)
        return QStringLiteral("0");

    const QChar e = i < n ? s[i].toUpper() : QChar();
    if (e == QLatin1Char('E') || e == QLatin1Char('D')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && isSign(s[j])) {
            expNegative = s[j] == QLatin1Char('-');
            ++j;
        }
        qint64 exponent = 0;
        bool expDigits = false;
        for (; j < n && isDigit(s[j]); ++j) {
            expDigits = true;
            exponent = std::min<qint64>(exponent * 10 + s[j].digitValue(), 1'000'000'000);
        }
        // Without digits after it the letter simply ends the number.
        if (expDigits)
            pointPos += expNegative ? -exponent : exponent;
    }

    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.isEmpty() || pointPos < kSmallestPoint)
        return QStringLiteral("0");
    pointPos = std::min(pointPos, kLargestPoint);

    QString out;
    if (negative)
        out += QLatin1Char('-');
    if (pointPos <= 0) {
        out += QLatin1String("0.") + QString(-pointPos, QLatin1Char('0')) + digits;
    } else if (pointPos >= digits.size()) {
        out += digits + QString(pointPos - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(pointPos) + QLatin1Char('.') + digits.mid(pointPos);
    }
    return out;
}

double ReadLenientNumber(const QString& text) {
    const QByteArray number = LenientNumberText(text).toLatin1();
    double value = 0.0;
    const auto result =
        std::from_chars(number.constData(), number.constData() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Tiny values were already cut to "0" or fall into the subnormals;
        // anything else that does not fit is too large.
        if (number.startsWith("0.") || number.startsWith("-0."))
            return 0.0;
        const double infinity = std::numeric_limits<double>::infinity();
        return number.startsWith('-') ? -infinity : infinity;
    }
    return value;
}

Money ReadLenientAmount(const QString& text) {
    return *Money::parse(LenientNumberText(text));
}

} // namespace qm
