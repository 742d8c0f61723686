#pragma once

#include "core/CaptureHandOver.h"

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QString>

class QAbstractButton;
class QLineEdit;

namespace qm {

// A picture box that shows a picture stretched to its size and keeps the bytes
// it shows: a window saves exactly what its box holds, so a picture another
// window wrote to a shared file never reaches this window's save.
class HeldPicture : public QLabel {
    Q_OBJECT
public:
    explicit HeldPicture(const QString& name, QWidget* parent = nullptr);

    // Shows and keeps the bytes; false, with nothing changed, when they are no
    // picture.  `source` names where they came from, for the source box.
    bool take(const QByteArray& bytes, const QString& source = QString());
    // Shows the missing-picture image and keeps its bytes.
    void showMissing();
    // Shows the missing-picture image but keeps `kept`: nothing, or a stored
    // value that is no picture, saved back as it was.
    void showMissingKeeping(const QByteArray& kept);
    // Nothing shown, nothing kept.
    void clearPicture();
    // "Add Pic": a cancelled chooser changes nothing; a file that is no picture
    // gives "Unable to load file." and the picture shown stays.
    void chooseFile();

    const QByteArray& bytes() const { return m_bytes; }

    // A box that shows where the kept picture came from (the file chosen, the
    // camera's scratch file, `np`); windows without one leave it unset.
    void setSourceBox(QLineEdit* box) { m_sourceBox = box; }
    void setSource(const QString& source);

Q_SIGNALS:
    // A left click; windows that choose a file on it connect it.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool display(const QByteArray& bytes);
    void redraw();

    QByteArray m_bytes;
    QImage m_image;
    QLineEdit* m_sourceBox = nullptr;
};

// "Add Pic" chooses a file for the picture box and "Take Pic" opens the
// camera for `target`; the camera's picture for that target reaches the box
// while the box lives.
void ConnectPictureButtons(HeldPicture* picture, QAbstractButton* addPic, QAbstractButton* takePic,
                           int target);

} // namespace qm
