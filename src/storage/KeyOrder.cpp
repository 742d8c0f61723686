#include "storage/KeyOrder.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// Nothing, numbers, texts, blobs: the engine's order of kinds.
int rankOf(RecordField::Kind kind) {
    switch (kind) {
    case RecordField::Kind::Null:
        return 0;
    case RecordField::Kind::Integer:
    case RecordField::Kind::Real:
        return 1;
    case RecordField::Kind::Text:
        return 2;
    case RecordField::Kind::Blob:
        return 3;
    }
    return 0;
}

int sign(qint64 difference) {
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

template <typename T> int order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// A whole number against a real, exactly: a long double holds every 64-bit
// whole number, as the engine reckons it on this machine.
int compareWholeToReal(qint64 whole, double real) {
    static_assert(sizeof(long double) > sizeof(double));
    const auto x = static_cast<long double>(whole);
    const auto r = static_cast<long double>(real);
    return x < r ? -1 : x > r ? 1 : 0;
}

int compareNumbers(const unsigned char* a, const RecordField& fa, const unsigned char* b,
                   const RecordField& fb) {
    const bool realA = fa.kind == RecordField::Kind::Real;
    const bool realB = fb.kind == RecordField::Kind::Real;
    if (!realA && !realB)
        return order(IntegerAt(a + fa.offset, fa), IntegerAt(b + fb.offset, fb));
    if (realA && realB)
        return order(RealAt(a + fa.offset), RealAt(b + fb.offset));
    if (realA)
        return -compareWholeToReal(IntegerAt(b + fb.offset, fb), RealAt(a + fa.offset));
    return compareWholeToReal(IntegerAt(a + fa.offset, fa), RealAt(b + fb.offset));
}

unsigned char folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Byte for byte over the shorter, then the shorter first.
int compareBytes(const unsigned char* a, qint64 sizeA, const unsigned char* b, qint64 sizeB) {
    const qint64 common = std::min(sizeA, sizeB);
    if (common > 0) {
        if (const int difference = std::memcmp(a, b, size_t(common)); difference != 0)
            return sign(difference);
    }
    return sign(sizeA - sizeB);
}

// compareBytes without a call for the short texts of most keys: eight bytes
// at a time as big-endian words, which order as their bytes do.
inline int compareShortBytes(const unsigned char* a, qint64 sizeA, const unsigned char* b,
                             qint64 sizeB) {
    const qint64 common = std::min(sizeA, sizeB);
    if (common > 64)
        return compareBytes(a, sizeA, b, sizeB);
    qint64 i = 0;
    for (; i + 8 <= common; i += 8) {
        const quint64 wordA = qFromBigEndian<quint64>(a + i);
        const quint64 wordB = qFromBigEndian<quint64>(b + i);
        if (wordA != wordB)
            return wordA < wordB ? -1 : 1;
    }
    for (; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return sign(sizeA - sizeB);
}

// The engine's NOCASE, to the letter: A-Z taken as a-z over the shorter, but
// a NUL at the same place in both ends the comparison there, and then only
// the lengths count ("a\0x" and "a\0y" are equal).
int compareNoCase(const unsigned char* a, qint64 sizeA, const unsigned char* b, qint64 sizeB) {
    const qint64 common = std::min(sizeA, sizeB);
    qint64 i = 0;
    while (i < common && a[i] != 0 && folded(a[i]) == folded(b[i]))
        ++i;
    const int difference = i == common ? 0 : int(folded(a[i])) - int(folded(b[i]));
    return difference != 0 ? sign(difference) : sign(sizeA - sizeB);
}

} // namespace

int CompareValues(const unsigned char* a, const RecordField& fa, const unsigned char* b,
                  const RecordField& fb, Collation collation) {
    // Most keys are whole numbers.
    if (fa.kind == RecordField::Kind::Integer && fb.kind == RecordField::Kind::Integer)
        return order(IntegerAt(a + fa.offset, fa), IntegerAt(b + fb.offset, fb));
    const int rankA = rankOf(fa.kind);
    const int rankB = rankOf(fb.kind);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    switch (rankA) {
    case 0:
        return 0;
    case 1:
        return compareNumbers(a, fa, b, fb);
    case 2:
        return collation == Collation::NoCase
                   ? compareNoCase(a + fa.offset, fa.size, b + fb.offset, fb.size)
                   : compareBytes(a + fa.offset, fa.size, b + fb.offset, fb.size);
    default:
        return compareBytes(a + fa.offset, fa.size, b + fb.offset, fb.size);
    }
}

int CompareEntries(const unsigned char* a, const std::vector<RecordField>& fa,
                   const unsigned char* b, const std::vector<RecordField>& fb,
                   const std::vector<Collation>& collations) {
    const size_t common = std::min(fa.size(), fb.size());
    const RecordField* x = fa.data();
    const RecordField* y = fb.data();
    for (size_t i = 0; i < common; ++i) {
        // Most keys are whole numbers: compared here, without a call.
        if (x[i].kind == RecordField::Kind::Integer && y[i].kind == RecordField::Kind::Integer) {
            const qint64 p = IntegerAt(a + x[i].offset, x[i]);
            const qint64 q = IntegerAt(b + y[i].offset, y[i]);
            if (p != q)
                return p < q ? -1 : 1;
            continue;
        }
        const Collation collation = i < collations.size() ? collations[i] : Collation::Binary;
        // Texts byte for byte (a date's) and blobs: here, eight bytes at a time.
        if (x[i].kind == y[i].kind &&
            ((x[i].kind == RecordField::Kind::Text && collation == Collation::Binary) ||
             x[i].kind == RecordField::Kind::Blob)) {
            if (const int c =
                    compareShortBytes(a + x[i].offset, x[i].size, b + y[i].offset, y[i].size);
                c != 0)
                return c;
            continue;
        }
        if (const int c = CompareValues(a, x[i], b, y[i], collation); c != 0)
            return c;
    }
    return order(fa.size(), fb.size());
}

} // namespace qm
