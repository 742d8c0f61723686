#pragma once

#include "fees/StudentGridWindow.h"

namespace qm {

// Stud_fee: receives a student's monthly tuition, transport and hostel fees
// typed into the paid rows of the month grid, and prints the receipt.
class FeeCollectionWindow : public StudentGridWindow {
    Q_OBJECT
public:
    explicit FeeCollectionWindow(QWidget* parent = nullptr);

    // "Save n Print Receipt": stores the paid rows and posts what they grew
    // by since the load, all as one unit; then prints and loads again.
    void SaveAndPrintReceipt();

protected:
    void showStudent(const FeeStudent* student) override;
};

} // namespace qm
