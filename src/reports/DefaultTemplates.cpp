#include "reports/DefaultTemplates.h"

namespace qm {

// Filled by the report engine with one type per report file and its templates.
QList<ReportTypeRow> DefaultReportTypes() {
    return {};
}

QList<ReportTemplateRow> DefaultReportTemplates() {
    return {};
}

} // namespace qm
