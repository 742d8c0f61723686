#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace qm {

// frmSplash: shows itself, runs the start-up steps with their progress on its
// status line and bar, then runs its bar for five seconds and hands over to
// the setup wizard or the login.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // Shows the window and runs the load steps; false when start-up failed
    // (the failure was shown, the window hidden) and the program must end.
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
    void waitUntilPainted();
    void showProgress();

    QString m_statusText;
    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_status;
    QProgressBar* m_progress;
    QTimer* m_handOverTimer;
    QTimer* m_progressTimer;
};

} // namespace qm
