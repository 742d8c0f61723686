#pragma once

#include <QVariant>

namespace qm {

// The next number after `last` (a null `last` gives 1).  A 16-bit number stops
// at 32767: past it DbError(NumberExhausted) says which number ran out, so a
// posting is refused rather than wrapped.
enum class NumberWidth { Bits16, Bits32 };
qint64 NextNumberAfter(const QVariant& last, NumberWidth width, const QString& what);

} // namespace qm
