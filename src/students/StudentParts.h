#pragma once

#include "students/StudentRecords.h"
#include "ui/ShownRecord.h"

#include <QByteArray>
#include <QLabel>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;

namespace qm {

class DayPicker;
class HeldPicture;
class StyledButton;

namespace studentparts {

// The first column of every row of a query, as text; a failure is logged and
// gives what was read before it.
QStringList listColumn(const QString& sql);
// The session's name the windows work on.
QString session();
// The student a picker's text names by its leading digits.
struct PickedStudent {
    int vno = 0;
    StudentRow row;
    // A column as a box shows it.
    QString text(const char* column) const;
};
// nullopt when the text names no stored student or the read fails (logged).
std::optional<PickedStudent> pickedStudent(const QString& pickerText);
// The student's values the drop and certificate windows show, read-only.
struct ShownStudent {
    QLabel* numberCaption = nullptr;
    QLineEdit* number = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* className = nullptr;
    QLineEdit* fname = nullptr;
    QLineEdit* route = nullptr;
    QLineEdit* location = nullptr;

    void show(const PickedStudent& student) const;
    void clear() const;
};
// Puts a caption in column 0 and a control in column 1 of the grid's `row`,
// then moves `row` on.
void gridRow(QGridLayout* grid, int& row, QLabel* caption, QWidget* control);
// The shown values, a row each from `row` on.
ShownStudent addShownStudent(QWidget* parent, QGridLayout* grid, int& row,
                             const QString& numberCaption);
// The photograph box of the student windows, named `Image1`.
HeldPicture* photoBox(QWidget* parent);

} // namespace studentparts

// The boxes the admission and record windows share.
struct StudentBoxes {
    QGroupBox* basic = nullptr;
    QGroupBox* accounts = nullptr;
    QLabel* rollNoCaption = nullptr;
    QLabel* number = nullptr;
    QLineEdit* name = nullptr;
    QComboBox* gender = nullptr;
    QLineEdit* fname = nullptr;
    QLineEdit* designation = nullptr;
    QLineEdit* fatherNic = nullptr;
    DayPicker* admissionDate = nullptr;
    QLineEdit* awrno = nullptr;
    DayPicker* birthDate = nullptr;
    QLineEdit* birthWords = nullptr;
    QLineEdit* permanentAddress = nullptr;
    QLineEdit* location = nullptr;
    QLineEdit* phone = nullptr;
    QLineEdit* mobile = nullptr;
    QLineEdit* domicile = nullptr;
    QLineEdit* bloodType = nullptr;
    QLineEdit* allergies = nullptr;
    QLineEdit* disabilities = nullptr;
    QComboBox* transport = nullptr;
    QComboBox* className = nullptr;
    QComboBox* religion = nullptr;
    QLineEdit* previousSchool = nullptr;
    QLineEdit* yearsAttended = nullptr;
    HeldPicture* picture = nullptr;
    QLineEdit* picturePath = nullptr; // hidden: where the picture came from
    StyledButton* addPic = nullptr;
    StyledButton* takePic = nullptr;
    QLineEdit* admissionFee = nullptr;
    QLineEdit* annualFee = nullptr;
    QLineEdit* tuitionFee = nullptr;
    QLineEdit* transportFee = nullptr;
    QLineEdit* hostelFee = nullptr;
    QLineEdit* securityDeposit = nullptr;
    QLineEdit* hostelAdmission = nullptr;
    QLineEdit* registrationFee = nullptr;
    QComboBox* startingMonth = nullptr; // the admission window's only

    // Builds both frames into `window`; `admission` adds the starting month.
    void build(QWidget* window, bool admission);
    // The class and route lists from the database.
    void fillLists();
    // The boxes as the save writes them, the amounts read once; none after
    // the refusal naming a fee box that holds no amount.  Throws
    // std::overflow_error for a register number beyond an amount's range.
    // The amounts of `kept` columns are not read: they are not written.
    std::optional<StudentDetails> details(const QString& guardians,
                                          const QSet<QString>& kept = {}) const;
    // Notes what each `school` column's control shows (the record window's;
    // the guardians' box is the window's own).
    void noteShown(ShownRecord& shown) const;
    // A stored photograph; one that is empty or no picture shows `np` and is
    // kept as it was.
    void showStoredPicture(const QByteArray& bytes);
    // The date of birth in words into the words box.
    void showBirthDateWords();
};

} // namespace qm
