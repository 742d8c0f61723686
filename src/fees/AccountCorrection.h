#pragma once

#include "core/Money.h"
#include "fees/FeeStudent.h"

#include <QString>
#include <functional>

namespace qm {

class Connection;

// The text of one box of the grid, by row and month.
using GridText = std::function<QString(GridRow row, int month)>;

// The 36 charged amounts read from the fee boxes.  Each box must hold a
// number and nothing else (blanks around it allowed); the first that does
// not gives the message naming its month and head in *refusal, and its row
// and month in *refusedRow and *refusedMonth when given.
std::optional<MonthAmounts> ReadCharges(const GridText& text, QString* refusal,
                                        GridRow* refusedRow = nullptr, int* refusedMonth = nullptr);

// Writes the 36 charged columns of the student's session row, never the paid
// ones.  Throws DbError when the row is missing or the write fails.
void WriteCharges(Connection& connection, const QString& sessionName, qint64 vno,
                  const QString& vnoText, const MonthAmounts& charges);

} // namespace qm
