#include "storage/NumericText.h"

#include <array>

namespace qm {

namespace {

// Where the reading stands.
enum State : std::uint8_t {
    Lead,     // spaces, if any
    Sign,     // a sign
    Whole,    // digits
    Point,    // a point with no digit before it
    Fraction, // a point after a digit, or digits after a point
    Mark,     // the exponent's e
    MarkSign, // the exponent's sign
    Exponent, // the exponent's digits
    Trail,    // spaces after a number
    No,       // anything else: a text
    States
};

// What a byte is to the reading.
enum Class : std::uint8_t { Blank, Figure, Signed, Dot, Ee, Otherwise, Classes };

constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> c{};
    c.fill(Otherwise);
    for (int b = 0x09; b <= 0x0d; ++b)
        c[size_t(b)] = Blank;
    c[' '] = Blank;
    for (int b = '0'; b <= '9'; ++b)
        c[size_t(b)] = Figure;
    c['+'] = c['-'] = Signed;
    c['.'] = Dot;
    c['e'] = c['E'] = Ee;
    return c;
}();

// The next state by state and class of byte.
constexpr std::uint8_t next[States][Classes] = {
    // By class: a space, a digit, a sign, a point, an e, anything else.
    /* Lead     */ {Lead, Whole, Sign, Point, No, No},
    /* Sign     */ {No, Whole, No, Point, No, No},
    /* Whole    */ {Trail, Whole, No, Fraction, Mark, No},
    /* Point    */ {No, Fraction, No, No, No, No},
    /* Fraction */ {Trail, Fraction, No, No, Mark, No},
    /* Mark     */ {No, Exponent, MarkSign, No, No, No},
    /* MarkSign */ {No, Exponent, No, No, No, No},
    /* Exponent */ {Trail, Exponent, No, No, No, No},
    /* Trail    */ {Trail, No, No, No, No, No},
    /* No       */ {No, No, No, No, No, No},
};

} // namespace

void NumericText::feed(const unsigned char* bytes, qint64 size) {
    std::uint8_t state = m_state;
    for (qint64 i = 0; i < size && state != No; ++i)
        state = next[state][classes[bytes[i]]];
    m_state = state;
}

bool NumericText::number() const {
    return m_state == Whole || m_state == Fraction || m_state == Exponent || m_state == Trail;
}

bool NumericText::settled() const {
    return m_state == No;
}

bool ReadsAsNumber(const unsigned char* text, qint64 size) {
    // Most texts of a number's column begin with digits (a date does): those
    // are passed over at once, and the byte after them mostly settles it.
    qint64 digits = 0;
    while (digits < size && unsigned(text[digits] - '0') < 10u)
        ++digits;
    NumericText reading;
    if (digits > 0)
        reading.m_state = Whole;
    reading.feed(text + digits, size - digits);
    return reading.number();
}

} // namespace qm
