#pragma once

#include "reports/ReportTemplate.h"
#include "reports/SelectionFormula.h"

#include <QDate>
#include <QList>
#include <optional>

namespace qm {

class Connection;

// Reads the rows a template prints: its tables joined as it says, chosen by
// the formula (as SQL with bound values), sorted by the group keys and then
// the sort keys.  Values come as the row sets give them (QDate, bool, ...).
// nullopt with `error` set when the formula names a field the report does
// not read or compares values of different kinds.
std::optional<QList<FormulaRow>> SelectReportRows(Connection& connection,
                                                  const ReportTemplate& report,
                                                  const SelectionFormula& formula,
                                                  const QDate& today, QString* error);

// The school's own row (`basic`), or an empty row when there is none.
FormulaRow ReadBasicRow(Connection& connection);

} // namespace qm
