#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace qm::academic {

// Names the form, gives it its caption, font, colour and design size.
void setUp(QWidget* form, const QString& name, const QString& caption, QSize twips,
           const QColor& back);
// A frame with a title, at a design place in twips.
QGroupBox* frame(QWidget* parent, const QString& title, int left, int top, int width, int height,
                 const QColor& back);
// A drop-down with its caption at the left; `editable` boxes also take typing.
QComboBox* captionedList(QWidget* parent, const QString& name, const QString& caption, int top,
                         bool editable);
// Places a control with its caption at the left, the caption its buddy.
QLabel* captioned(QWidget* parent, QWidget* control, const QString& caption, int top,
                  int height = 330);
QPushButton* button(QWidget* parent, const QString& caption, int left, int top, int width = 1335,
                    int height = 495);
QListWidget* existingList(QWidget* parent, const QString& caption, int left, int top, int width,
                          int height);

// Empties the box and lists the entries, nothing chosen and no text.
void setEntries(QComboBox* box, const QStringList& entries);
// Reads a list from the open database; a failure is logged and lists nothing.
QStringList readList(const QString& what, const std::function<QStringList()>& read);

// The current session's examination codes and the class and subject names.
QStringList SessionExams();
QStringList Classes();
QStringList Subjects();

// Prints a report file of the program folder on the main window's cr1 after
// resetting it; false when there is no main window or the report did not run
// (the report control has said why).
bool PrintOnMainCr1(const QString& file, const QString& selection, const QString& heading);

} // namespace qm::academic
