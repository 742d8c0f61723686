#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qm {

// The report types and templates a fresh database carries.  The fresh
// database tool writes these rows; the report engine supplies them.
struct ReportTypeRow {
    int id = 0;
    QString name;
};

struct ReportTemplateRow {
    int typeId = 0;
    QString name;
    QByteArray file;
    bool isDefault = false;
    QByteArray preview;
    QString fileName;
};

QList<ReportTypeRow> DefaultReportTypes();
QList<ReportTemplateRow> DefaultReportTemplates();

} // namespace qm
