#include "setup/SetupWizardPages.h"

#include "app/Failures.h"
#include "app/FileChooser.h"
#include "app/FormParts.h"
#include "app/Messages.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ProgramFolder.h"
#include "db/RowSet.h"
#include "setup/SchoolSettings.h"
#include "setup/WizardFinish.h"
#include "ui/CenterFrame.h"
#include "ui/Colors.h"
#include "ui/DigitsOnly.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/Fonts.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>

namespace qm {

namespace {

constexpr int kSideWidth = 2490;
constexpr int kMargin = 120;
constexpr int kButtonHeight = 375;
constexpr int kBoxWidth = 4695;
constexpr int kBoxHeight = 375;

QFont verdana(double size, bool bold = false, bool underline = false) {
    return designFont(QStringLiteral("Verdana"), size, bold, underline);
}

QFont headingFont(bool underline = true) {
    return verdana(9.75, true, underline);
}

QLineEdit* greenBox(QWidget* parent, const QString& name) {
    return parts::textBox(parent, name, verdana(8.25, true), colors::kTextDarkGreen);
}

} // namespace

SetupPage::SetupPage(int number, QSize innerTwips, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_number(number), m_inner(innerTwips) {
    setObjectName(QStringLiteral("frmSetup%1").arg(number));
    setWindowTitle(QString::number(number));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(verdana(8.25));
    setFixedSize(twipsToPixels(innerTwips));
    parts::fillBackground(this, colors::kWhite);

    auto* side = parts::colouredFrame(this, colors::kTextNavy, QStringLiteral("sidePicture"));
    parts::placeAt(side, 0, 0, kSideWidth, innerTwips.height());
    QLabel* banner =
        parts::label(side, QStringLiteral("Quillmere"), verdana(9.75, true), colors::kWhite);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    parts::fillBackground(banner, colors::kTextGreen);
    parts::placeAt(banner, 0, innerTwips.height() - 495, 2535, 495);
}

int SetupPage::contentLeft() const {
    return kSideWidth + 240;
}

int SetupPage::contentWidth() const {
    return m_inner.width() - contentLeft() - kMargin;
}

QLabel* SetupPage::addText(const QString& text, int top, int height, const QFont& font,
                           const QColor& color, Align align) {
    QLabel* label = parts::label(this, text, font, color);
    label->setWordWrap(true);
    label->setAlignment((align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    parts::placeAt(label, contentLeft(), top, contentWidth(), height);
    return label;
}

QLineEdit* SetupPage::addBox(const QString& caption, const QString& name, int top) {
    QLabel* label = addText(caption, top, 255, verdana(8.25, true, true));
    QLineEdit* box = greenBox(this, name);
    parts::placeAt(box, contentLeft(), top + 255, kBoxWidth, kBoxHeight);
    EmptyPlaceholder::start(box);
    label->setBuddy(box);
    return box;
}

void SetupPage::addButtons(bool withCancel, const QString& nextCaption) {
    const int top = m_inner.height() - kButtonHeight - kMargin;
    int right = m_inner.width() - kMargin;
    if (withCancel) {
        auto* cancel = new StyledButton(QStringLiteral("Cancel"), this);
        parts::placeAt(cancel, right - 1215, top, 1215, kButtonHeight);
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
        right -= 1215 + 60;
    }
    auto* next = new StyledButton(nextCaption, this);
    parts::placeAt(next, right - 1335, top, 1335, kButtonHeight);
    connect(next, &QPushButton::clicked, this, &SetupPage::next);
    right -= 1335 + 60;
    m_back = new StyledButton(QStringLiteral("Back"), this);
    parts::placeAt(m_back, right - 1215, top, 1215, kButtonHeight);
    connect(m_back, &QPushButton::clicked, this, &SetupPage::back);
}

void SetupPage::next() {
    Q_EMIT nextRequested();
}

void SetupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    CentreOnScreen(this);
}

void SetupPage::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

// --- Page 1 ---

SetupPage1::SetupPage1(QWidget* parent) : SetupPage(1, QSize(7320, 4695), parent) {
    addText(QStringLiteral("Thankyou for installing our software."), 240, 375, headingFont());
    addText(QStringLiteral("This wizird will help you to personalize the software to your needs "
                           "and get started. Select your setup option and Click on 'Next' to "
                           "continue."),
            720, 855, verdana(8.25));

    struct Option {
        const char* name;
        const char* text;
        QColor color;
        int top;
    };
    const Option options[] = {
        {"optNew", "New installation: set up the school from the beginning.", colors::kTextNavy,
         1740},
        {"optRestore", "Restore an earlier installation from a backup file.", colors::kTextGreen,
         2460},
    };
    QRadioButton* first = nullptr;
    for (const Option& option : options) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QString::fromLatin1(option.name));
        parts::placeAt(button, contentLeft(), option.top + 120, 255, 255);
        QLabel* label =
            parts::label(this, QString::fromLatin1(option.text), verdana(8.25), option.color);
        label->setWordWrap(true);
        label->setFrameShape(QFrame::Box);
        parts::placeAt(label, contentLeft() + 360, option.top, contentWidth() - 360, 495);
        if (!first)
            first = button;
        else
            m_restore = button;
    }
    first->setChecked(true);

    addButtons(false);
    backButton()->setEnabled(false);
}

void SetupPage1::next() {
    if (m_restore->isChecked())
        Q_EMIT restoreRequested();
    else
        Q_EMIT nextRequested();
}

// --- Page 2 ---

SetupPage2::SetupPage2(QWidget* parent) : SetupPage(2, QSize(7365, 4785), parent) {
    addText(QStringLiteral("Licence Agreement"), 120, 375, headingFont(), Qt::black, Align::Centre);
    addText(QStringLiteral("Read the software usage agreement licence and click on 'Next' if you "
                           "agree to the terms and conditions. If you do not agree with the "
                           "software licence then click on 'Cancel' to terminate the application "
                           "and uninstall the software from 'Add/Remove' Control Pannel."),
            480, 1215, verdana(8.25));

    m_agreement = new QTextEdit(this);
    m_agreement->setObjectName(QStringLiteral("txtAgreement"));
    m_agreement->setAcceptRichText(false);
    m_agreement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_agreement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_agreement->setFont(verdana(8.25));
    QPalette palette = m_agreement->palette();
    palette.setColor(QPalette::Text, colors::kTextDarkGreen);
    m_agreement->setPalette(palette);
    parts::placeAt(m_agreement, contentLeft(), 1740, 4575, 2415);
    addButtons(true);

    QString text;
    try {
        RowSet agreement = RowSet::openTable(DbConnection(), QStringLiteral("agreement"));
        if (!agreement.eof())
            text = agreement.text(0);
        agreement.close();
    } catch (const DbError&) {
        // No stored agreement: the box stays empty.
    }
    m_agreement->setPlainText(text);
    m_agreement->selectAll();
    m_agreement->setAlignment(Qt::AlignHCenter);
    m_agreement->moveCursor(QTextCursor::Start);
}

// --- Pages 3 and 4 ---

SchoolDetailsPage::SchoolDetailsPage(int number, QSize innerTwips, QWidget* parent)
    : SetupPage(number, innerTwips, parent) {}

void SchoolDetailsPage::addDetail(const QString& caption, const QString& name, int column,
                                  int top) {
    m_details.append({addBox(caption, name, top), column});
}

void SchoolDetailsPage::next() {
    QList<SettingValue> values;
    for (const Detail& detail : m_details)
        values.append({detail.column, detail.box->text()});
    try {
        WriteSchoolSettings(DbConnection(), values);
    } catch (const DbError& error) {
        // The row is unchanged; the page stays so the user can try again or cancel.
        ShowFailure(QStringLiteral("The school's details were not saved."), error);
        return;
    }
    Q_EMIT nextRequested();
}

SetupPage3::SetupPage3(QWidget* parent) : SchoolDetailsPage(3, QSize(7320, 4815), parent) {
    addText(QStringLiteral("Please Provide your Institute name and Address"), 120, 375,
            headingFont(), Qt::black, Align::Centre);
    addDetail(QStringLiteral("School / Institute Title:"), QStringLiteral("txtTitle"),
              basic_column::SchoolName, 540);
    addDetail(QStringLiteral("Mailing Address:"), QStringLiteral("txtAddress"),
              basic_column::SchoolAddress, 1200);
    addDetail(QStringLiteral("Registration Number:"), QStringLiteral("txtRegNumber"),
              basic_column::RegNumber, 1860);
    addDetail(QStringLiteral("Registration Autority:"), QStringLiteral("txtRegAuthority"),
              basic_column::RegAuthority, 2520);
    addText(QStringLiteral("Click on 'Next' to continue."), 3240, 255, verdana(8.25), Qt::black,
            Align::Centre);
    addButtons(true);
}

SetupPage4::SetupPage4(QWidget* parent) : SchoolDetailsPage(4, QSize(7335, 4965), parent) {
    addText(QStringLiteral("Please Provide your Institute's Contact information"), 120, 375,
            headingFont());
    struct Row {
        const char* caption;
        const char* name;
        int column;
    };
    const Row rows[] = {
        {"Phone 1:", "txtPhone1", basic_column::Phone1},
        {"Phone 2:", "txtPhone2", basic_column::Phone2},
        {"Phone 3:", "txtPhone3", basic_column::Phone3},
        {"E-Mail:", "txtEMail", basic_column::EMail},
        {"Website:", "txtWebsite", basic_column::Website},
    };
    int top = 480;
    for (const Row& row : rows) {
        addDetail(QString::fromLatin1(row.caption), QString::fromLatin1(row.name), row.column, top);
        top += 630;
    }
    addText(QStringLiteral("Click on 'Next' to continue."), top + 60, 255, verdana(8.25));
    addButtons(true);
}

// --- Page 5 ---

SetupPage5::SetupPage5(QWidget* parent) : SetupPage(5, QSize(7305, 5130), parent) {
    addText(QStringLiteral("Please Provide your Institute's Insignia"), 120, 375,
            headingFont(false), Qt::black, Align::Centre);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picLogo"));
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setScaledContents(true);
    const int pictureLeft = contentLeft() + (contentWidth() - 2055) / 2;
    parts::placeAt(m_picture, pictureLeft, 600, 2055, 2415);

    auto* select = new StyledButton(QStringLiteral("Select"), this);
    parts::placeAt(select, contentLeft() + (contentWidth() - 1455) / 2, 3120, 1455, 495);
    connect(select, &QPushButton::clicked, this, &SetupPage5::selectPicture);
    addText(QStringLiteral("Click on 'Next' to continue."), 3720, 255, verdana(8.25), Qt::black,
            Align::Centre);
    addButtons(true);

    m_fileName = ProgramFolder::file(QStringLiteral("np"));
    m_picture->setPixmap(QPixmap(m_fileName));
}

void SetupPage5::selectPicture() {
    const QString chosen = FileChooser::openFile({}, {}, QFileInfo(m_fileName).absolutePath());
    if (chosen.isEmpty())
        return; // cancelled: the earlier choice stays
    const QPixmap picture(chosen);
    if (picture.isNull()) {
        // A file that is no picture is not taken as the logo.
        Messages::show(QStringLiteral("Unable to load file."));
        return;
    }
    m_fileName = chosen;
    m_picture->setPixmap(picture);
}

void SetupPage5::next() {
    if (m_fileName.isEmpty())
        m_fileName = ProgramFolder::file(QStringLiteral("np"));
    try {
        StoreWizardLogo(DbConnection(), m_fileName);
    } catch (const DbError& error) {
        // The page stays with the chosen picture, so the user can try again or cancel.
        ShowFailure(QStringLiteral("The insignia was not saved."), error);
        return;
    }
    Q_EMIT nextRequested();
}

// --- Page 6 ---

SetupPage6::SetupPage6(QWidget* parent) : SetupPage(6, QSize(7365, 5220), parent) {
    addText(QStringLiteral("Create your Login Account and a Session"), 120, 375, headingFont(),
            colors::kTextNavy, Align::Centre);
    addText(QStringLiteral("First Session Name:"), 540, 255, verdana(8.25, true, true));
    QLabel* hint =
        parts::label(this, QStringLiteral("Please Enter a Short Name for the New Session e.g 2009"),
                     designFont(QStringLiteral("Times New Roman"), 8.25));
    parts::placeAt(hint, contentLeft() + 240, 795, contentWidth() - 240, 225);

    m_session = greenBox(this, QStringLiteral("txtSession"));
    parts::placeAt(m_session, contentLeft(), 1020, kBoxWidth, kBoxHeight);
    m_session->setText(QStringLiteral("2009"));
    DigitsOnly(m_session);

    m_user = addBox(QStringLiteral("Default Administrator:"), QStringLiteral("txtUser"), 1440);

    struct Row {
        const char* caption;
        const char* name;
        int top;
        QLineEdit** box;
    };
    const Row rows[] = {
        {"Password:", "txtPassword", 2100, &m_password},
        {"Re-type Password:", "txtRetype", 2760, &m_retype},
    };
    for (const Row& row : rows) {
        QLabel* label =
            addText(QString::fromLatin1(row.caption), row.top, 255, verdana(8.25, true, true));
        *row.box = parts::passwordBox(this, QString::fromLatin1(row.name), verdana(8.25, true),
                                      colors::kTextDarkGreen);
        parts::placeAt(*row.box, contentLeft(), row.top + 255, kBoxWidth, kBoxHeight);
        label->setBuddy(*row.box);
    }

    addText(QStringLiteral("Remember your 'Username' and 'Password'. You will be prompted every "
                           "time for them when accessing Quillmere."),
            3450, 435, designFont(QStringLiteral("Times New Roman"), 8.25), colors::kTextMaroon);
    addText(QStringLiteral("Click on 'Finish' to complete Setup Wizard."), 3930, 255,
            designFont(QStringLiteral("MS Sans Serif"), 8.25, true), colors::kTextNavy,
            Align::Centre);
    addButtons(true, QStringLiteral("Finish"));
}

void SetupPage6::next() {
    const WizardFinishInput input{m_session->text(), m_user->text(), m_password->text(),
                                  m_retype->text()};
    switch (WizardFinish(DbConnection()).run(input)) {
    case WizardFinish::Result::Done:
        Q_EMIT finished();
        break;
    case WizardFinish::Result::NoSessionName:
        m_session->setFocus();
        break;
    case WizardFinish::Result::NoUserName:
        m_user->setFocus();
        break;
    case WizardFinish::Result::NoPassword:
        m_password->setFocus();
        break;
    case WizardFinish::Result::NoRetype:
        m_retype->setFocus();
        break;
    case WizardFinish::Result::PasswordsDiffer:
    case WizardFinish::Result::Failed:
        break;
    }
}

} // namespace qm
