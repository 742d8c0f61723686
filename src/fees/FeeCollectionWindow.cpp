/*
 * Provides the window where a student's monthly tuition, transport and hostel payments are
 * received into the paid rows of the grid. Three extra boxes show the student's one-time dues.
 * Saving reads every paid box and works out, per head, how far the paid total moved from the
 * amounts loaded. It refuses a mix of raised and lowered heads, and a receipt for a student
 * without an account number. It then writes everything through WriteMonthlyReceipt as one unit,
 * prints receipt.rpt when the main frame exists, and loads the student again.
 */
#include "fees/FeeCollectionWindow.h"

#include "cashbook/Posting.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "core/TypedAmount.h"
#include "db/Database.h"
#include "fees/MonthGrid.h"
#include "fees/MonthlyReceipt.h"
#include "reports/MainReportControls.h"
#include "reports/PrepareReport.h"
#include "ui/MainFrame.h"
#include "ui/OpenOnStudent.h"
#include "ui/RefusedBox.h"
#include "ui/StudentPicker.h"
#include "words/NumberWords.h"

#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace qm {

namespace {

// The receipt reads the paid rows as counted; nullopt after showing why when
// a box holds no amount.
std::optional<PaidMonths> countPaid(const MonthGrid& grid) {
    // The pointer in each pair lets one loop fill all three twelve-month arrays, in month order.
    PaidMonths paid;
    const std::pair<GridRow, std::array<Money, kGridMonths>*> rows[] = {
        {GridRow::TuitionPaid, &paid.tuition},
        {GridRow::TransportPaid, &paid.transport},
        {GridRow::HostelPaid, &paid.hostel}};
    for (const auto& [row, amounts] : rows) {
        for (int month = 0; month < kGridMonths; ++month) {
            const std::optional<Money> amount =
                AmountOfBox(grid.box(row, month), GridBoxName(row, month));
            // The first box without an amount ends the count, so a partly filled PaidMonths never
            // reaches the receipt.
            if (!amount)
                return std::nullopt;
            (*amounts)[month] = *amount;
        }
    }
    return paid;
}

} // namespace

FeeCollectionWindow::FeeCollectionWindow(QWidget* parent)
    : StudentGridWindow(
          QStringLiteral("Stud_fee"), QStringLiteral("Receive Student Fees"),
          {QStringLiteral("Tuition Fee"), QStringLiteral("Tuition Paid"),
           QStringLiteral("Transport Fee"), QStringLiteral("Transport "),
           QStringLiteral("Hostel Fee"), QStringLiteral("Hostel Paid")},
          true, PickerLoads{true, true, true, false},
          {{{"Text1", "Vendle No:"}, {"Text2", "Student Name:"}, {"Text3", "Class/Level:"}},
           {{"Text4", "Father Name:"}, {"Text6", "Transport Code:"}, {"Text7", "Location:"}},
           {{"Text13", "Admission Due:"},
            {"Text14", "Annual Due:"},
            {"Text15", "Hostel Adm Due:"}}},
          parent) {
    connect(addButton(QStringLiteral("Save n Print Receipt")), &QPushButton::clicked, this,
            &FeeCollectionWindow::SaveAndPrintReceipt);
    connect(addButton(QStringLiteral("Change Fee")), &QPushButton::clicked, this,
            [this] { handOver(&OpenAccountCorrection); });
    connect(addButton(QStringLiteral("View General Records")), &QPushButton::clicked, this,
            [this] { handOver(&OpenStudentRecord); });
    connect(addButton(QStringLiteral("Receive Adm/Ann Fee")), &QPushButton::clicked, this,
            [this] { handOver(&OpenOneTimeFee); });
    addCloseButton();
    windowLoad();
}

// A null student blanks the three dues boxes instead of showing stale values.
void FeeCollectionWindow::showStudent(const FeeStudent* student) {
    info("Text13")->setText(student ? student->dues.admission.toString() : QString());
    info("Text14")->setText(student ? student->dues.annual.toString() : QString());
    info("Text15")->setText(student ? student->dues.hostelAdmission.toString() : QString());
}

void FeeCollectionWindow::SaveAndPrintReceipt() {
    const FeeStudent* student = studentForSave();
    if (!student)
        return;
    // countPaid has already shown why when it gives nullopt, so the save just stops.
    const std::optional<PaidMonths> paid = countPaid(*grid());
    if (!paid)
        return;
    MonthlyReceiptOrder order;
    order.student = {student->vno,      student->vnoText,   student->name,
                     student->fname,    student->className, student->transportCode,
                     student->location, student->accountNo};
    order.paid = *paid;
    // Example: tuition boxes loaded summing 1200 and now summing 1700 give received.tuition 500; a
    // head typed lower gives a negative amount.
    Money total;
    try {
        // The loaded sums come from stored amounts, which may add up beyond Money.
        const ReceiptHeads now = paid->totals();
        order.received = {now.tuition - student->months.total(GridRow::TuitionPaid),
                          now.transport - student->months.total(GridRow::TransportPaid),
                          now.hostel - student->months.total(GridRow::HostelPaid)};
        // Both the per-head totals and their sum can overflow; any overflow abandons the save
        // before anything is written.
        total = order.received.total();
    } catch (const std::overflow_error&) {
        Messages::show(QStringLiteral("The receipt was not saved: the amounts paid by the student "
                                      "add up to more than an amount can hold."));
        return;
    }
    order.day = Clock::today();
    // A mixed receipt is refused here, before any write; WriteMonthlyReceipt would otherwise throw
    // on it.
    const ReceiptKind kind = KindOf(order.received);
    if (kind == ReceiptKind::Mixed) {
        Messages::show(MixedReceiptText());
        return;
    }
    // Only a receipt, where some head rose and none fell, posts money and so needs an account
    // number. A correction or an unchanged grid only rewrites the paid columns.
    if (kind == ReceiptKind::Receipt) {
        if (!student->accountNo) {
            Messages::show(QStringLiteral("Student %1 has no account number that fees can be "
                                          "posted to: nothing was saved.")
                               .arg(student->vnoText));
            return;
        }
        // The amount in words is filled only for receipts; it is the total of the raised heads.
        order.words = AmountToWords(total);
    }
    const QString session = Shared().CurrentSession;
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The receipt was not saved."),
                        [&](Connection& db) { WriteMonthlyReceipt(db, session, order); }))
        return;
    // The printout reads tmpRecipt, which the write just filled for a receipt and emptied
    // otherwise.
    if (MainFrame* main = MainFrame::current())
        PrintOnCr1(main->reports().cr1, ReportOrder{QStringLiteral("receipt.rpt"), {}, {}, {}});
    // Reloading makes the loaded paid sums match what was stored. Without it, the next save would
    // subtract the old totals and post the same increase again.
    loadStudent();
}

} // namespace qm
