#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

// What the last report run produced: the control it ran on, its settings and
// the texts it laid out.  The report engine records every run; tests and
// scenarios read it back.
struct PrintedReport {
    QString control;    // e.g. "cr1"
    QString reportFile; // the template's file name, without the folder
    QString selection;  // the selection formula as set
    QString heading;    // the heading as set
    QString caption;    // the preview window's caption as set
    QStringList texts;  // every text laid out, page by page, in reading order
};

class PrintLog {
public:
    static void record(const PrintedReport& report);
    static const QList<PrintedReport>& all();
    // The last report run; an empty record when none ran.
    static PrintedReport last();
    static void clear();
};

} // namespace qm
