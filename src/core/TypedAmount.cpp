#include "core/TypedAmount.h"

namespace qm {

namespace {

// No amount the school keeps has more whole digits than this.
constexpr int kMostWholeDigits = 9;
// Money keeps four places; a fifth would be rounded away unseen.
constexpr int kMostPlaces = 4;

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TypedAmount ReadTypedAmount(const QString& text) {
    const QString number = text.trimmed();
    if (number.isEmpty())
        return {AmountReading::Empty, Money()};
    int points = 0;
    int digits = 0;
    int wholeDigits = 0; // significant digits before the point
    int places = 0;      // digits after the point, up to the last one that is not 0
    int afterPoint = 0;
    for (const QChar c : number) {
        if (c == QLatin1Char('.')) {
            ++points;
        } else if (isDigit(c)) {
            ++digits;
            if (points == 0 && (wholeDigits > 0 || c != QLatin1Char('0')))
                ++wholeDigits;
            if (points > 0) {
                ++afterPoint;
                if (c != QLatin1Char('0'))
                    places = afterPoint;
            }
        } else {
            return {AmountReading::NotANumber, Money()};
        }
    }
    if (points > 1 || digits == 0)
        return {AmountReading::NotANumber, Money()};
    if (wholeDigits > kMostWholeDigits)
        return {AmountReading::TooLong, Money()};
    if (places > kMostPlaces)
        return {AmountReading::TooManyPlaces, Money()};
    // Nine whole digits and four places always fit, and nothing is rounded.
    return {AmountReading::Read, *Money::parse(number)};
}

QString TypedAmountRefusal(const TypedAmount& typed, const QString& box) {
    switch (typed.reading) {
    case AmountReading::Read:
        return QString();
    case AmountReading::Empty:
        return QStringLiteral("\"%1\" is empty: type an amount (0 for none). Nothing was saved.")
            .arg(box);
    case AmountReading::NotANumber:
        return QStringLiteral("\"%1\" is not an amount: type digits with at most one decimal "
                              "point, without commas, signs or letters. Nothing was saved.")
            .arg(box);
    case AmountReading::TooManyPlaces:
        return QStringLiteral("\"%1\" has too many places: an amount has at most four digits "
                              "after the point. Nothing was saved.")
            .arg(box);
    case AmountReading::TooLong:
        break;
    }
    return QStringLiteral("\"%1\" is too long: an amount has at most nine digits before the "
                          "point. Nothing was saved.")
        .arg(box);
}

} // namespace qm
