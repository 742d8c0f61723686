#include "reports/PrintLog.h"

namespace qm {

namespace {
QList<PrintedReport>& reports() {
    static QList<PrintedReport> list;
    return list;
}
} // namespace

void PrintLog::record(const PrintedReport& report) {
    // Only the recent past matters; keep the log from growing without bound.
    if (reports().size() >= 100)
        reports().removeFirst();
    reports().append(report);
}

const QList<PrintedReport>& PrintLog::all() {
    return reports();
}

PrintedReport PrintLog::last() {
    return reports().isEmpty() ? PrintedReport{} : reports().constLast();
}

void PrintLog::clear() {
    reports().clear();
}

} // namespace qm
