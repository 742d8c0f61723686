// The reports the office hands out, printed from a small school as the
// windows print them: what each shows and where.  Set
// QUILLMERE_REPORT_SHOTS to a folder to get each report's first page as PNG.
#include "TempProgramFolder.h"
#include "db/Database.h"
#include "reports/DefaultTemplates.h"
#include "reports/ReportData.h"
#include "reports/ReportPainter.h"
#include "reports/TextFit.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A fixed date passed both to row selection and as the print date, so what the reports print does
// not depend on the clock.
const QDate kToday(2026, 4, 15);

// A solid 60 by 75 PNG held in memory, which serves as the school's logo and as photos.
QByteArray picturePng(QColor colour) {
    QImage image(60, 75, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fills the test database: the school's own row with its logo, three students, receipts, dues,
// exams, marks, results, a teacher and a member of staff. The students differ on purpose: number
// 12 has every field, 15 has long names and several empty fields, and 7 has left the school.
void seedSchool() {
    Connection& db = DbConnection();
    db.exec("UPDATE basic SET SchoolName = 'Green Field Public School', "
            "SchoolAddress = '12 College Road, Model Town, Lahore', Phone1 = '042-35761234', "
            "CurrentSession = '2026', Logo = ?",
            {picturePng(Qt::darkGreen)});
    // The two bound pictures belong to students 12 and 15 in that order; student 7 has no picture.
    db.exec("INSERT INTO school (vno, name, fname, designation, father_nic_number, class, "
            "inschool, location, permanent_address, Transport_Code, phone, mobile, birth_date, "
            "birth_date_words, gender, admission_date, leaving_date, admission_fee, annual_fee, "
            "security_deposit, previous_school, years_attended, awrno, blood_type, domicile, "
            "religion, tuition_fee, transport_fee, guardians, picture) VALUES "
            "(12, 'Ayesha Khan', 'Tariq Mehmood Khan', 'Engineer', '35202-1234567-1', 'Five', 1, "
            "'House 4, Street 7, Model Town', 'Village Kot Abdullah, Kasur', 'R1', '042-111222', "
            "'0300-1234567', '2015-03-05', 'Fifth March Two Thousand Fifteen', 'Female', "
            "'2021-04-01', NULL, 1500, 3000, 2000, 'Beaconhouse Junior', '2', 1041, 'B+', "
            "'Punjab', 'Islam', 2500, 1200, 'Tariq Khan     35202-1234567-1     0300-1234567', ?),"
            "(15, 'Muhammad Bilal Ahmed Siddiqui', 'Chaudhry Naveed Ahmed Siddiqui', 'Trader', '', "
            "'Five', 1, 'House 118-B, Street 17, Canal View Housing Scheme', "
            "'', 'R1', '', '0321-7654321', '2014-11-21', 'Twenty-First November Two Thousand "
            "Fourteen', 'Male', '2020-04-01', NULL, 1500, 3000, 0, '', '', 1002, 'O+', '', "
            "'Islam', 2500, 1200, '', ?),"
            "(7, 'Usman Farooq', 'Farooq Azam', 'Teacher', '', 'Three', 0, 'Flat 2, Gulberg III', "
            "'', '', '', '0333-5550001', '2016-06-30', 'Thirtieth June Two Thousand Sixteen', "
            "'Male', '2022-04-04', '2026-03-31', 1500, 3000, 0, '', '', 1077, '', '', 'Islam', "
            "2000, 0, '', NULL)",
            {picturePng(Qt::darkCyan), picturePng(Qt::darkYellow)});
    // A single receipt, for student 12, with a part month of 450.5 in HAprP.
    db.exec(
        "INSERT INTO tmpRecipt (ReceiptNo, Amount, AmountWords, AprPaid, Maypaid, "
        "ApriltrPaid, Maytrpaid, HAprP, vno, name, fname, class, location, Transport_Code) VALUES "
        "(1234, 7850.5, 'Seven Thousand Eight Hundred Fifty', 2500, 2500, 1200, 1200, "
        "450.5, 12, 'Ayesha Khan', 'Tariq Mehmood Khan', 'Five', 'House 4, Street 7, Model Town', "
        "'R1')");
    db.exec("INSERT INTO tmpvreceipt (ReceiptNo, Amount, AmountWords, name, vno, class, FeeType) "
            "VALUES (1235, 3000, 'Three Thousand', 'Ayesha Khan', 12, 'Five', 'Annual Fee')");
    // The stored totals print as stored. Together they make the dues list's total of 10,850 +
    // 4,000 = 14,850.00, and the only admission due is 15's 1,500.
    db.exec("INSERT INTO dues (vno, AdmDue, AnnualDue, RegDue, AprDue, AprtrDue, AprHDue, "
            "MayDue, MaytrDue, tot, TotWords) VALUES "
            "(12, 0, 3000, 0, 2500, 1200, 450.5, 2500, 1200, 10850, 'Ten Thousand Eight Hundred "
            "Fifty'), (15, 1500, 0, 0, 2500, 0, 0, 0, 0, 4000, 'Four Thousand')");
    db.exec("INSERT INTO exam (ecode, name, \"From\", \"To\", sess) VALUES "
            "('T1', 'First Term', '2026-09-01', '2026-09-12', '2026'), "
            "('T2', 'Second Term', '2026-12-01', '2026-12-12', '2026')");
    db.exec("INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) VALUES "
            "(12, 'T1', 88, 'English', 'Five', 100), (12, 'T1', 92.5, 'Maths', 'Five', 100), "
            "(12, 'T1', 71, 'Urdu', 'Five', 100), (15, 'T1', 64, 'English', 'Five', 100)");
    // Only the English marks are copied, so TmpMarks holds two rows.
    db.exec("INSERT INTO TmpMarks SELECT vno, ecode, Marks, Subject, Level, TM FROM marks "
            "WHERE Subject = 'English'");
    db.exec("INSERT INTO result (vno, English, EnglishTM, Urdu, UrduTM, Maths, MathsTM, totobt, "
            "Position) VALUES (12, 88, 100, 71, 100, 92.5, 100, 251.5, 1), "
            "(15, 64, 100, 58, 100, 77, 100, 199, 2)");
    // One exam header row for class Five's first term, for the result reports.
    db.exec("INSERT INTO tmpresult (ExamName, ecode, \"From\", \"To\", Level) VALUES "
            "('First Term', 'T1', '2026-09-01', '2026-09-12', 'Five')");
    db.exec("INSERT INTO acdresult (vno, ecode, PCent, TotMarks) VALUES "
            "(12, 'T1', 83.83, 300), (12, 'T2', 79.5, 300), (15, 'T1', 66.33, 300)");
    // One teacher row with a picture, selected later as id 1.
    db.exec("INSERT INTO teacher (name, gender, nic_number, address, experience, birth_date, "
            "contract_signing_date, contract_expiry_date, transport_code, mobile, status, "
            "base_salary, increments, allowance, transport_charges, net_salary, account, "
            "picture) VALUES ('Saima Rashid', 'Female', '35202-7654321-2', "
            "'House 18, Block C, Johar Town', 'Eight years of teaching English and Urdu', "
            "'1988-02-14', '2018-08-01', '2025-07-31', 'R1', '0302-9876543', 1, 45000, 5000, "
            "3000, 1500, 51500, 31, ?)",
            {picturePng(Qt::darkMagenta)});
    // One member of non-teaching staff with a picture, also selected later as id 1.
    db.exec("INSERT INTO nteach (name, designation, gender, nic_number, address, "
            "appointment_date, mobile, status, picture) VALUES ('Muhammad Aslam', 'Accountant', "
            "'Male', '35202-5555555-3', 'House 3, Samanabad', '2019-01-15', '0345-1112223', 1, ?)",
            {picturePng(Qt::darkBlue)});
}

// A laid-out report together with the list of its printed texts that the tests search.
struct Printed {
    ReportDocument document;
    QStringList texts;
    // The first text item equal to `text` on the first page.
    std::optional<Primitive> item(const QString& text) const {
        // value(0) gives an empty page when the document has none, so the search then finds
        // nothing.
        for (const Primitive& p : document.pages.value(0).items)
            if (p.kind == Primitive::Kind::Text && p.text == text)
                return p;
        return std::nullopt;
    }
};

void savePicture(const ReportDocument& document, const QString& name) {
    const QString folder = qEnvironmentVariable("QUILLMERE_REPORT_SHOTS");
    const double dotsPerMm = 5;
    for (int i = 0; !folder.isEmpty() && i < std::min<int>(2, int(document.pages.size())); ++i) {
        QImage image(int(document.pageSize.width() * dotsPerMm),
                     int(document.pageSize.height() * dotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        ReportPainter::paintPage(painter, document.pages.at(i), dotsPerMm);
        painter.end();
        image.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1)));
    }
}

// Prints a default template from the open database, as a report run would.
Printed print(const QString& fileName, const QString& selection, const QString& heading = {}) {
    Printed out;
    std::optional<ReportTemplate> report;
    // Every default row with this file name is parsed, and the last one wins. A parse error's text
    // is dropped; only a missing template fails below.
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        if (row.isDefault && row.fileName == fileName) {
            QString error;
            report = ReportTemplate::parse(row.file, &error);
        }
    }
    // Each failure is recorded without stopping the test, and the empty Printed that comes back
    // lets the caller's checks run on an empty document.
    if (!report) {
        ADD_FAILURE() << "no default template for " << fileName.toStdString();
        return out;
    }
    FormulaError formulaError;
    const auto formula = SelectionFormula::parse(selection, &formulaError);
    if (!formula) {
        ADD_FAILURE() << formulaError.message.toStdString();
        return out;
    }
    QString error;
    // Rows are chosen with kToday, so selections that use the current date see the fixed day.
    auto rows = SelectReportRows(DbConnection(), *report, *formula, kToday, &error);
    if (!rows) {
        ADD_FAILURE() << error.toStdString();
        return out;
    }
    LayoutContext context;
    context.heading = heading;
    context.printDate = kToday;
    context.basic = ReadBasicRow(DbConnection());
    // Each side table the template names gives one row to the layout.
    for (const QString& table : report->sideTables)
        context.side.insert(ReadOneRow(DbConnection(), table));
    out.document = LayoutReport(*report, std::move(*rows), context);
    out.texts = out.document.texts();
    // The shot's name is the file name without ".rpt".
    savePicture(out.document, QString(fileName).remove(QStringLiteral(".rpt")));
    return out;
}

// The printed texts of the first page that do not fit their boxes as printed:
// too tall, or too wide even at the smaller size a long line is printed at.
QStringList overflowing(const ReportDocument& document) {
    // One dot per tenth of a millimetre, so each box in millimetres is multiplied by ten to get
    // dots.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000); // ten dots a millimetre
    device.setDotsPerMeterY(10000);
    QStringList out;
    for (const Primitive& p : document.pages.value(0).items) {
        // Texts with no width or height have no box to overflow and are skipped.
        if (p.kind != Primitive::Kind::Text || p.rect.width() <= 0 || p.rect.height() <= 0)
            continue;
        QFont font(p.font.family);
        font.setPointSizeF(p.font.size);
        font.setBold(p.font.bold);
        font.setItalic(p.font.italic);
        const QRectF box(0, 0, p.rect.width() * 10, p.rect.height() * 10);
        // A line that does not wrap is first shrunk as the painter shrinks it, so only a text
        // still too wide at its smallest size counts.
        if (!p.wrap)
            font = ReportPainter::fittedFont(font, p.text, box.width(), &device);
        // The measuring height of 1e6 is effectively unbounded, so wrapped text reports its full
        // height.
        const QRectF needed = QFontMetricsF(font, &device)
                                  .boundingRect(QRectF(0, 0, box.width(), 1e6),
                                                p.wrap ? int(Qt::TextWordWrap) : 0, p.text);
        // Half a millimetre (5 dots) of slack either way before a text counts as overflowing.
        if (needed.width() > box.width() + 5 || needed.height() > box.height() + 5)
            out << p.text;
    }
    return out;
}

// Each test gets its own program folder from the member, and SetUp seeds the database before the
// test body runs.
class OfficeReports : public ::testing::Test {
protected:
    void SetUp() override { seedSchool(); }
    test::TempProgramFolder m_folder;
};

// The texts printed right after each occurrence of a label.
QStringList after(const QStringList& texts, const QString& label) {
    QStringList out;
    // A label in the last place has nothing after it and is skipped. For example {"Hostel",
    // "450.50", "Tuition"} with "Hostel" gives {"450.50"}.
    for (int i = 0; i + 1 < texts.size(); ++i) {
        if (texts.at(i) == label)
            out << texts.at(i + 1);
    }
    return out;
}

// The right edges of every text printed as `text` on the first page.
QList<double> rightEdges(const ReportDocument& document, const QString& text) {
    QList<double> out;
    for (const Primitive& p : document.pages.value(0).items)
        if (p.kind == Primitive::Kind::Text && p.text == text)
            out << p.rect.right();
    return out;
}

// Each run names a template, a selection formula (empty for none) and a heading. Any texts that do
// not fit are joined into one string, so a failure shows them all.
TEST_F(OfficeReports, EveryReportPrintsWithinItsBoxes) {
    const QList<QStringList> runs = {
        {"adm.rpt", "{school.vno} = 12", ""},
        {"slc.rpt", "{school.vno} = 7", ""},
        {"cert.rpt", "{school.vno} = 12", "For Securing 1st Position in Academic Session 2026"},
        {"gen_cert.rpt", "{school.vno} = 12", "For her good conduct and regular attendance"},
        {"sport_cert.rpt", "{school.vno} = 12", "Participant in Hockey"},
        {"birth_cert.rpt", "{school.vno} = 12", "Issued on the request of her father"},
        {"chr_cert.rpt", "{school.vno} = 12", "Good"},
        {"stud_ID.rpt", "{school.class} = 'Five' AND {school.inschool} = 1", "ID Cards for Five"},
        {"receipt.rpt", "", ""},
        {"VReciept.rpt", "", ""},
        {"dues.rpt", "", ""},
        {"dueslist.rpt", "", ""},
        {"classResult.rpt", "", "Result for Five"},
        {"subjResult.rpt", "{exam.sess} = '2026'", ""},
        {"stud_Result.rpt", "{Marks.vno} = 12 and {marks.ecode} = 'T1' and {exam.sess} = '2026'",
         ""},
        {"Stud_Result_Aca.rpt", "{exam.sess} = '2026'", ""},
        {"F1.rpt", "{School.class} = 'Five' and {School.inschool} = 1", "Five"},
        {"teach_id.rpt", "{teacher.id} = 1", ""},
        {"staff_id.rpt", "{nteach.id} = 1", ""},
        {"teach_exp.rpt", "{teacher.id} = 1", ""},
        {"teach_exp_ex.rpt", "{teacher.id} = 1", ""},
        {"t1.rpt", "{school.Transport_Code} = 'R1'", "Transport Report for R1"},
    };
    for (const QStringList& run : runs) {
        const Printed printed = print(run[0], run[1], run[2]);
        SCOPED_TRACE(run[0].toStdString());
        EXPECT_EQ(overflowing(printed.document).join(" | ").toStdString(), "");
    }
}

// A template's own words fit the box they stand in, at their font: a caption
// cut at its box's edge or bottom prints cut on paper.
TEST(OfficeReportTemplates, TheirOwnWordsFitTheirBoxes) {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000); // ten dots a millimetre
    device.setDotsPerMeterY(10000);
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        QString error;
        const auto report = ReportTemplate::parse(row.file, &error);
        ASSERT_TRUE(report) << error.toStdString();
        for (const Band* band : report->bands()) {
            for (const TemplateItem& item : band->items) {
                // Only text items with a real box are measured, as in overflowing.
                if (item.kind != ItemKind::Text || item.rect.width() <= 0 ||
                    item.rect.height() <= 0)
                    continue;
                QFont font(item.font.family);
                font.setPointSizeF(item.font.size);
                font.setBold(item.font.bold);
                font.setItalic(item.font.italic);
                const QFontMetricsF metrics(font, &device);
                const QRectF box(0, 0, item.rect.width() * 10, item.rect.height() * 10);
                const QRectF needed =
                    metrics.boundingRect(QRectF(0, 0, box.width(), 1e6),
                                         item.wrap ? int(Qt::TextWordWrap) : 0, item.text);
                EXPECT_LE(needed.width(), box.width() + 5)
                    << row.fileName.toStdString() << " " << row.name.toStdString() << ": \""
                    << item.text.toStdString() << "\" is wider than its box";
                EXPECT_LE(needed.height(), box.height() + 5)
                    << row.fileName.toStdString() << " " << row.name.toStdString() << ": \""
                    << item.text.toStdString() << "\" is taller than its box";
                // Where the words stand on paper, in millimetres.
                const double width = std::min(needed.width(), box.width()) / 10;
                // A worked case: centred text with 30 mm of ink in a 40 mm box starts 5 mm in;
                // right-aligned text would start 10 mm in.
                double left = item.rect.left();
                if (item.align == TextAlign::Center)
                    left += (item.rect.width() - width) / 2;
                else if (item.align == TextAlign::Right)
                    left += item.rect.width() - width;
                const QRectF inked(left, item.rect.top(), width, needed.height() / 10);
                for (const TemplateItem& other : band->items) {
                    if (other.kind != ItemKind::Box && other.kind != ItemKind::Picture)
                        continue;
                    // A caption may sit wholly inside a frame or picture, or wholly clear of it,
                    // but may not cross its edge.
                    EXPECT_TRUE(!other.rect.intersects(inked) || other.rect.contains(inked))
                        << row.fileName.toStdString() << " " << row.name.toStdString() << ": \""
                        << item.text.toStdString() << "\" runs into a box or picture";
                }
            }
        }
    }
}

// A class of fifty: the lists run on to a second page with their column
// headings and page numbers, the cards and slips fill each page.
TEST_F(OfficeReports, LongClassesRunOnToMorePages) {
    Connection& db = DbConnection();
    // Fifty class Six students on route R2, each with a dues row and a result row; the seeded
    // class Five students fall outside these selections.
    for (int vno = 101; vno <= 150; ++vno) {
        db.exec("INSERT INTO school (vno, name, fname, class, inschool, mobile, Transport_Code) "
                "VALUES (?, ?, ?, 'Six', 1, '0300-0000000', 'R2')",
                {vno, QStringLiteral("Student %1").arg(vno), QStringLiteral("Father %1").arg(vno)});
        db.exec("INSERT INTO dues (vno, AdmDue, AnnualDue, RegDue, AprDue, tot, TotWords) VALUES "
                "(?, 0, 0, 0, 1000, 1000, 'One Thousand')",
                {vno});
        db.exec("INSERT INTO result (vno, English, EnglishTM, totobt, Position) VALUES "
                "(?, 50, 100, 50, 1)",
                {vno});
    }
    struct Case {
        const char* file;
        const char* selection;
        const char* heading;
        const char* columnHeading; // repeated on every page; empty: none
        int pages;
    };
    // The page counts follow from how many of each item fit on a page: 50 ID cards at eight a page
    // need 7 pages, and 50 dues slips at three a page need 17.
    const QList<Case> cases = {
        {"F1.rpt", "{School.class} = 'Six' and {School.inschool} = 1", "Six", "Father", 2},
        {"dueslist.rpt", "{school.class} = 'Six'", "", "Father", 2},
        {"classResult.rpt", "{school.class} = 'Six'", "Result for Six", "Eng", 4},
        {"t1.rpt", "{school.Transport_Code} = 'R2'", "Transport Report for R2", "Father", 2},
        {"stud_ID.rpt", "{school.class} = 'Six' AND {school.inschool} = 1", "ID Cards for Six", "",
         7},
        {"dues.rpt", "{school.class} = 'Six'", "", "", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Printed printed =
            print(QLatin1String(c.file), QLatin1String(c.selection), QLatin1String(c.heading));
        EXPECT_EQ(printed.document.pages.size(), c.pages);
        EXPECT_EQ(overflowing(printed.document).join(" | ").toStdString(), "");
        // An empty column heading means the report has none, so the per-page heading check is
        // skipped.
        if (*c.columnHeading != 0) {
            for (const ReportPage& page : printed.document.pages)
                EXPECT_TRUE(page.texts().contains(QLatin1String(c.columnHeading)));
        }
    }
}

// Cards are cut apart: a page's cards stand apart down the page as across it.
TEST_F(OfficeReports, StudentCardsLeaveRoomToCutBetweenThem) {
    // Eight students fill exactly one page of ID cards.
    for (int vno = 101; vno <= 108; ++vno)
        DbConnection().exec(
            "INSERT INTO school (vno, name, class, inschool) VALUES (?, 'S', 'Six', 1)", {vno});
    const Printed page =
        print(QStringLiteral("stud_ID.rpt"), "{school.class} = 'Six' AND {school.inschool} = 1");
    ASSERT_EQ(page.document.pages.size(), 1);
    QList<QRectF> cards;
    for (const Primitive& p : page.document.pages.first().items) {
        // Cards are told apart from other boxes by their 85.6 mm width.
        if (p.kind == Primitive::Kind::Box && qFuzzyCompare(p.rect.width(), 85.6))
            cards << p.rect;
    }
    ASSERT_EQ(cards.size(), 8);
    for (int i = 0; i < cards.size(); ++i) {
        for (int j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE(cards[i].adjusted(-2, -2, 2, 2).intersects(cards[j])) << i << " " << j;
    }
    // The last card in print order must end at least 8 mm above the bottom of a 297 mm page.
    EXPECT_LE(cards.last().bottom(), 297 - 8);
}

// A month paid or owed in part prints as paid, not rounded to the rupee, and
// as the amount received and the slip's other dues print: "450.50", whole
// amounts with their ".00".
TEST_F(OfficeReports, ReceiptAndDuesSlipShowPartAmountsOfAMonthExactly) {
    // An empty selection takes every row of the receipt table, which holds just the one receipt.
    const Printed receipt = print(QStringLiteral("receipt.rpt"), {});
    EXPECT_EQ(after(receipt.texts, "Hostel"), QStringList{"450.50"});
    EXPECT_EQ(after(receipt.texts, "Tuition"), QStringList{"2,500.00"});
    EXPECT_EQ(after(receipt.texts, "Amount received"), QStringList{"7,850.50"});
    const Printed slips = print(QStringLiteral("dues.rpt"), {});
    // The slips print in dues order, student 12 first, so each label is followed by 12's amount
    // and then 15's.
    EXPECT_EQ(after(slips.texts, "Hostel"), (QStringList{"450.50", "0.00"}));
    EXPECT_EQ(after(slips.texts, "Transport"), (QStringList{"1,200.00", "0.00"}));
    EXPECT_EQ(after(slips.texts, "Annual fee"), (QStringList{"3,000.00", "0.00"}));
    EXPECT_EQ(after(slips.texts, "Total due"), (QStringList{"10,850.00", "4,000.00"}));
}

TEST_F(OfficeReports, CharacterCertificateNamesTheConductRightAfterItsSentence) {
    // The heading text is the conduct that the certificate prints.
    const Printed printed = print(QStringLiteral("chr_cert.rpt"), "{school.vno} = 12", "Good");
    EXPECT_EQ(after(printed.texts, "has been a student of this school, and that the conduct "
                                   "shown during that time was"),
              QStringList{"Good"});
    // The admission date prints day first, with two-digit day and month.
    EXPECT_EQ(after(printed.texts, "Admitted on"), QStringList{"01/04/2021"});
}

// Each amount column's heading, rows and totals end at one right edge.
TEST_F(OfficeReports, DuesListAmountsLineUpUnderTheirHeadings) {
    // The totals follow from the seeded dues: admission 1,500 from student 15 alone, annual 3,000
    // from 12 alone, and a total of 10,850 + 4,000 = 14,850.
    const Printed printed = print(QStringLiteral("dueslist.rpt"), {});
    const QList<QPair<QString, QString>> columns = {
        {"Admission", "1,500.00"}, {"Annual", "3,000.00"}, {"Total", "14,850.00"}};
    for (const auto& [heading, amount] : columns) {
        SCOPED_TRACE(heading.toStdString());
        const QList<double> heads = rightEdges(printed.document, heading);
        ASSERT_EQ(heads.size(), 1);
        const QList<double> amounts = rightEdges(printed.document, amount);
        ASSERT_GE(amounts.size(), 2); // the class total and the grand total at least
        // Right edges must match exactly, so right-aligned amounts share their heading's box edge.
        for (double edge : amounts)
            EXPECT_DOUBLE_EQ(edge, heads.first());
    }
}

// What is printed cut, too small to read or over another text, on any page:
// each text measured as on paper, at the size the painter prints it.
QStringList cutOrUnreadable(const ReportDocument& document) {
    // Ten dots a millimetre, as in overflowing.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000); // ten dots a millimetre
    device.setDotsPerMeterY(10000);
    QStringList out;
    for (int page = 0; page < document.pages.size(); ++page) {
        QList<QPair<QRectF, QString>> inked;
        for (const Primitive& p : document.pages[page].items) {
            // Texts that are blank after trimming print no ink and are skipped.
            if (p.kind != Primitive::Kind::Text || p.text.trimmed().isEmpty())
                continue;
            const QString where = QStringLiteral("page %1 \"%2\"").arg(page + 1).arg(p.text);
            QFont font(p.font.family);
            font.setPointSizeF(p.font.size);
            font.setBold(p.font.bold);
            font.setItalic(p.font.italic);
            // A side of zero is measured as unbounded, so such a text is never reported cut on
            // that side.
            const double width = p.rect.width() > 0 ? p.rect.width() * 10 : 1e6;
            const double height = p.rect.height() > 0 ? p.rect.height() * 10 : 1e6;
            if (!p.wrap)
                font = ReportPainter::fittedFont(font, p.text, width, &device);
            // The small allowance lets exactly 6 points pass.
            if (font.pointSizeF() < 6 - 1e-9)
                out << where + QStringLiteral(" at %1 points").arg(font.pointSizeF());
            const QRectF needed = QFontMetricsF(font, &device)
                                      .boundingRect(QRectF(0, 0, width, 1e7),
                                                    p.wrap ? int(Qt::TextWordWrap) : 0, p.text);
            // The same half-millimetre slack as in overflowing.
            if (needed.width() > width + 5 || needed.height() > height + 5)
                out << where + QStringLiteral(" cut");
            const double inkWidth = std::min(needed.width(), width) / 10;
            double left = p.rect.left();
            if (p.align == TextAlign::Center)
                left += (p.rect.width() - inkWidth) / 2;
            else if (p.align == TextAlign::Right)
                left += p.rect.width() - inkWidth;
            // A tenth of a millimetre each side: lines set close may touch.
            const QRectF ink = QRectF(left, p.rect.top(), inkWidth, needed.height() / 10)
                                   .adjusted(0.1, 0.1, -0.1, -0.1);
            // Each text is compared only with the texts before it on its page, so an overlapping
            // pair is reported once, by the later text.
            for (const auto& [other, text] : std::as_const(inked)) {
                if (other.intersects(ink))
                    out << where + QStringLiteral(" over \"%1\"").arg(text);
            }
            inked.append({ink, p.text});
        }
    }
    return out;
}

// Long names, addresses on two lines and descriptions of a full line or two,
// as a school's office types them: every report prints each whole and readable,
// the ID cards too, whose boxes keep the card's size.
TEST_F(OfficeReports, LongWordsPrintWholeAndReadable) {
    Connection& db = DbConnection();
    // The stored line break is a carriage return plus line feed, and the check at the end looks
    // the text up with a plain line feed.
    const QString twoLines = QStringLiteral("Deposited Amount in\r\nHabib Bank Limited, Mall Road");
    const QString longLine = QStringLiteral(
        "Tuition, transport and hostel fees of April and May received with the late fine");
    db.exec("INSERT INTO Account_Types (AccountTypeID, AccountType) VALUES "
            "(91, 'Bank Accounts and Deposits')");
    db.exec("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES "
            "(9101, 'Habib Bank Limited Current Account 0042-7788-99', 91)");
    // Both tables get the same three rows, so the transaction and ledger reports print the same
    // long descriptions.
    for (const char* table : {"transactions", "Ledger"}) {
        db.exec(QStringLiteral("INSERT INTO %1 (TransactionNumber, TransactionDate, Description, "
                               "AccountID, WithdrawalAmount, DepositAmount) VALUES "
                               "(501, '2026-04-14', ?, 9101, 125000, 0), "
                               "(502, '2026-04-14', ?, 9101, 0, 7850.5), "
                               "(503, '2026-04-15', 'Stationery', 9101, 450, 0)")
                    .arg(QLatin1String(table)),
                {twoLines, longLine});
    }
    // Student 12's address gets a stored line break and a longer name, and the receipts get long
    // names and a long fee type.
    db.exec("UPDATE school SET location = 'House 118-B, Street 17, Canal View Housing Scheme,"
            "\r\nNear Jamia Masjid, Lahore', name = 'Muhammad Bilal Ahmed Siddiqui Qureshi' "
            "WHERE vno = 12");
    db.exec("UPDATE tmpRecipt SET name = 'Muhammad Bilal Ahmed Siddiqui Qureshi', "
            "location = 'House 118-B, Street 17, Canal View Housing Scheme, Lahore'");
    db.exec("UPDATE tmpvreceipt SET FeeType = 'Admission Fee with the Annual Fund of the new "
            "session and the Security Deposit', name = 'Muhammad Bilal Ahmed Siddiqui Qureshi'");
    db.exec("UPDATE teacher SET address = 'House 18, Block C, Johar Town, near the Expo "
            "Centre,\r\nLahore', experience = ?",
            {longLine + QStringLiteral(" and eight years of teaching")});
    db.exec("UPDATE teacher SET name = 'Syeda Saima Rashid Bukhari Naqvi Hashmi'");
    db.exec("UPDATE nteach SET name = 'Muhammad Aslam Chaudhry Ghulam Rasool', address = "
            "'House 3, Street 14, Samanabad, near the Government Girls High School, Lahore'");
    // Each report is run with the longer data and must print nothing cut, below 6 points or over
    // another text.
    const QList<QStringList> runs = {
        {"trans.rpt", "", ""},
        {"trans_detail.rpt", "", "Detail Transactions"},
        {"trans_ledger.rpt", "", ""},
        {"awr.rpt", "", ""},
        {"teach_sal.rpt", "", ""},
        {"adm.rpt", "{school.vno} = 12", ""},
        {"slc.rpt", "{school.vno} = 12", ""},
        {"cert.rpt", "{school.vno} = 12", "For Securing 1st Position in Academic Session 2026"},
        {"gen_cert.rpt", "{school.vno} = 12", "For her good conduct and regular attendance"},
        {"birth_cert.rpt", "{school.vno} = 12", "Issued on the request of her father"},
        {"receipt.rpt", "", ""},
        {"VReciept.rpt", "", ""},
        {"dues.rpt", "", ""},
        {"dueslist.rpt", "", ""},
        {"F1.rpt", "{School.class} = 'Five' and {School.inschool} = 1", "Five"},
        {"teach_exp.rpt", "{teacher.id} = 1", ""},
        {"t1.rpt", "{school.Transport_Code} = 'R1'", "Transport Report for R1"},
        {"stud_ID.rpt", "{school.class} = 'Five' AND {school.inschool} = 1", "ID Cards for Five"},
        {"teach_id.rpt", "{teacher.id} = 1", ""},
        {"staff_id.rpt", "{nteach.id} = 1", ""},
    };
    for (const QStringList& run : runs) {
        SCOPED_TRACE(run[0].toStdString());
        const Printed printed = print(run[0], run[1], run[2]);
        EXPECT_EQ(cutOrUnreadable(printed.document).join(" | ").toStdString(), "");
    }
    // The two-line description prints whole above the day's total, little smaller.
    const Printed detail = print(QStringLiteral("trans_detail.rpt"), "", "Detail Transactions");
    const auto described = detail.item(QStringLiteral("Deposited Amount in\nHabib Bank Limited, "
                                                      "Mall Road"));
    const auto total = detail.item(QStringLiteral("Total for the day"));
    ASSERT_TRUE(described && total);
    // It may shrink from 9 points to no less than 9 × 0.75 = 6.75 points.
    EXPECT_GE(described->font.size, 9 * 0.75);
    // The description must end at or above the top of the day's total.
    EXPECT_LE(described->rect.bottom(), total->rect.top());
}

// Where a text's ink stands across the page, in millimetres, printed as the
// painter prints it on paper.
QPair<double, double> inkAcross(const Primitive& p) {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000); // ten dots a millimetre
    device.setDotsPerMeterY(10000);
    const double width = p.rect.width() * 10;
    // The font is built with ReportFont instead of by hand as in the other helpers.
    QFont font = ReportFont(p.font, p.font.size);
    if (!p.wrap)
        font =
            ReportPainter::fittedFont(font, p.text, width - TextGap(p.rect.width()) * 10, &device);
    // The ink is clamped to the box width and turned back into millimetres.
    const double ink = std::min(QFontMetricsF(font, &device).horizontalAdvance(p.text), width) / 10;
    double left = p.rect.left();
    if (p.align == TextAlign::Center)
        left += (p.rect.width() - ink) / 2;
    else if (p.align == TextAlign::Right)
        left += p.rect.width() - ink;
    return {left, left + ink};
}

// A real school's totals: each amount column keeps a clear gap from the next,
// however large the figures.
TEST_F(OfficeReports, DuesListTotalsKeepTheirColumnsApart) {
    // Every dues row gets the same large figures. With two rows the grand totals are doubled:
    // 2,500,000.00, 8,155,000.00, -6,362,500.00 and 4,292,500.00.
    DbConnection().exec("UPDATE dues SET AdmDue = 1250000, AnnualDue = 4077500, "
                        "RegDue = -3181250, tot = 2146250");
    const Printed printed = print(QStringLiteral("dueslist.rpt"), {});
    const std::optional<Primitive> label = printed.item(QStringLiteral("Grand total"));
    ASSERT_TRUE(label);
    QList<Primitive> total; // the grand total's figures, left to right
    for (const Primitive& p : printed.document.pages.value(0).items) {
        // The grand total's figures are the texts on the label's row that start at least 120 mm
        // across.
        if (p.kind == Primitive::Kind::Text && p.rect.left() >= 120 &&
            qFuzzyCompare(p.rect.top(), label->rect.top()))
            total << p;
    }
    ASSERT_EQ(total.size(), 4);
    const QStringList figures = {"2,500,000.00", "8,155,000.00", "-6,362,500.00", "4,292,500.00"};
    for (int i = 0; i < total.size(); ++i) {
        SCOPED_TRACE(figures[i].toStdString());
        EXPECT_EQ(total[i].text, figures[i]);
        EXPECT_GE(total[i].font.size, 6);
        if (i > 0) { // at least a millimetre of paper between two figures
            // Compares where one figure's ink starts with where the previous figure's ends. The
            // small allowance admits a gap of exactly one millimetre.
            EXPECT_GE(inkAcross(total[i]).first - inkAcross(total[i - 1]).second, 1 - 1e-6);
        }
    }
    EXPECT_EQ(cutOrUnreadable(printed.document), QStringList());
}

// Today's transactions: a receipt's rows, whose description is long, print at
// the size of the row beside them; the description breaks onto a second line.
TEST_F(OfficeReports, TransactionRowsKeepOneSize) {
    Connection& db = DbConnection();
    // The same description goes on both rows of transaction 77, and a third row of transaction 78
    // goes to a new account.
    const QString receipt =
        QStringLiteral("'4521'' Muhammad Bilal Ahmed Siddiqui '   Receit No 77");
    db.exec("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES "
            "(9001, 'Electricity', 0)");
    db.exec("INSERT INTO transactions (TransactionNumber, TransactionDate, Description, "
            "AccountID, WithdrawalAmount, DepositAmount) VALUES "
            "(77, '2026-04-15', ?, 1, 0, 2500), (77, '2026-04-15', ?, 2, 0, 1200), "
            "(78, '2026-04-15', 'Electricity bill November', 9001, 4500, 0)",
            {receipt, receipt});
    // The rows carry the day of kToday, which is handed to SelectReportRows, so the current-date
    // selection picks all three.
    const Printed printed =
        print(QStringLiteral("trans.rpt"), "{Transactions.TransactionDate} = currentDate", "Today");
    int rows = 0;
    for (const Primitive& p : printed.document.pages.value(0).items) {
        // Each row is found by its printed date, kept only within 200 mm of the page top.
        if (p.kind != Primitive::Kind::Text || p.text != QLatin1String("15/04/2026") ||
            p.rect.top() > 200)
            continue;
        ++rows;
        // Every text on the same line as a row's date must print at 9 points, and only the receipt
        // description may wrap.
        for (const Primitive& q : printed.document.pages.value(0).items) {
            if (q.kind == Primitive::Kind::Text && qFuzzyCompare(q.rect.top(), p.rect.top())) {
                SCOPED_TRACE(q.text.toStdString());
                EXPECT_EQ(q.font.size, 9);
                EXPECT_EQ(q.wrap, q.text == receipt);
            }
        }
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cutOrUnreadable(printed.document), QStringList());
}

} // namespace
} // namespace qm
