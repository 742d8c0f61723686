#pragma once

#include "core/CaptureHandOver.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QLabel>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace qm {

class StyledButton;

// The parts the staff and transport windows are built of, placed in twips.
namespace staffparts {

QFont windowFont(); // Verdana 8.25 bold

QGroupBox* frame(QWidget* parent, const QString& title, const QColor& color, const QString& name,
                 int left, int top, int width, int height);
QLineEdit* lineBox(QWidget* parent, const QString& name);
QPlainTextEdit* multiBox(QWidget* parent, const QString& name);
// A drop-down list to pick from, no typing.
QComboBox* pickList(QWidget* parent, const QString& name);
// A drop-down that also takes typing; what is typed stays as typed.
QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items = {});
QDateEdit* datePicker(QWidget* parent, const QString& name, const QDate& date);
QCheckBox* checkBox(QWidget* parent, const QString& caption, const QString& name);
StyledButton* button(QWidget* parent, const QString& caption, int left, int top, int width = 1215,
                     int height = 495);

// A caption at (left, top) and its control right of it, `captionWidth` apart.
template <class Control>
Control* row(QWidget* parent, Control* control, const QString& caption, int left, int top,
             int captionWidth, int width, int height = 330);
void placeRow(QWidget* parent, QWidget* control, const QString& caption, int left, int top,
              int captionWidth, int width, int height);

template <class Control>
Control* row(QWidget* parent, Control* control, const QString& caption, int left, int top,
             int captionWidth, int width, int height) {
    placeRow(parent, control, caption, left, top, captionWidth, width, height);
    return control;
}

// The multi-line box's text as it is stored (CR LF line breaks).
QString text(const QPlainTextEdit* box);

} // namespace staffparts

// A picture box that shows a picture stretched to its size and keeps the
// bytes it shows: what a save stores is exactly what is shown.
class PicturePanel : public QLabel {
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent = nullptr);

    // Shows and keeps the bytes; false, with nothing changed, when they are no picture.
    bool setPicture(const QByteArray& bytes);
    // The missing-picture image.
    void showMissing();
    // No picture at all: nothing shown, nothing kept.
    void clearPicture();
    const QByteArray& bytes() const { return m_bytes; }
    // "Add Pic": a file chosen from the chooser; one that is no picture gives
    // "Unable to load file." and the picture shown stays.
    void chooseFile();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();

    QByteArray m_bytes;
    QImage m_image;
};

// Receives the camera's picture for one capture target while it lives.
class CameraReceiver : public PictureReceiver {
public:
    CameraReceiver(int target, PicturePanel* panel);
    ~CameraReceiver() override;
    CameraReceiver(const CameraReceiver&) = delete;
    CameraReceiver& operator=(const CameraReceiver&) = delete;

    void receiveCapturedPicture(const QByteArray& bytes, const QString& path) override;
    // "Take Pic".
    void request() const { RequestCapture(m_target); }

private:
    int m_target;
    PicturePanel* m_panel;
};

} // namespace qm
