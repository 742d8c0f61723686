#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace qm {

// frmSplash: runs the start-up steps, then shows itself for five seconds with
// a running progress bar and hands over to the setup wizard or the login.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // Runs the load steps and shows the window; false when start-up failed
    // (the failure was shown) and the program must end.
    bool start();

    QString statusText() const { return m_statusText; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* versionLabel() const { return m_version; }

    static constexpr int kHandOverMs = 5000;
    static constexpr int kProgressMs = 50;

Q_SIGNALS:
    // After five seconds: `setUp` says whether the school has been set up.
    void handOver(bool setUp);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void handOverNow();

    QString m_statusText;
    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_status;
    QProgressBar* m_progress;
    QTimer* m_handOverTimer;
    QTimer* m_progressTimer;
};

} // namespace qm
