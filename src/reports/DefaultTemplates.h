#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

class Connection;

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
// The report files the program prints, one per report type, in type order.
QStringList DefaultReportFileNames();
QList<ReportTemplateRow> DefaultReportTemplates();
// Writes the report types and the default templates into a fresh database.
void AddDefaultTemplates(Connection& connection);

} // namespace qm
