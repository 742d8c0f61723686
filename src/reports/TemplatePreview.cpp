/*
 * Builds a small PNG preview of a report template from invented data. SampleRows gives each sample
 * index one row holding a value for every column of every table the report reads, picked by column
 * type and name, then lets makeConsistent overwrite the derived columns so that totals, words and
 * fees agree. SampleContext supplies the heading, print date, school details and a drawn logo.
 * RenderTemplatePreview parses the template, lays it out with four sample rows and that context,
 * paints the first page large and scales it down, returning empty bytes when parsing or layout
 * gives nothing to draw.
 */
#include "reports/TemplatePreview.h"

#include "core/NoPicture.h"
#include "reports/ReportPainter.h"
#include "schema/Schema.h"
#include "words/DateWords.h"
#include "words/NumberWords.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace qm {

namespace {

constexpr int kPreviewWidth = 400;
// Three times the preview width, so lines and text are smoothed when scaled down.
constexpr int kRenderWidth = 1200; // drawn larger, then scaled down smoothly

// Encodes the image as PNG through an in-memory buffer that writes straight into the returned
// bytes.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 120 by 120 transparent picture of a filled circle with a T-shaped mark, returned as PNG bytes.
QByteArray sampleLogo() {
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 120), 8));
    p.setBrush(QColor(200, 215, 240));
    p.drawEllipse(QRectF(8, 8, 104, 104));
    p.setPen(QPen(QColor(30, 60, 120), 6));
    p.drawLine(QPointF(35, 40), QPointF(85, 40));
    p.drawLine(QPointF(60, 40), QPointF(60, 90));
    p.end();
    return pngOf(image);
}

// Built once; callers wrap the index with a modulo, so any sample index picks a name.
const QStringList& sampleNames() {
    static const QStringList names = {"Ayesha Khan", "Bilal Ahmed", "Sana Iqbal",
                                      "Usman Tariq", "Hira Aslam",  "Zain Malik"};
    return names;
}

bool isMarksTable(const QString& table) {
    static const QStringList tables = {"result", "marks", "tmpmarks", "acdresult"};
    return tables.contains(table.toLower());
}

// Chooses a text by the lower-cased column name; the exam-table check must come before the general
// name rule. fname joins the surname of the name three places on: for i = 0 that is "Usman Tariq",
// giving "Muhammad Tariq". A column no rule matches shows its own name.
QVariant sampleText(const QString& table, const QString& column, int i) {
    const QString c = column.toLower();
    const QStringList& names = sampleNames();
    if (table.compare(QLatin1String("exam"), Qt::CaseInsensitive) == 0 && c == "name")
        return QStringLiteral("First Term Examination");
    if (c == "name" || c == "driver_name")
        return names.at(i % names.size());
    if (c == "fname")
        return QStringLiteral("Muhammad ") + names.at((i + 3) % names.size()).section(' ', 1);
    if (c == "class" || c == "level" || c == "llevel")
        return QStringLiteral("Class 5");
    if (c.contains("address") || c == "location")
        return QStringLiteral("House %1, Street 4, Model Town").arg(12 + i);
    if (c.contains("phone") || c.contains("mobile") || c == "landline")
        return QStringLiteral("0300-12345%1").arg(60 + i);
    if (c.contains("nic"))
        return QStringLiteral("35202-123456%1-1").arg(i);
    if (c == "subject")
        return QStringLiteral("English");
    if (c == "feetype")
        return QStringLiteral("Admission Fee");
    if (c == "accountname" || c == "accounttype")
        return QStringLiteral("Tuition Fee");
    if (c == "description")
        return QStringLiteral("Fee received");
    if (c == "transport_code")
        return QStringLiteral("R-1");
    if (c == "ecode")
        return QStringLiteral("FT-26");
    if (c == "examname")
        return QStringLiteral("First Term");
    if (c == "gender")
        return i % 2 ? QStringLiteral("Male") : QStringLiteral("Female");
    if (c == "designation")
        return QStringLiteral("Clerk");
    if (c == "blood_type")
        return QStringLiteral("B+");
    if (c == "religion")
        return QStringLiteral("Islam");
    if (c == "experience")
        return QStringLiteral("5 years");
    return column;
}

// Picks a value by column type first, then by name. In a marks table, for i = 2 an ordinary
// subject mark is 82 - 10 = 72, out of 100 for columns ending in "tm". Dates step 37 days from
// 2015-05-20 for birth columns and 3 days from 2026-04-01 otherwise; an Unknown type gives a null
// value.
QVariant sampleValue(const QString& table, const ColumnDef& column, int i) {
    const QString name = QLatin1String(column.name);
    const QString c = name.toLower();
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::LongText:
        return sampleText(table, name, i);
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        if (c == "position")
            return qint64(i + 1);
        if (c == "tot")
            return qint64(2500 + 500 * i);
        if (c == "vno" || c == "receiptno" || c == "transactionnumber")
            return qint64(101 + i);
        return qint64(1 + i);
    case ColumnType::Number:
        if (isMarksTable(table)) {
            if (c == "totmarks")
                return 500.0;
            if (c.endsWith(QLatin1String("tm")))
                return 100.0;
            if (c == "totobt" || c == "pcent")
                return 410.0 - 15 * i;
            return 82.0 - 5 * i;
        }
        return 1500.0 + 250 * i;
    case ColumnType::Date:
        if (c.contains("birth"))
            return QDate(2015, 5, 20).addDays(37 * i);
        return QDate(2026, 4, 1).addDays(3 * i);
    case ColumnType::YesNo:
        return true;
    case ColumnType::Bytes:
        return NoPicturePng(); // where a photograph goes, the missing-photo picture
    case ColumnType::Unknown:
        break;
    }
    return {};
}

// Lower-cases the whole key so it matches the lower-case "table.column" keys of FormulaRow.
QString key(const QString& table, const char* column) {
    return (table + QLatin1Char('.') + QLatin1String(column)).toLower();
}

// One sample student's fees: what every table of fees, dues and receipts
// shows for student i, so that a preview never contradicts itself.
struct SampleFees {
    // Tuition rises by 250 per student: 1500 for i = 0, 2000 for i = 2.
    explicit SampleFees(int i) : tuition(1500 + 250 * i) {}
    int tuition;
    int transport = 800;
    int admission = 5000;
    int annual = 3000;
    int monthsPaid = 3; // April to June, paid on one receipt
};

// Columns that are worked out from other columns get the values the program
// would work out from the sample values: totals, amounts in words, net salary.
void makeConsistent(const QString& table, const TableDef& def, int i, FormulaRow& row) {
    const QString t = table.toLower();
    const SampleFees fees(i);
    // Writes by column index, so the numbered ranges below depend on the column order of the
    // schema table; setNamed writes by name instead.
    auto set = [&](int index, const QVariant& value) {
        row.insert(key(table, def.columns[index].name), value);
    };
    auto setNamed = [&](const char* column, const QVariant& value) {
        row.insert(key(table, column), value);
    };
    // Turns a whole amount into minor units before spelling it out.
    auto words = [](qint64 amount) {
        return AmountToWords(Money::fromMinorUnits(amount * Money::kUnitsPerWhole));
    };

    if (t == u"tmprecipt") {
        // 3..14 tuition paid April..March, 15..26 transport paid, 33..44 hostel paid.
        for (int k = 0; k < 12; ++k) {
            const bool paid = k < fees.monthsPaid;
            set(3 + k, paid ? fees.tuition : 0.0);
            set(15 + k, paid ? fees.transport : 0.0);
            set(33 + k, 0.0);
        }
        // For i = 0: 3 * (1500 + 800) = 6900, the same months marked paid in the loop above.
        const qint64 amount = qint64(fees.monthsPaid) * (fees.tuition + fees.transport);
        setNamed("Amount", double(amount));
        setNamed("AmountWords", words(amount));
    } else if (t == u"tmpvreceipt") {
        setNamed("Amount", double(fees.admission));
        setNamed("AmountWords", words(fees.admission));
        setNamed("FeeType", QStringLiteral("Admission Fee"));
    } else if (t == u"dues") {
        // 3 + 3k tuition, 4 + 3k transport, 5 + 3k hostel due for month k.
        qint64 total = fees.annual;
        // Dues start from the annual fee; for i = 0 the total is 3000 + 3 * 2300 = 9900.
        for (int k = 0; k < 12; ++k) {
            const bool due = k < fees.monthsPaid;
            set(3 + 3 * k, due ? fees.tuition : 0.0);
            set(4 + 3 * k, due ? fees.transport : 0.0);
            set(5 + 3 * k, 0.0);
            if (due)
                total += fees.tuition + fees.transport;
        }
        setNamed("AdmDue", 0.0);
        setNamed("AnnualDue", double(fees.annual));
        setNamed("RegDue", 0.0);
        // Stored as a whole number, unlike the other money columns set here as doubles.
        setNamed("tot", total);
        setNamed("TotWords", words(total));
    } else if (t == u"school") {
        setNamed("tuition_fee", double(fees.tuition));
        setNamed("transport_fee", double(fees.transport));
        setNamed("admission_fee", double(fees.admission));
        setNamed("annual_fee", double(fees.annual));
        // Reads the birth date sampleValue already put in the row, so it depends on SampleRows
        // filling a table's columns before calling this.
        setNamed("birth_date_words", BirthDateWords(row.value(key(table, "birth_date")).toDate()));
    } else if (t == u"result") {
        // Subject marks vary by subject; the total is their sum.
        double total = 0;
        int subject = 0;
        // A column counts as a subject only when the row also has a key for its name plus "TM".
        // Marks fall by 3 per subject in a cycle of four and by 6 per student: for i = 0 they run
        // 88, 85, 82, 79, 88 and so on.
        for (const ColumnDef& column : def.columns) {
            const QString name = QLatin1String(column.name);
            if (!row.contains(key(table, (name + QStringLiteral("TM")).toLatin1().constData())))
                continue;
            const double mark = 88 - 6 * i - (subject++ % 4) * 3;
            row.insert(key(table, column.name), mark);
            total += mark;
        }
        setNamed("totobt", total);
        // Since every mark falls as i grows, student i ranks i + 1.
        setNamed("Position", qint64(i + 1)); // totals fall with i
    } else if (t == u"teacher") {
        // For i = 0 the net salary is 25000 + 1500 + 2000 - 800 = 27700.
        const int base = 25000 + 1000 * i;
        const int increments = 1500, allowance = 2000, transport = 800;
        setNamed("base_salary", double(base));
        setNamed("increments", double(increments));
        setNamed("allowance", double(allowance));
        setNamed("transport_charges", double(transport));
        setNamed("net_salary", double(base + increments + allowance - transport));
    } else if (t == u"transactions" || t == u"ledger") {
        // Money comes in or goes out, never both on one row.
        const double amount = 1500 + 250 * i;
        // Even sample indexes deposit and odd ones withdraw, so one of the two amounts is always
        // zero.
        setNamed("DepositAmount", i % 2 == 0 ? amount : 0.0);
        setNamed("WithdrawalAmount", i % 2 == 0 ? 0.0 : amount);
    }
}

} // namespace

// Keys carry the table name, so columns of different tables never overwrite each other;
// makeConsistent runs after each table's own columns so it can both read and replace them.
QList<FormulaRow> SampleRows(const ReportTemplate& report, int count) {
    QList<FormulaRow> rows;
    for (int i = 0; i < count; ++i) {
        FormulaRow row;
        for (const QString& table : report.tables()) {
            const TableDef& def = schemaTable(table);
            for (const ColumnDef& column : def.columns)
                row.insert(key(table, column.name), sampleValue(table, column, i));
            makeConsistent(table, def, i, row);
        }
        rows << row;
    }
    return rows;
}

// Fixed values, so every preview shows the same school and date; the logo is stored as PNG bytes
// under basic.logo.
LayoutContext SampleContext() {
    LayoutContext context;
    context.heading = QStringLiteral("For Securing 1st Position in Academic Session 2026");
    context.printDate = QDate(2026, 4, 15);
    context.basic.insert(QStringLiteral("basic.schoolname"),
                         QStringLiteral("Quillmere Model School"));
    context.basic.insert(QStringLiteral("basic.schooladdress"),
                         QStringLiteral("12 College Road, Model Town"));
    context.basic.insert(QStringLiteral("basic.phone1"), QStringLiteral("042-35761234"));
    context.basic.insert(QStringLiteral("basic.logo"), sampleLogo());
    return context;
}

QByteArray RenderTemplatePreview(const ReportTemplateRow& row) {
    QString error;
    // A template that fails to parse gives an empty result; the error text is not passed on.
    const auto report = ReportTemplate::parse(row.file, &error);
    if (!report)
        return {};
    const ReportDocument document = LayoutReport(*report, SampleRows(*report, 4), SampleContext());
    // Guards the division below against a zero or negative page width.
    if (document.pages.isEmpty() || document.pageSize.width() <= 0)
        return {};
    // For a page 210 wide this is 1200 / 210, about 5.71, and a height of 297 gives int(1697.6 +
    // 0.5) = 1698 rows of pixels.
    const double dotsPerMm = kRenderWidth / document.pageSize.width();
    QImage page(kRenderWidth, int(document.pageSize.height() * dotsPerMm + 0.5),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Only the first page is painted, however many pages the layout made.
    ReportPainter::paintPage(painter, document.pages.first(), dotsPerMm);
    painter.end();
    // Height shrinks in proportion: 1698 pixels at 1200 wide become about 566 at 400 wide.
    return pngOf(page.scaledToWidth(kPreviewWidth, Qt::SmoothTransformation));
}

} // namespace qm
