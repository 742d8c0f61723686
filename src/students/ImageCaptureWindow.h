#pragma once

#include <QTimer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QListWidget;

namespace qm {

class StyledButton;

// frmImageCapture: takes one still picture from a camera and hands it to the
// window that asked for it.
class ImageCaptureWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageCaptureWindow(QWidget* parent = nullptr);
    ~ImageCaptureWindow() override;

    void StartCam();
    void StopCam();
    void TakePic();

    bool previewing() const { return m_previewing; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showIdle();
    void StopPreview();
    void showFrame();

    QGroupBox* m_frame = nullptr;
    QListWidget* m_devices = nullptr;
    QLabel* m_preview = nullptr;
    StyledButton* m_start = nullptr;
    StyledButton* m_stop = nullptr;
    StyledButton* m_take = nullptr;
    QTimer m_previewTimer;
    int m_deviceIndex = -1;
    bool m_previewing = false;
};

} // namespace qm
