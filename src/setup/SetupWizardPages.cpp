/*
 * Builds the six setup pages as fixed-size top-level windows laid out in twips. SetupPage draws
 * the navy side strip with its green banner, and its helpers place wrapped text, captioned boxes
 * and the Back/Next/Cancel row relative to the page's inner size. Layout runs top-down: each
 * control's top comes from below() of the control above it, after fitHeight has grown any wrapped
 * label, so controls must be made in reading order. "Next" is virtual. Page 1 may emit
 * restoreRequested instead of nextRequested. Pages 3 to 5 write to the database first and stay
 * open if that throws a DbError. Page 6 hands its four boxes to WizardFinish.
 */
#include "setup/SetupWizardPages.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileChooser.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/LogoChooser.h"
#include "setup/SchoolSettings.h"
#include "setup/WizardFinish.h"
#include "ui/CenterFrame.h"
#include "ui/Colors.h"
#include "ui/DigitsOnly.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/PictureFiles.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>

namespace qm {

namespace {

// Design sizes in twips. kSideWidth is the navy strip at the left, and kMargin is the gap kept at
// the right and bottom edges of the content.
constexpr int kSideWidth = 2490;
constexpr int kMargin = 120;
constexpr int kButtonHeight = 375;
constexpr int kBoxWidth = 4695;
constexpr int kBoxHeight = 375;

QFont verdana(double size, bool bold = false, bool underline = false) {
    return designFont(QStringLiteral("Verdana"), size, bold, underline);
}

// The heading face is 9.75 point bold Verdana, underlined unless the caller passes false, as page
// 5 does.
QFont headingFont(bool underline = true) {
    return verdana(9.75, true, underline);
}

// Gives the entry boxes their shared font and dark green text. The password boxes on page 6 get
// the same font and colour through parts::passwordBox.
QLineEdit* greenBox(QWidget* parent, const QString& name) {
    return parts::textBox(parent, name, verdana(8.25, true), colors::kTextDarkGreen);
}

// Grows a word-wrapped label to the height its text needs at its width, so a
// line that wraps in the installed fonts pushes what follows down instead of
// running into it.
void fitHeight(QLabel* label) {
    label->setWordWrap(true);
    // heightForWidth only answers for a wrapping label, so word wrap is switched on first. The
    // label only ever grows; a caller's larger height is kept.
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height())
        label->resize(label->width(), needed);
}

// The design top `gap` twips under a control.
int below(const QWidget* widget, int gap) {
    // The control's bottom edge is turned back from pixels into twips, so the result can go
    // straight into placeAt. For example, a label at y 100 px and 20 px high, with gap 45, gives
    // pixelsToTwips(120) + 45.
    return pixelsToTwips(widget->geometry().y() + widget->geometry().height()) + gap;
}

} // namespace

// CustomizeWindowHint limits the frame to the hints listed here, so a page has a title bar and
// close box but no minimise or maximise button.
SetupPage::SetupPage(int number, QSize innerTwips, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_number(number), m_inner(innerTwips) {
    // The object name carries the page number, for example frmSetup3, and the window title is just
    // the number.
    setObjectName(QStringLiteral("frmSetup%1").arg(number));
    setWindowTitle(QString::number(number));
    // A closed page is deleted, and the wizard's QPointer to it then becomes null. Going back or
    // on therefore always builds a fresh page.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(verdana(8.25));
    setFixedSize(twipsToPixels(innerTwips));
    parts::fillBackground(this, colors::kWhite);

    // The strip runs the full page height at the left. Content starts 240 twips to its right (see
    // contentLeft).
    auto* side = parts::colouredFrame(this, colors::kTextNavy, QStringLiteral("sidePicture"));
    parts::placeAt(side, 0, 0, kSideWidth, innerTwips.height());
    QLabel* banner =
        parts::label(side, QStringLiteral("Quillmere"), verdana(9.75, true), colors::kWhite);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    parts::fillBackground(banner, colors::kTextGreen);
    // The banner is pinned to the bottom 495 twips of the strip, so its place follows the page's
    // height.
    parts::placeAt(banner, 0, innerTwips.height() - 495, 2535, 495);
}

// The left edge of the content is always 2490 + 240 = 2730 twips.
int SetupPage::contentLeft() const {
    return kSideWidth + 240;
}

// For example, page 1 is 7320 twips wide, which gives 7320 − 2730 − 120 = 4470 twips of content
// width.
int SetupPage::contentWidth() const {
    return m_inner.width() - contentLeft() - kMargin;
}

// On page 1 this gives min(4695, 4470) = 4470, so a box there is narrower than its design width.
int SetupPage::boxWidth() const {
    return std::min(kBoxWidth, contentWidth());
}

// For example, page 1 is 4695 twips high, which puts the buttons' top at 4695 − 375 − 120 = 4200.
int SetupPage::buttonsTop() const {
    return m_inner.height() - kButtonHeight - kMargin;
}

// The height given is only a minimum, because fitHeight may grow the label. Callers should
// therefore take the next top from below() of the returned label, not from top + height.
QLabel* SetupPage::addText(const QString& text, int top, int height, const QFont& font,
                           const QColor& color, Align align) {
    QLabel* label = parts::label(this, text, font, color);
    label->setWordWrap(true);
    label->setAlignment((align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    parts::placeAt(label, contentLeft(), top, contentWidth(), height);
    fitHeight(label);
    return label;
}

QLineEdit* SetupPage::addBox(const QString& caption, const QString& name, int top) {
    // The caption sits directly above its box with no gap. setBuddy below ties the caption to the
    // box.
    QLabel* label = addText(caption, top, 255, verdana(8.25, true, true));
    QLineEdit* box = greenBox(this, name);
    parts::placeAt(box, contentLeft(), below(label, 0), boxWidth(), kBoxHeight);
    EmptyPlaceholder::start(box);
    label->setBuddy(box);
    return box;
}

void SetupPage::addButtons(bool withCancel, const QString& nextCaption) {
    // Made left to right, so Tab visits them in the order they stand.
    const int top = buttonsTop();
    // The row is right-aligned: its start is found by subtracting each button's width and each
    // 60-twip gap from the right margin. For example, page 2 is 7365 wide and has Cancel, so the
    // row starts at 7365 − 120 − 1215 − 60 − 1335 − 60 − 1215 = 3360.
    int left = m_inner.width() - kMargin - 1215 - 60 - 1335 - (withCancel ? 60 + 1215 : 0);
    // The Back button is kept so that a page can reach it through backButton(); page 1 uses this
    // to disable it.
    m_back = new StyledButton(QStringLiteral("Back"), this);
    parts::placeAt(m_back, left, top, 1215, kButtonHeight);
    connect(m_back, &QPushButton::clicked, this, &SetupPage::back);
    left += 1215 + 60;
    auto* next = new StyledButton(nextCaption, this);
    parts::placeAt(next, left, top, 1335, kButtonHeight);
    connect(next, &QPushButton::clicked, this, &SetupPage::next);
    if (withCancel) {
        left += 1335 + 60;
        auto* cancel = new StyledButton(QStringLiteral("Cancel"), this);
        parts::placeAt(cancel, left, top, 1215, kButtonHeight);
        // Cancel only closes the window. closeEvent then emits closed, just as it does for the
        // close box.
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    }
}

void SetupPage::next() {
    Q_EMIT nextRequested();
}

// The page is centred only the first time it is shown, so showing it again keeps the place the
// user moved it to.
void SetupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    CentreOnScreen(this);
}

void SetupPage::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // closed follows only a close that was accepted. An override that ignores the event keeps the
    // page and emits nothing.
    if (event->isAccepted())
        Q_EMIT closed();
}

// --- Page 1 ---

SetupPage1::SetupPage1(QWidget* parent) : SetupPage(1, QSize(7320, 4695), parent) {
    QLabel* heading =
        addText(QStringLiteral("Thankyou for installing our software."), 240, 375, headingFont());
    QLabel* instruction =
        addText(QStringLiteral("This wizird will help you to personalize the software to your "
                               "needs and get started. Select your setup option and Click on "
                               "'Next' to continue."),
                below(heading, 105), 855, verdana(8.25));

    // The options are placed in table order. The first one made is checked, and the second is kept
    // as m_restore for next() to read.
    struct Option {
        const char* name;
        const char* text;
        QColor color;
    };
    const Option options[] = {
        {"optNew", "New installation: set up the school from the beginning.", colors::kTextNavy},
        {"optRestore", "Restore an earlier installation from a backup file.", colors::kTextGreen},
    };
    QRadioButton* first = nullptr;
    int top = below(instruction, 165);
    for (const Option& option : options) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QString::fromLatin1(option.name));
        QLabel* label =
            parts::label(this, QString::fromLatin1(option.text), verdana(8.25), option.color);
        label->setFrameShape(QFrame::Box);
        label->setMargin(2);
        parts::placeAt(label, contentLeft() + 360, top, contentWidth() - 360, 495);
        fitHeight(label);
        // The 255-twip radio button is centred against the label's grown height. For example, a
        // label with top 2000 that ends at 2495 puts the button at 2000 + (495 − 255) / 2 = 2120.
        parts::placeAt(button, contentLeft(), top + (below(label, 0) - top - 255) / 2, 255, 255);
        top = below(label, 225);
        if (!first)
            first = button;
        else
            m_restore = button;
    }
    // The first option, a new installation, is the default choice.
    first->setChecked(true);

    // Page 1 has no Cancel button; only the close box abandons it.
    addButtons(false);
    // Page 1 has nothing before it, so Back stays disabled.
    backButton()->setEnabled(false);
}

void SetupPage1::next() {
    // The restore choice skips nextRequested, so the wizard shows the restore window instead of
    // page 2.
    if (m_restore->isChecked())
        Q_EMIT restoreRequested();
    else
        Q_EMIT nextRequested();
}

// --- Page 2 ---

SetupPage2::SetupPage2(QWidget* parent) : SetupPage(2, QSize(7365, 4785), parent) {
    QLabel* heading = addText(QStringLiteral("Licence Agreement"), 120, 375, headingFont(),
                              Qt::black, Align::Centre);
    QLabel* instruction = addText(
        QStringLiteral("Read the software usage agreement licence and click on 'Next' if you "
                       "agree to the terms and conditions. If you do not agree with the "
                       "software licence then click on 'Cancel' to terminate the application "
                       "and uninstall the software from 'Add/Remove' Control Pannel."),
        below(heading, 0), 1215, verdana(8.25));

    m_agreement = new QTextEdit(this);
    m_agreement->setObjectName(QStringLiteral("txtAgreement"));
    // The agreement is shown as plain text only.
    m_agreement->setAcceptRichText(false);
    m_agreement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_agreement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_agreement->setFont(verdana(8.25));
    QPalette palette = m_agreement->palette();
    palette.setColor(QPalette::Text, colors::kTextDarkGreen);
    m_agreement->setPalette(palette);
    // The box takes what the texts above leave of its design height.
    const int agreementTop = below(instruction, 45);
    // For example, if the instruction ends at 2000 on this 4785-high page, buttonsTop is 4290 and
    // the height becomes min(2415, 4290 − 120 − 2000) = 2170.
    parts::placeAt(m_agreement, contentLeft(), agreementTop, std::min(4575, contentWidth()),
                   std::min(2415, buttonsTop() - 120 - agreementTop));
    addButtons(true);

    m_agreement->setPlainText(StoredAgreementText(DbConnection()));
    // Selecting everything first makes setAlignment centre every paragraph. Moving to the start
    // then drops the selection and scrolls back to the top.
    m_agreement->selectAll();
    m_agreement->setAlignment(Qt::AlignHCenter);
    m_agreement->moveCursor(QTextCursor::Start);
}

// --- Pages 3 and 4 ---

SchoolDetailsPage::SchoolDetailsPage(int number, QSize innerTwips, QWidget* parent)
    : SetupPage(number, innerTwips, parent) {}

int SchoolDetailsPage::addDetails(std::initializer_list<DetailRow> rows, int top) {
    for (const DetailRow& row : rows) {
        QLineEdit* box =
            addBox(QString::fromLatin1(row.caption), QString::fromLatin1(row.name), top);
        // Each box is remembered with its settings column, so next() can write every row's value.
        m_details.append({box, row.column});
        // Rows are 30 twips apart. The returned top lies 30 below the last box.
        top = below(box, 30);
    }
    return top;
}

void SchoolDetailsPage::next() {
    QList<SettingValue> values;
    // Every box is sent, empty ones included, since nothing is filtered out. All the values go to
    // WriteSchoolSettings in a single call.
    for (const Detail& detail : m_details)
        values.append({detail.column, detail.box->text()});
    try {
        WriteSchoolSettings(DbConnection(), values);
    } catch (const DbError& error) {
        // The row is unchanged; the page stays so the user can try again or cancel.
        ShowFailure(QStringLiteral("The school's details were not saved."), error);
        return;
    }
    // nextRequested is emitted only once the write has returned without throwing.
    Q_EMIT nextRequested();
}

SetupPage3::SetupPage3(QWidget* parent) : SchoolDetailsPage(3, QSize(7320, 4815), parent) {
    QLabel* heading = addText(QStringLiteral("Please Provide your Institute name and Address"), 120,
                              375, headingFont(), Qt::black, Align::Centre);
    const int top = addDetails(
        {
            {"School / Institute Title:", "txtTitle", basic_column::SchoolName},
            {"Mailing Address:", "txtAddress", basic_column::SchoolAddress},
            {"Registration Number:", "txtRegNumber", basic_column::RegNumber},
            {"Registration Autority:", "txtRegAuthority", basic_column::RegAuthority},
        },
        below(heading, 120));
    addText(QStringLiteral("Click on 'Next' to continue."), top + 60, 255, verdana(8.25), Qt::black,
            Align::Centre);
    addButtons(true);
}

SetupPage4::SetupPage4(QWidget* parent) : SchoolDetailsPage(4, QSize(7335, 4965), parent) {
    QLabel* heading = addText(QStringLiteral("Please Provide your Institute's Contact information"),
                              120, 375, headingFont());
    const int top = addDetails(
        {
            {"Phone 1:", "txtPhone1", basic_column::Phone1},
            {"Phone 2:", "txtPhone2", basic_column::Phone2},
            {"Phone 3:", "txtPhone3", basic_column::Phone3},
            {"E-Mail:", "txtEMail", basic_column::EMail},
            {"Website:", "txtWebsite", basic_column::Website},
        },
        below(heading, 120));
    addText(QStringLiteral("Click on 'Next' to continue."), top + 60, 255, verdana(8.25));
    addButtons(true);
}

// --- Page 5 ---

SetupPage5::SetupPage5(QWidget* parent) : SetupPage(5, QSize(7305, 5130), parent) {
    QLabel* heading = addText(QStringLiteral("Please Provide your Institute's Insignia"), 120, 375,
                              headingFont(false), Qt::black, Align::Centre);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picLogo"));
    m_picture->setFrameShape(QFrame::Box);
    // The picture is centred in the content area. On this page the content width is 7305 − 2730 −
    // 120 = 4455, so the left edge is 2730 + (4455 − 2055) / 2 = 3930.
    const int pictureLeft = contentLeft() + (contentWidth() - 2055) / 2;
    parts::placeAt(m_picture, pictureLeft, below(heading, 105), 2055, 2415);

    auto* select = new StyledButton(QStringLiteral("Select"), this);
    parts::placeAt(select, contentLeft() + (contentWidth() - 1455) / 2, below(m_picture, 105), 1455,
                   495);
    connect(select, &QPushButton::clicked, this, &SetupPage5::selectPicture);
    addText(QStringLiteral("Click on 'Next' to continue."), below(select, 105), 255, verdana(8.25),
            Qt::black, Align::Centre);
    addButtons(true);

    // The page opens showing the program folder's np file. It is stretched to the frame's inside,
    // ignoring aspect ratio, at the screen's device pixel ratio.
    m_fileName = ProgramFolder::file(QStringLiteral("np"));
    showPicture(
        ScaledPicture(m_fileName, pictureSize(), Qt::IgnoreAspectRatio, devicePixelRatioF()));
}

QSize SetupPage5::pictureSize() const {
    // contentsRect excludes the box border, so the stretched picture fits inside the frame line.
    return m_picture->contentsRect().size();
}

void SetupPage5::showPicture(const QImage& picture) {
    // Decoded and stretched to the frame once; the frame only draws it.
    m_picture->setPixmap(QPixmap::fromImage(picture));
}

void SetupPage5::selectPicture() {
    // The chosen file is scaled the same way as the first picture, so a new choice fills the same
    // area.
    const auto chosen =
        ChooseLogo(QString(), pictureSize(), Qt::IgnoreAspectRatio, devicePixelRatioF());
    if (!chosen)
        return; // cancelled, or no picture: the earlier choice stays
    m_fileName = chosen->file;
    showPicture(chosen->shown);
}

void SetupPage5::next() {
    // An empty name falls back to the np file, so StoreWizardLogo is always given a path.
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
    QLabel* heading = addText(QStringLiteral("Create your Login Account and a Session"), 120, 375,
                              headingFont(), colors::kTextNavy, Align::Centre);
    QLabel* sessionLabel = addText(QStringLiteral("First Session Name:"), below(heading, 120), 255,
                                   verdana(8.25, true, true));
    QLabel* hint =
        parts::label(this, QStringLiteral("Please Enter a Short Name for the New Session e.g 2009"),
                     designFont(QStringLiteral("Times New Roman"), 8.25));
    parts::placeAt(hint, contentLeft() + 240, below(sessionLabel, 0), contentWidth() - 240, 225);
    fitHeight(hint);

    m_session = greenBox(this, QStringLiteral("txtSession"));
    // The hint above may have grown, so the box is placed from the hint's bottom edge.
    parts::placeAt(m_session, contentLeft(), below(hint, 0), boxWidth(), kBoxHeight);
    m_session->setText(QStringLiteral("2009"));
    // The box is limited to digits, in line with the digits-only rule that WizardFinish reports
    // for session names.
    DigitsOnly(m_session);

    m_user = addBox(QStringLiteral("Default Administrator:"), QStringLiteral("txtUser"),
                    below(m_session, 45));

    // Each row holds the address of the member it fills, so the loop sets m_password and m_retype.
    // last tracks the control above, so each caption goes 30 twips below it.
    struct Row {
        const char* caption;
        const char* name;
        QLineEdit** box;
    };
    const Row rows[] = {
        {"Password:", "txtPassword", &m_password},
        {"Re-type Password:", "txtRetype", &m_retype},
    };
    QWidget* last = m_user;
    for (const Row& row : rows) {
        QLabel* label = addText(QString::fromLatin1(row.caption), below(last, 30), 255,
                                verdana(8.25, true, true));
        *row.box = parts::passwordBox(this, QString::fromLatin1(row.name), verdana(8.25, true),
                                      colors::kTextDarkGreen);
        parts::placeAt(*row.box, contentLeft(), below(label, 0), boxWidth(), kBoxHeight);
        label->setBuddy(*row.box);
        last = *row.box;
    }

    QLabel* note =
        addText(QStringLiteral("Remember your 'Username' and 'Password'. You will be prompted "
                               "every time for them when accessing Quillmere."),
                below(last, 60), 435, designFont(QStringLiteral("Times New Roman"), 8.25),
                colors::kTextMaroon);
    addText(QStringLiteral("Click on 'Finish' to complete Setup Wizard."), below(note, 45), 255,
            designFont(QStringLiteral("MS Sans Serif"), 8.25, true), colors::kTextNavy,
            Align::Centre);
    addButtons(true, QStringLiteral("Finish"));
}

void SetupPage6::next() {
    const WizardFinishInput input{m_session->text(), m_user->text(), m_password->text(),
                                  m_retype->text()};
    // WizardFinish shows its own messages. The page only moves focus to the empty box the result
    // names, and the page stays open for every result except Done.
    switch (WizardFinish(DbConnection()).run(input)) {
    case WizardFinish::Result::Done:
        Q_EMIT finished();
        break;
    case WizardFinish::Result::NoSessionName:
        FocusWholeText(m_session);
        break;
    case WizardFinish::Result::NoUserName:
        FocusWholeText(m_user);
        break;
    case WizardFinish::Result::NoPassword:
        FocusWholeText(m_password);
        break;
    case WizardFinish::Result::NoRetype:
        FocusWholeText(m_retype);
        break;
    // A mismatch or a failed write leaves focus where it was.
    case WizardFinish::Result::PasswordsDiffer:
    case WizardFinish::Result::Failed:
        break;
    }
}

} // namespace qm
