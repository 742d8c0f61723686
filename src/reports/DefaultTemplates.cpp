/*
 * Supplies the built-in report types and report templates and writes them into a database. One
 * table pairs each type id and name with the report file name the printing code uses. Each file's
 * template is read from a Qt resource JSON of the same base name, and a second table adds
 * non-default extra designs for chosen files. AddDefaultTemplates fills the rpttyp and rpt tables
 * by column position, numbering templates from 1.
 */
#include "reports/DefaultTemplates.h"

#include "db/RowSet.h"

#include <QFile>
#include <stdexcept>

// The resource initialiser must be called from outside any namespace.
static void initTemplateResource() {
    // Registers the compiled-in report_templates resource; templateBytes calls this before every
    // read.
    Q_INIT_RESOURCE(report_templates);
}

namespace qm {

namespace {

struct ReportFileEntry {
    int typeId;
    const char* typeName;
    const char* fileName; // as the printing code names it
};

// One report type per report file the program prints.
constexpr ReportFileEntry kReportFiles[] = {
    {1, "Admission and Withdrawal Register", "awr.rpt"},
    {2, "Transactions Report", "trans.rpt"},
    {3, "Detailed Transactions Report", "trans_detail.rpt"},
    {4, "Account Ledger", "trans_ledger.rpt"},
    {5, "Teachers' Salaries", "teach_sal.rpt"},
    {6, "Teacher Experience Certificate", "teach_exp.rpt"},
    {7, "Teacher Service Certificate", "teach_exp_ex.rpt"},
    {8, "Teacher ID Card", "teach_id.rpt"},
    {9, "Staff ID Card", "staff_id.rpt"},
    {10, "Students by Transport Route", "t1.rpt"},
    {11, "Dues Slips", "dues.rpt"},
    {12, "Dues List", "dueslist.rpt"},
    {13, "Fee Receipt", "receipt.rpt"},
    {14, "One-time Fee Receipt", "VReciept.rpt"},
    {15, "Admission Form", "adm.rpt"},
    {16, "School Leaving Certificate", "slc.rpt"},
    {17, "Certificate of Education", "cert.rpt"},
    {18, "General Certificate", "gen_cert.rpt"},
    {19, "Sports Certificate", "sport_cert.rpt"},
    {20, "Date of Birth Certificate", "birth_cert.rpt"},
    {21, "Character Certificate", "chr_cert.rpt"},
    {22, "Student ID Cards", "stud_ID.rpt"},
    {23, "Class List", "F1.rpt"},
    {24, "Class Result", "classResult.rpt"},
    {25, "Subject-wise Result", "subjResult.rpt"},
    {26, "Student Result Card", "stud_Result.rpt"},
    {27, "Academic Year Result", "Stud_Result_Aca.rpt"},
};

struct ExtraTemplate {
    const char* fileName;
    const char* name;
    const char* resource; // under :/reports/templates/
};

// Second designs, offered beside the defaults in Report Options.
constexpr ExtraTemplate kExtraTemplates[] = {
    {"receipt.rpt", "Fee Receipt (compact, two copies)", "receipt_compact.json"},
};

QByteArray templateBytes(const QString& resource) {
    initTemplateResource();
    QFile file(QStringLiteral(":/reports/templates/") + resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("report template resource missing: " + resource.toStdString());
    return file.readAll();
}

QString resourceFor(const char* fileName) {
    QString name = QLatin1String(fileName);
    // Assumes the four-character suffix: "awr.rpt" gives "awr.json", and the name's case is kept.
    name.chop(4); // ".rpt"
    return name + QStringLiteral(".json");
}

} // namespace

QList<ReportTypeRow> DefaultReportTypes() {
    QList<ReportTypeRow> types;
    for (const ReportFileEntry& entry : kReportFiles)
        types << ReportTypeRow{entry.typeId, QLatin1String(entry.typeName)};
    return types;
}

QStringList DefaultReportFileNames() {
    QStringList files;
    for (const ReportFileEntry& entry : kReportFiles)
        files << QLatin1String(entry.fileName);
    return files;
}

QList<ReportTemplateRow> DefaultReportTemplates() {
    QList<ReportTemplateRow> rows;
    for (const ReportFileEntry& entry : kReportFiles) {
        ReportTemplateRow row;
        row.typeId = entry.typeId;
        // The standard design is named after its type, as in "Fee Receipt (standard)", and is
        // marked as the default.
        row.name = QLatin1String(entry.typeName) + QStringLiteral(" (standard)");
        row.file = templateBytes(resourceFor(entry.fileName));
        row.isDefault = true;
        row.fileName = QLatin1String(entry.fileName);
        rows << row;
        for (const ExtraTemplate& extra : kExtraTemplates) {
            // Extras are matched by exact file name and follow their standard row, copying its
            // type and file name but not its default mark.
            if (qstrcmp(extra.fileName, entry.fileName) != 0)
                continue;
            ReportTemplateRow second = row;
            second.name = QLatin1String(extra.name);
            second.file = templateBytes(QLatin1String(extra.resource));
            second.isDefault = false;
            rows << second;
        }
    }
    return rows;
}

void AddDefaultTemplates(Connection& connection) {
    RowSet reportTypes = RowSet::openTable(connection, QStringLiteral("rpttyp"));
    for (const ReportTypeRow& type : DefaultReportTypes()) {
        reportTypes.addNew();
        // Fields are set by column position: id first, then name.
        reportTypes.setField(0, type.id);
        reportTypes.setField(1, type.name);
        reportTypes.update();
    }
    RowSet templates = RowSet::openTable(connection, QStringLiteral("rpt"));
    // Ids follow the order of DefaultReportTemplates: 27 standard rows plus the one extra give ids
    // 1 to 28, with the compact receipt at 14, right after the standard receipt at 13.
    int id = 0;
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        templates.addNew();
        templates.setField(0, ++id);
        templates.setField(1, row.typeId);
        templates.setField(2, row.name);
        templates.setField(3, row.file);
        templates.setField(4, row.isDefault);
        templates.setField(5, row.preview);
        templates.setField(6, row.fileName);
        templates.update();
    }
}

} // namespace qm
