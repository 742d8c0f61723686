// Reads arbitrary texts as amounts, leniently (text boxes) and strictly
// (Money::parse).  The lenient number text must be a plain decimal that reads
// back as itself; the lenient amount and the lenient double must agree to the
// rounding of the amount; a text the strict reader takes must read the same
// leniently; every amount must survive its own text and, where a double holds
// it exactly enough, a trip through a double column.
#include "core/LenientNumber.h"
#include "core/Money.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace {

bool isPlainDecimal(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$"));
    return plain.match(text).hasMatch() && text != QLatin1String("-0");
}

std::optional<qm::Money> lenientAmount(const QString& text) {
    try {
        return qm::ReadLenientAmount(text);
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

// What Money::parse made of a text: refused, out of range, or an amount.
struct Strict {
    bool accepted = false;
    bool overflow = false;
    qm::Money value;
};

Strict strictAmount(const QString& text) {
    Strict s;
    try {
        if (const auto m = qm::Money::parse(text)) {
            s.accepted = true;
            s.value = *m;
        }
    } catch (const std::overflow_error&) {
        s.accepted = s.overflow = true;
    }
    return s;
}

void checkAmount(const qm::Money& m) {
    const QString text = m.toString();
    if (!isPlainDecimal(text))
        std::abort();
    const Strict again = strictAmount(text);
    if (!again.accepted || again.overflow || again.value != m)
        std::abort();
    // Up to 15 significant digits a double gives the decimal back exactly.
    constexpr qint64 kExact = 1'000'000'000'000'000;
    if (m.minorUnits() > -kExact && m.minorUnits() < kExact &&
        qm::Money::fromDouble(m.toDouble()) != m)
        std::abort();
    const QString whole = m.wholePart();
    const qint64 units = m.minorUnits();
    if (whole != QString::number(units / qm::Money::kUnitsPerWhole))
        std::abort();
}

void checkText(const QString& text) {
    const QString number = qm::LenientNumberText(text);
    if (!isPlainDecimal(number) || qm::LenientNumberText(number) != number)
        std::abort();

    const double asDouble = qm::ReadLenientNumber(text);
    if (std::isnan(asDouble) || asDouble != qm::ReadLenientNumber(number))
        std::abort();

    const auto amount = lenientAmount(text);
    if (amount) {
        checkAmount(*amount);
        // The amount is the number rounded to four decimals.
        const double difference = std::fabs(amount->toDouble() - asDouble);
        if (!(difference <= 0.0000500001 + std::fabs(asDouble) * 1e-15))
            std::abort();
    } else if (std::fabs(asDouble) < 9.2e14) {
        std::abort(); // well within range, yet refused
    }

    const Strict strict = strictAmount(text);
    if (strict.accepted) {
        if (strict.overflow != !amount.has_value())
            std::abort();
        if (!strict.overflow) {
            checkAmount(strict.value);
            if (*amount != strict.value)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkText(QString::fromUtf8(bytes));
    checkText(QString::fromLatin1(bytes));
    if (size >= 8) {
        qint64 units = 0;
        for (int i = 0; i < 8; ++i)
            units = qint64(quint64(units) << 8 | data[i]);
        checkAmount(qm::Money::fromMinorUnits(units));
    }
    return 0;
}
