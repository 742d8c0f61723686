#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <initializer_list>

class QImage;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTextEdit;

namespace qm {

class StyledButton;

// What every page of the setup wizard shares: a top-level window of fixed
// size with a close box, white, centred when it opens; the side picture on
// the left and the buttons "Back", "Next" and "Cancel" at the bottom right.
// A page asks for the next or previous page through its signals; "Cancel"
// and the close box only close it.
class SetupPage : public QWidget {
    Q_OBJECT
public:
    SetupPage(int number, QSize innerTwips, QWidget* parent = nullptr);

    int number() const { return m_number; }
    // The "Next" button ("Finish" on the last page).
    virtual void next();
    void back() { Q_EMIT backRequested(); }

Q_SIGNALS:
    void nextRequested();
    void backRequested();
    // The page went away, for whatever reason.
    void closed();

protected:
    enum class Align { Left, Centre };
    QLabel* addText(const QString& text, int top, int height, const QFont& font,
                    const QColor& color = Qt::black, Align align = Align::Left);
    // A label ("Verdana" 8.25 bold underlined) over a placeholder box; the box
    // is named by `name`.
    QLineEdit* addBox(const QString& caption, const QString& name, int top);
    void addButtons(bool withCancel, const QString& nextCaption = QStringLiteral("Next"));
    StyledButton* backButton() const { return m_back; }

    int contentLeft() const;
    int contentWidth() const;
    // The width of a text box: its design width, narrowed to the page.
    int boxWidth() const;
    int buttonsTop() const;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int m_number;
    QSize m_inner;
    StyledButton* m_back = nullptr;
    bool m_centred = false;
};

// Page 1: a new installation or a restore from a backup.
class SetupPage1 : public SetupPage {
    Q_OBJECT
public:
    explicit SetupPage1(QWidget* parent = nullptr);
    void next() override;

Q_SIGNALS:
    // The restore option was chosen: the restore window takes over.
    void restoreRequested();

private:
    QRadioButton* m_restore = nullptr;
};

// Page 2: the stored usage agreement.
class SetupPage2 : public SetupPage {
    Q_OBJECT
public:
    explicit SetupPage2(QWidget* parent = nullptr);

private:
    QTextEdit* m_agreement = nullptr;
};

// Pages 3 and 4: school details written into the settings row on "Next".
class SchoolDetailsPage : public SetupPage {
    Q_OBJECT
public:
    void next() override;

protected:
    SchoolDetailsPage(int number, QSize innerTwips, QWidget* parent);
    struct DetailRow {
        const char* caption;
        const char* name;
        int column; // of the settings row
    };
    // One captioned box a row, each below the last; returns the top below them.
    int addDetails(std::initializer_list<DetailRow> rows, int top);

private:
    struct Detail {
        QLineEdit* box;
        int column;
    };
    QList<Detail> m_details;
};

class SetupPage3 : public SchoolDetailsPage {
    Q_OBJECT
public:
    explicit SetupPage3(QWidget* parent = nullptr);
};

class SetupPage4 : public SchoolDetailsPage {
    Q_OBJECT
public:
    explicit SetupPage4(QWidget* parent = nullptr);
};

// Page 5: the school's insignia.
class SetupPage5 : public SetupPage {
    Q_OBJECT
public:
    explicit SetupPage5(QWidget* parent = nullptr);
    void next() override;
    void selectPicture();
    // The picture file "Next" stores: `np` until another is chosen.
    QString chosenFile() const { return m_fileName; }

private:
    QSize pictureSize() const;
    void showPicture(const QImage& picture);

    QLabel* m_picture = nullptr;
    QString m_fileName;
};

// Page 6: the first session and the first user.
class SetupPage6 : public SetupPage {
    Q_OBJECT
public:
    explicit SetupPage6(QWidget* parent = nullptr);
    void next() override;

Q_SIGNALS:
    // The first session and user exist: the main window takes over.
    void finished();

private:
    QLineEdit* m_session = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_retype = nullptr;
};

} // namespace qm
