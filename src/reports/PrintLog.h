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
    // The texts of the first pages, page by page, in reading order; a long
    // report's other pages are not copied into the log.
    QStringList texts;
    static constexpr int kPagesKept = 20;
    int zoom = 100;      // the preview's zoom in per cent
    int windowState = 0; // the preview window's state: 2 maximised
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
