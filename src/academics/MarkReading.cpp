/*
 * Validates typed marks. ReadMarks parses whole marks in digits, and the refusal functions turn an
 * empty, unreadable or over-total figure into the message to show.
 */
#include "academics/MarkReading.h"

namespace qm {

namespace {

// No paper has more marks than this many digits hold.
constexpr int kMostDigits = 9;

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<QString> refusal(const QString& text, const char* whenEmpty) {
    // Blank text is checked first, so it gets the field's own message rather than the format
    // message.
    if (text.trimmed().isEmpty())
        return QString::fromLatin1(whenEmpty);
    if (!ReadMarks(text))
        return QStringLiteral("Marks are whole numbers of at most nine digits, typed in digits "
                              "only: \"%1\" was not saved.")
            .arg(text);
    return std::nullopt;
}

} // namespace

std::optional<double> ReadMarks(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    int significant = 0;
    for (const QChar c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        // Leading zeros do not count toward the limit. "000123456789" has nine counted digits and
        // is read as 123456789, while "1234567890" fails at its tenth digit. Nine digits fit
        // exactly in qint64 and in a double.
        if (significant > 0 || c != QLatin1Char('0'))
            ++significant;
        if (significant > kMostDigits)
            return std::nullopt;
        value = value * 10 + c.digitValue();
    }
    return double(value);
}

std::optional<QString> ObtainedMarksRefusal(const QString& text) {
    return refusal(text, "Please Enter the Marks Obtained by the Student.");
}

std::optional<QString> TotalMarksRefusal(const QString& text) {
    return refusal(text, "Please Enter the Total Marks of the Paper.");
}

std::optional<QString> MarksLimitRefusal(double obtained, double total) {
    // Equal marks are allowed; only marks above the total are refused.
    if (obtained > total)
        return QStringLiteral("The Marks Obtained cannot be more than the Total Marks.");
    return std::nullopt;
}

} // namespace qm
