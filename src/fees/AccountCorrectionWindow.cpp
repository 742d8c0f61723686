/*
 * Provides the window that corrects a student's monthly charges. It reuses the shared
 * student-and-grid form and adds buttons that save or hand the student over to the other fee
 * windows. On Update, the window first checks the loaded student. It then reads the 36 fee boxes
 * as amounts; the first box that holds no number stops the save, and its message is shown on that
 * box. Otherwise the charges are written to the session row as one unit, and "Updated" is shown.
 */
#include "fees/AccountCorrectionWindow.h"

#include "cashbook/Posting.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "fees/AccountCorrection.h"
#include "fees/MonthGrid.h"
#include "ui/OpenOnStudent.h"
#include "ui/RefusedBox.h"
#include "ui/StudentPicker.h"

#include <QLineEdit>
#include <QPushButton>

namespace qm {

AccountCorrectionWindow::AccountCorrectionWindow(QWidget* parent)
    : StudentGridWindow(
          QStringLiteral("ModStudAcc"), QStringLiteral("Modify Student Account Data"),
          {QStringLiteral("Tuition Fee"), QStringLiteral("Tuition Paid"),
           QStringLiteral("Transport"), QStringLiteral("Transport Paid"),
           QStringLiteral("Hostel Fee"), QStringLiteral("Hostel Paid")},
          false, PickerLoads{true, true, false, false},
          {{{"Text1", "Vendle No:"}, {"Text2", "Student Name:"}, {"Text3", "Class/Level:"}},
           {{"Text4", "Father's Name:"}, {"Text6", "Transport Code:"}, {"Text7", "Location:"}}},
          parent) {
    connect(addButton(QStringLiteral("Update")), &QPushButton::clicked, this,
            &AccountCorrectionWindow::Update);
    connect(addButton(QStringLiteral("Pay Dues")), &QPushButton::clicked, this,
            [this] { handOver(&OpenFeeCollection); });
    connect(addButton(QStringLiteral("View Record")), &QPushButton::clicked, this,
            [this] { handOver(&OpenStudentRecord); });
    connect(addButton(QStringLiteral("Adm/Ann Fee")), &QPushButton::clicked, this,
            [this] { handOver(&OpenOneTimeFee); });
    addCloseButton();
    windowLoad();
}

void AccountCorrectionWindow::Update() {
    // Nothing is read or written unless studentForSave gives a student that may be saved for.
    const FeeStudent* student = studentForSave();
    if (!student)
        return;
    QString refusal;
    // row and month matter only after a refusal, when ReadCharges fills them with the first box
    // that holds no number; the defaults keep them defined otherwise.
    GridRow row = GridRow::TuitionFee;
    int month = 0;
    const std::optional<MonthAmounts> charges = ReadCharges(
        [this](GridRow r, int m) { return grid()->text(r, m); }, &refusal, &row, &month);
    if (!charges) {
        // The refusal is given the exact box ReadCharges named, not the grid as a whole.
        RefuseBox(grid()->box(row, month), refusal);
        return;
    }
    // The session is read before the write so the lambda captures a fixed name.
    const QString session = Shared().CurrentSession;
    // A false return ends Update without the "Updated" message; the text passed here is the one
    // for a failed write.
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The fees were not updated."),
                        [&](Connection& db) {
                            WriteCharges(db, session, student->vno, student->vnoText, *charges);
                        }))
        return;
    Messages::show(QStringLiteral("Updated"));
}

} // namespace qm
