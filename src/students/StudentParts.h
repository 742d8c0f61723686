#pragma once

#include "students/StudentRecords.h"

#include <QByteArray>
#include <QLabel>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace qm {

class DayPicker;
class StyledButton;

namespace studentparts {

// A frame of one colour with its caption.
QGroupBox* group(QWidget* parent, const QString& title, const QColor& color, const QString& name);
// The first column of every row of a query, as text; a failure is logged and
// gives what was read before it.
QStringList listColumn(const QString& sql);
// The school's word for the student number, read from the settings row.
QString rollNoLabel();
// The session's name the windows work on.
QString session();

} // namespace studentparts

// A picture box that stretches its picture to its own size and reports clicks.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(const QString& name, QWidget* parent = nullptr);
    // Shows the picture the bytes hold; false (and nothing shown) when they hold none.
    bool showBytes(const QByteArray& bytes);
    void showNothing();
    QImage image() const { return m_image; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    QImage m_image;
};

// A window's photograph: the bytes it shows and will save, the box showing
// them and the hidden box naming where they came from.  A window keeps its
// own bytes, so a picture written to the scratch file by another window never
// reaches its save.
class StudentPicture : public QObject {
    Q_OBJECT
public:
    StudentPicture(QWidget* parent, PictureBox* box, QLineEdit* pathBox);

    // The missing-picture file `np`: shown, and held as the bytes to save
    // when `holdIt` (a new student without a photograph gets `np`'s bytes).
    void showNoPicture(bool holdIt);
    // A stored photograph; an empty one shows `np` and holds nothing.
    void showStored(const QByteArray& bytes);
    // Asks for a file: a cancel changes nothing; a file that holds no picture
    // says "Unable to load file." and keeps the previous picture.
    void chooseFile();
    // A picture handed over by the camera.
    bool receive(const QByteArray& bytes, const QString& path);

    QByteArray bytes() const { return m_bytes; }

private:
    PictureBox* m_box;
    QLineEdit* m_path;
    QByteArray m_bytes;
};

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
    PictureBox* pictureBox = nullptr;
    QLineEdit* picturePath = nullptr;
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
    StudentPicture* picture = nullptr;

    // Builds both frames into `window`; `admission` adds the starting month.
    void build(QWidget* window, bool admission);
    // The class and route lists from the database.
    void fillLists();
    // The boxes as the save writes them, the amounts read once.
    StudentDetails details(const QString& guardians) const;
    // The date of birth in words into the words box.
    void showBirthDateWords();
};

} // namespace qm
