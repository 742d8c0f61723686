#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm {

class clsHuffman;
class StyledButton;

// Step1: the setup wizard's way to start from a backup.  It puts the backup in
// place of main.mdb and asks for a restart; the program ends when it closes.
class WizardRestoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit WizardRestoreWindow(QWidget* parent = nullptr);

    void chooseBackupFile();
    void restore();

Q_SIGNALS:
    // The window closed, restored or not: nothing else is left to show.
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress(qint16 percent);

    clsHuffman* m_coder;
    QLabel* m_path;
    QPushButton* m_choose;
    QProgressBar* m_bar;
    QLabel* m_status;
    StyledButton* m_restore;
    bool m_restoring = false;
    bool m_closeWhenDone = false;
    bool m_finished = false;
};

} // namespace qm
