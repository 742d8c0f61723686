#pragma once

#include "reports/ReportLayout.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm {

// What a report run hands to the preview.
struct PreviewRequest {
    QString control;
    QString caption;
    QString reportFile; // the template's file name, without the folder
    QString reportName; // the template's own name ("Fee Receipt")
    int zoom = 100;
    int windowState = 0; // 2: maximised
    ReportDocument document;
};

// Shows produced reports.  The program installs its preview window; tests
// install a recorder.  Without a sink a report is laid out and logged only.
class ReportPreviewSink {
public:
    virtual ~ReportPreviewSink() = default;
    virtual void show(const PreviewRequest& request) = 0;
    // A zoom asked for right after a run applies to the preview it opened.
    virtual void zoomLastPreview(int percent) { (void)percent; }
};

// A report control: holds the settings of the next print and produces the
// report when RunAction is set to 1.  The file, data file, logon, selection,
// zoom, window state and BooleanOption are kept until set again; the heading,
// the preview's caption and the handed values belong to one report and are
// gone once it has run, so the next report starts with only its own.
class ReportControl {
public:
    explicit ReportControl(QString name);

    // The report files the program prints; no other file is ever read.
    static const QStringList& reportFiles();
    // The program's spelling of a report file name, matched ignoring letter
    // case (a template row may have been written on a system that ignores it);
    // empty when the name is not one of the report files.
    static QString knownReportFile(const QString& fileName);
    // The file a ReportFile value names in the program folder, or nullopt
    // (with `error` set) for anything else.
    static std::optional<QString> resolveReportFile(const QString& value, QString* error);

    static ReportPreviewSink* setPreviewSink(ReportPreviewSink* sink); // returns the previous one

    QString name() const { return m_name; }

    void setReportFile(const QString& value) {
        m_reportFile = value;
        m_justRan = false;
    }
    QString reportFile() const { return m_reportFile; }
    void setDataFile(int index, const QString& value) { m_dataFiles.insert(index, value); }
    QString dataFile(int index) const { return m_dataFiles.value(index); }
    void setLogonUser(const QString& value) { m_logonUser = value; }
    QString logonUser() const { return m_logonUser; }
    // Accepted for the callers' sake; the program's own connection is used
    // and the password is never kept.
    void setLogonPassword(const QString&) {}
    void setRecordSelection(const QString& value) { m_selection = value; }
    QString recordSelection() const { return m_selection; }
    void setReportHeading(const QString& value) { m_heading = value; }
    QString reportHeading() const { return m_heading; }
    void setWindowCaption(const QString& value) { m_caption = value; }
    QString windowCaption() const { return m_caption; }
    void setPreviewWindowState(int value) { m_windowState = value; }
    int previewWindowState() const { return m_windowState; }
    // For the next run, and for the preview just opened when set right after a run.
    void zoomPreview(int percent);
    int zoom() const { return m_zoom; }
    // A value the template declares by this name ("parameters"): an
    // opening balance, the ends of a date range.  Kept for the next run.
    void setValue(const QString& name, const ReportValue& value) { m_values.insert(name, value); }
    void clearValues() { m_values.clear(); }
    const ReportValues& values() const { return m_values; }
    void setBooleanOption(bool value) { m_booleanOption = value; }
    bool booleanOption() const { return m_booleanOption; }
    // 1 produces the report now; other values do nothing.
    void setRunAction(int action);

    // Produces the report; false after showing the reason when it cannot.
    // Either way the heading, caption and handed values are cleared.
    bool run();

private:
    bool produce();

    QString m_name;
    QString m_reportFile;
    bool m_justRan = false;
    QHash<int, QString> m_dataFiles;
    QString m_logonUser;
    QString m_selection;
    QString m_heading;
    QString m_caption;
    int m_windowState = 0;
    int m_zoom = 100;
    bool m_booleanOption = false;
    ReportValues m_values;
};

} // namespace qm
