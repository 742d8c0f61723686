/*
 * Tests how fee receipts are classified, described and written. The pure tests cover three things:
 * which kind a click produces from the signs of the changed heads, the exact description strings,
 * and how one-time fee texts map to heads and dues. The write tests use a fixture that prepares a
 * session table named 2025 and seeds two students. They then call the receipt and charge writers
 * and check the resulting tables through scalar queries. Student 13 has no session row, and
 * several tests rely on that to expect errors.
 */
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "fees/AccountCorrection.h"
#include "fees/MonthlyReceipt.h"
#include "fees/OneTimeReceipt.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace qm {
namespace {

// Dereferences the parsed optional without a check, so callers pass only texts that Money::parse
// accepts.
Money amount(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

TEST(MonthlyReceipt, WhatAClickDoesByTheHeadsThatChanged) {
    // As the cases expect: all zero gives Nothing, any positive with no negative gives Receipt
    // (even 0.5), no positive with some negative gives Correction, and positives mixed with
    // negatives give Mixed.
    const struct {
        const char *tuition, *transport, *hostel;
        ReceiptKind kind;
    } cases[] = {
        {"0", "0", "0", ReceiptKind::Nothing},       {"500", "0", "0", ReceiptKind::Receipt},
        {"300", "200", "0.5", ReceiptKind::Receipt}, {"0", "-100", "0", ReceiptKind::Correction},
        {"-1", "-1", "-1", ReceiptKind::Correction}, {"300", "0", "-100", ReceiptKind::Mixed},
        {"-300", "100", "0", ReceiptKind::Mixed},
    };
    for (const auto& c : cases) {
        // Prints the three amounts so that a failing row of the table can be told apart inside the
        // loop.
        SCOPED_TRACE(::testing::Message() << c.tuition << " " << c.transport << " " << c.hostel);
        EXPECT_EQ(KindOf({amount(c.tuition), amount(c.transport), amount(c.hostel)}), c.kind);
    }
}

TEST(ReceiptDescriptions, CharacterByCharacter) {
    // The expected texts pin the quoting, the doubled quotes, the spacing and the wording exactly
    // as they stand.
    EXPECT_EQ(MonthlyReceiptDescription(QStringLiteral("12"), QStringLiteral("NN"), 57),
              QStringLiteral("'12'' NN '   Receit No 57"));
    EXPECT_EQ(OneTimeReceiptDescription(QStringLiteral("Annual Fee"), QStringLiteral("12"),
                                        QStringLiteral("NN"), 57),
              QStringLiteral("' Annual Fee of ''12'' NN 'Receit No 57"));
}

TEST(OneTimeFeeTypes, ExactTextsHeadsAndDues) {
    EXPECT_EQ(OneTimeFeeTexts(), (QStringList{"Admission Fee", "Annual Fee", "Security",
                                              "Hostel Admission", "Registration Fee"}));
    // The dues are positional; the cases show their order is Admission, Annual, Hostel Admission,
    // Registration, Security, which differs from the order of the text list above.
    OneTimeDues dues{amount("3000"), amount("1200"), amount("800"), amount("200.5"),
                     amount("1500")};
    const struct {
        const char* text;
        int head;
        const char* due;
    } cases[] = {{"Admission Fee", 3, "3000"},
                 {"Annual Fee", 5, "1200"},
                 {"Security", 4, "1500"},
                 {"Hostel Admission", 7, "800"},
                 {"Registration Fee", 8, "200.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<OneTimeFeeType> type = OneTimeFeeTypeOf(QString::fromLatin1(c.text));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->head, c.head);
        EXPECT_EQ(DueOf(dues, *type).toString(), QString::fromLatin1(c.due));
    }
    // Shown as it is to be paid, never rounded to a whole: a half is no 0 or 2.
    for (const char* due : {"0.5", "1.5", "201.5", "0.0001", "-0.5"}) {
        // Only the registration due changes; each value must come back as typed, including 0.0001
        // and a negative half.
        dues.registration = amount(due);
        EXPECT_EQ(DueOf(dues, *OneTimeFeeTypeOf(QStringLiteral("Registration Fee"))).toString(),
                  QString::fromLatin1(due));
    }
    // The lookup is exact: a change of case, a trailing blank, an empty text and an unknown text
    // all give no type.
    for (const char* other : {"annual fee", "Annual Fee ", "", "Fees"})
        EXPECT_FALSE(OneTimeFeeTypeOf(QString::fromLatin1(other))) << other;
}

class ReceiptWriteTest : public ::testing::Test {
protected:
    ReceiptWriteTest() {
        // Prepares the table "2025" from SesData; the insert below and every test query read that
        // table.
        SelectInto(db(), QStringLiteral("2025"), QStringLiteral("SesData"));
        // Student 12 starts with April charged 1000 and 200 paid, AnnualPaid 0.1, September
        // charged 350 and 7 paid, and a deposit of 0.1. Student 13 has no session row.
        db().exec(QStringLiteral(
            "INSERT INTO school (vno, name, class, account_no, security_deposit) VALUES "
            "(12, 'NN', 'Five', 40, 0.1), (13, 'No Row', '', 41, 0);"
            "INSERT INTO \"2025\" (vno, April, AprPaid, AnnualPaid, Septr, SeptrPaid) VALUES "
            "(12, 1000, 200, 0.1, 350, 7)"));
    }
    static Connection& db() { return DbConnection(); }
    static QString value(const QString& sql) { return db().scalar(sql).toString(); }
    // The fee text must be one that OneTimeFeeTypeOf accepts, because its optional is
    // dereferenced; the second field is the vno as text.
    static OneTimeReceiptOrder oneTime(qint64 vno, const char* type, const char* paid) {
        return {vno,
                QString::number(vno),
                QStringLiteral("NN"),
                QStringLiteral("Five"),
                *OneTimeFeeTypeOf(QString::fromLatin1(type)),
                amount(paid),
                QStringLiteral("Words"),
                QDate(2025, 6, 10)};
    }
    // Members are built before the constructor body runs, so the folder exists while the
    // constructor prepares the tables; it is destroyed when each test ends.
    test::TempProgramFolder folder;
};

TEST_F(ReceiptWriteTest, OneTimeTotalsAreAddedExactly) {
    // In binary floating point 0.1 + 0.2 is 0.30000000000000004.
    WriteOneTimeReceipt(db(), QStringLiteral("2025"), oneTime(12, "Annual Fee", "0.2"));
    // Each 0.2 is added to a stored 0.1, so both AnnualPaid and the security deposit must read
    // back exactly 0.3.
    WriteOneTimeReceipt(db(), QStringLiteral("2025"), oneTime(12, "Security", "0.2"));
    EXPECT_EQ(value(QStringLiteral("SELECT AnnualPaid FROM \"2025\" WHERE vno = 12")),
              QStringLiteral("0.3"));
    EXPECT_EQ(value(QStringLiteral("SELECT security_deposit FROM school WHERE vno = 12")),
              QStringLiteral("0.3"));
    // Transactions are numbered 1 and 2 in the order of writing; their AccountIDs 5 and 4 equal
    // the heads of Annual Fee and Security.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(TransactionNumber || ':' || AccountID, "
                                   "' ') FROM transactions")),
              QStringLiteral("1:5 2:4"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpvreceipt")), QStringLiteral("1"));
}

TEST_F(ReceiptWriteTest, AReceiptForAStudentWithoutASessionRowIsAnError) {
    for (const char* type : {"Annual Fee", "Registration Fee"}) {
        try {
            Transaction unit(db());
            // Student 13 has no session row, so both one-time types must fail with NoCurrentRow
            // instead of writing.
            WriteOneTimeReceipt(db(), QStringLiteral("2025"), oneTime(13, type, "5"));
            ADD_FAILURE() << "written for a student without a session row";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::NoCurrentRow);
        }
    }
    MonthlyReceiptOrder order;
    order.student.vno = 13;
    order.student.accountNo = 41;
    order.received.tuition = amount("5");
    // The same missing row makes a monthly receipt fail with a DbError.
    EXPECT_THROW(WriteMonthlyReceipt(db(), QStringLiteral("2025"), order), DbError);
    order.student.vno = 12;
    order.student.accountNo.reset();
    // A student without an account number is refused with a logic_error before anything is posted.
    EXPECT_THROW(WriteMonthlyReceipt(db(), QStringLiteral("2025"), order), std::logic_error);
    order.student.accountNo = 40;
    // Tuition 5 with hostel -1 is a Mixed click by KindOf's rules, and writing it is refused.
    order.received.hostel = amount("-1");
    EXPECT_THROW(WriteMonthlyReceipt(db(), QStringLiteral("2025"), order), std::logic_error);
    // None of the refused writes left a ledger row.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Ledger")), QStringLiteral("0"));
}

TEST_F(ReceiptWriteTest, ACorrectionStoresThePaidAmountsAndPostsNothing) {
    db().exec(QStringLiteral("INSERT INTO tmpRecipt (ReceiptNo) VALUES (3)"));
    MonthlyReceiptOrder order;
    // Student 12 with account number 40; the four middle fields stay empty.
    order.student = {12, QStringLiteral("12"), QStringLiteral("NN"), {}, {}, {}, {}, 40};
    // Month index 0 is April and 5 is September, matching the AprPaid and SeptrPaid columns
    // checked below.
    order.paid.tuition[0] = amount("150");
    order.paid.transport[5] = amount("7");
    order.received.tuition = amount("-50");
    // Received -50 makes this a Correction, so no receipt number comes back.
    EXPECT_EQ(WriteMonthlyReceipt(db(), QStringLiteral("2025"), order), std::nullopt);
    // AprPaid goes from 200 to 150 and SeptrPaid is written as 7 again, while the April charge
    // stays 1000. The pending receipt row in tmpRecipt is removed and the Ledger stays empty.
    EXPECT_EQ(value(QStringLiteral("SELECT AprPaid || '|' || SeptrPaid || '|' || April FROM "
                                   "\"2025\" WHERE vno = 12")),
              QStringLiteral("150.0|7.0|1000.0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpRecipt")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Ledger")), QStringLiteral("0"));
}

TEST_F(ReceiptWriteTest, TheCorrectionReadsNumbersOnlyAndWritesTheFeeColumnsOnly) {
    MonthAmounts boxes;
    auto texts = [&boxes](GridRow row, int month) { return boxes.at(row, month).toString(); };
    // With default amounts in every box the read succeeds, even without a place for a refusal.
    const std::optional<MonthAmounts> read = ReadCharges(texts, nullptr);
    ASSERT_TRUE(read);

    const struct {
        GridRow row;
        int month;
        const char* text;
        const char* refusal;
    } refused[] = {
        {GridRow::TuitionFee, 0, "abc",
         "\"Tuition Fee of April\" is not an amount: type digits with at most one decimal point, "
         "without commas, signs or letters. Nothing was saved."},
        {GridRow::TransportFee, 5, "1,500",
         "\"Transport Fee of September\" is not an amount: type digits with at most one decimal "
         "point, without commas, signs or letters. Nothing was saved."},
        {GridRow::HostelFee, 11, "",
         "\"Hostel Fee of March\" is empty: type an amount (0 for none). Nothing was saved."},
        {GridRow::HostelFee, 10, "12abc",
         "\"Hostel Fee of February\" is not an amount: type digits with at most one decimal "
         "point, without commas, signs or letters. Nothing was saved."},
        {GridRow::TuitionFee, 3, "12345678901",
         "\"Tuition Fee of July\" is too long: an amount has at most nine digits before the "
         "point. Nothing was saved."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        QString refusal;
        // Only the box under test holds the bad text and every other box holds 0, so the refusal
        // must name exactly that box. Months count from April, so 3 is July and 10 is February.
        const auto one = [&c](GridRow row, int month) {
            return row == c.row && month == c.month ? QString::fromLatin1(c.text)
                                                    : QStringLiteral("0");
        };
        EXPECT_FALSE(ReadCharges(one, &refusal));
        EXPECT_EQ(refusal, QString::fromLatin1(c.refusal));
    }

    QString refusal;
    // Surrounding blanks are accepted and one decimal place is kept. The paid rows hold 999 to
    // show that WriteCharges never writes them.
    const auto typed = [](GridRow row, int month) {
        if (row == GridRow::TransportFee && month == 5)
            return QStringLiteral(" 400 ");
        if (row == GridRow::TuitionFee && month == 0)
            return QStringLiteral("1200.5");
        // Paid boxes hold what was loaded; they are never written.
        return IsPaidRow(row) ? QStringLiteral("999") : QStringLiteral("0");
    };
    const std::optional<MonthAmounts> charges = ReadCharges(typed, &refusal);
    ASSERT_TRUE(charges) << refusal.toStdString();
    WriteCharges(db(), QStringLiteral("2025"), 12, QStringLiteral("12"), *charges);
    // Only the charge columns change: April becomes 1200.5 and Septr 400. AprPaid stays 200 and
    // SeptrPaid 7 despite the 999 in their boxes, and the September column reads 0.0.
    EXPECT_EQ(value(QStringLiteral("SELECT April || '|' || AprPaid || '|' || Septr || '|' || "
                                   "SeptrPaid || '|' || September FROM \"2025\" WHERE vno = 12")),
              QStringLiteral("1200.5|200.0|400.0|7.0|0.0"));
    // Writing charges for student 13, who has no session row, fails with a DbError.
    EXPECT_THROW(WriteCharges(db(), QStringLiteral("2025"), 13, QStringLiteral("13"), *charges),
                 DbError);
}

} // namespace
} // namespace qm
