#pragma once

#include <QtGlobal>
#include <cstdint>

namespace qm {

// Whether a stored text reads as a number to the engine's numeric affinity,
// which turns such a text into that number wherever it stores one in a
// column of INTEGER, REAL or NUMERIC affinity: spaces (tab to carriage
// return, space) around, a sign, digits with at most one point and at least
// one digit, an exponent of digits with its own sign; all of the text, a NUL
// and any other byte ending the reading.  Whatever its size ("1e999",
// twenty digits), a text that reads so becomes a number; hexadecimal, "NaN"
// or "Inf" never do.  Read in pieces as the text's bytes arrive.
class NumericText {
public:
    void feed(const unsigned char* bytes, qint64 size);
    // The text fed so far, if it ended there.
    bool number() const;
    // No byte that could follow makes the text read as a number.
    bool settled() const;

private:
    friend bool ReadsAsNumber(const unsigned char* text, qint64 size);
    std::uint8_t m_state = 0;
};

// A whole text at once.
bool ReadsAsNumber(const unsigned char* text, qint64 size);

} // namespace qm
