#pragma once

#include <QString>

class QWidget;

namespace qm {

// Opens a window on one student: the window is shown (or brought to the
// front) and the number is put into its student picker, whose change then
// loads the student as the window itself does (a number it already holds is
// loaded again).  Says the feature is not
// available when no such window is registered; returns the window's form,
// or null.
QWidget* OpenOnStudent(const QString& windowName, const QString& vno);

// The hand-overs between the student and fee windows.
QWidget* OpenStudentRecord(const QString& vno);     // "Modstud"
QWidget* OpenFeeCollection(const QString& vno);     // "Stud_fee"
QWidget* OpenOneTimeFee(const QString& vno);        // "VeFee"
QWidget* OpenAccountCorrection(const QString& vno); // "ModStudAcc"

} // namespace qm
