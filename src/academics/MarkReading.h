#pragma once

#include <QString>
#include <optional>

namespace qm {

// Marks as marks entry takes them, and the correction grid with it: whole
// marks typed in digits (blanks around them allowed, at most nine digits
// leading zeros aside), the marks obtained no more than the paper's total.

// The marks a text holds; none when it holds anything else.
std::optional<double> ReadMarks(const QString& text);

// Why the marks obtained cannot be stored: empty, or not whole marks in
// digits; none when they can be read.
std::optional<QString> ObtainedMarksRefusal(const QString& text);
// Why a paper's total marks cannot be stored, likewise.
std::optional<QString> TotalMarksRefusal(const QString& text);
// Why marks obtained of `obtained` cannot stand in a paper of `total`.
std::optional<QString> MarksLimitRefusal(double obtained, double total);

} // namespace qm
