#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace qm {

class clsHuffman;
class StyledButton;

// Asks for a backup file; empty when cancelled or the choice is no .qbk file.
QString ChooseBackupFile(const QString& caption);
// Lets the windows repaint while a backup or restore runs; input waits.
void LetWindowsRepaint();
// The progress bar of a backup or restore, 0 to 100, hidden until work starts.
QProgressBar* WorkProgressBar(QWidget* parent);

// FRM_BACK_UP: compresses main.mdb into a dated file in a chosen folder.
class BackupWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackupWindow(QWidget* parent = nullptr);

    // "...": the folder chooser fills the read-only path box.
    void ChooseBackupFolder();
    void setBackupFolder(const QString& folder);
    void createBackup();

private:
    void showProgress(qint16 percent);

    clsHuffman* m_coder;
    QLineEdit* m_path;
    QPushButton* m_choose;
    QProgressBar* m_bar;
    QLabel* m_status;
    StyledButton* m_create;
};

// frm_sel_path: a folder list that moves into the folder double-clicked or
// reached by the keys and opened with Enter; "&Ok"
// hands the folder to the open backup window and closes.
class FolderChooserWindow : public QWidget {
    Q_OBJECT
public:
    explicit FolderChooserWindow(QWidget* parent = nullptr);

    void moveTo(const QString& folder);
    QString folder() const { return m_folder; }
    void accept();

private:
    void enter(QListWidgetItem* item);

    QString m_folder;
    QListWidget* m_folders;
    QLabel* m_path;
};

// FRM_RESTORE: puts a backup file in place of main.mdb while the program runs.
class RestoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit RestoreWindow(QWidget* parent = nullptr);

    void chooseBackupFile();
    void restore();

private:
    void showProgress(qint16 percent);

    clsHuffman* m_coder;
    QLabel* m_path;
    QPushButton* m_choose;
    QProgressBar* m_bar;
    QLabel* m_status;
    StyledButton* m_restore;
};

} // namespace qm
