/*
 * Builds all five certificate windows from one class, taking the title, frame caption, report
 * template and student list for each CertificateKind from DesignOf. The constructor lays out a
 * student picker beside the shown student and photo, then the choices for the kind: type and event
 * lists that feed a read-only text for academic and sports, a free text for general, and a conduct
 * list for birth and character. LookUp loads the picked student into m_loaded, BuildText rebuilds
 * the text when a list entry is chosen, and Print checks the text with CertificateTextReady before
 * handing student and text to PrintCertificate. reloadData refills the lists and looks the same
 * student up again.
 */
#include "students/CertificateWindow.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "reports/MainReportControls.h"
#include "schema/Identifiers.h"
#include "students/StudentParts.h"
#include "students/StudentPrints.h"
#include "students/StudentRecordWindow.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/HeldPicture.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace qm {

// Indexes the table by the enum's value, so the rows must stay in the order Academic, General,
// Sports, Birth, Character; only the character row lists every admitted student.
const CertificateDesign& DesignOf(CertificateKind kind) {
    static const CertificateDesign designs[] = {
        {"Stud_Cert", "Student Certificate for Education",
         "Issue Student Certificate For Education", "cert.rpt", false},
        {"stud_cert_gen", "Issue Student General Certificate", "Issue Student General Certificate",
         "gen_cert.rpt", false},
        {"Stud_cert_sports", "Issue Student Certificate For Sports",
         "Issue Student Certificate For Sports", "sport_cert.rpt", false},
        {"stud_cert_birth", "Issue Student Birth Certificate", "Issue Student Birth Certificate",
         "birth_cert.rpt", false},
        {"Stud_cert_chr", "Issue Student Character Certificate",
         "Issue Student Character Certificate", "chr_cert.rpt", true},
    };
    return designs[static_cast<int>(kind)];
}

// The academic minimum makes a listed position with an empty exam fail: "For Securing 1st
// Position" is 25 characters, and " in " brings it to 29, under 30, while any exam of one
// character or more reaches 30. The conduct minimum of 2 passes each listed conduct and fails only
// the empty text given when nothing is chosen.
bool CertificateTextReady(CertificateKind kind, const QString& type, const QString& event,
                          const QString& text) {
    switch (kind) {
    case CertificateKind::Academic:
        return text.size() >= 30;
    case CertificateKind::General:
        return text.size() >= 4;
    case CertificateKind::Sports:
        return !type.trimmed().isEmpty() && !event.trimmed().isEmpty() && !text.isEmpty();
    case CertificateKind::Birth:
    case CertificateKind::Character:
        return text.size() >= 2;
    }
    // Reached only for a value outside the five kinds.
    return false;
}

namespace {

// The placing types shared by the academic and sports type lists; the sports window appends two
// more.
const QStringList& positions() {
    static const QStringList items = {QStringLiteral("For Securing 1st Position"),
                                      QStringLiteral("For Securing 2nd Position"),
                                      QStringLiteral("For Securing 3rd Position")};
    return items;
}

// The sports window's event list; the academic window fills its event list from the exam table
// instead.
const QStringList& sportEvents() {
    static const QStringList events = {"High Jump",
                                       "Long Jump",
                                       "Gymnastic",
                                       "Running",
                                       "Quiz Competition",
                                       "Speech Competition",
                                       "Qirat Competition",
                                       "Naat Khawani Competition",
                                       "Cross Country Race",
                                       "100 Meter Race",
                                       "1000 Meter Race",
                                       "Sack Race",
                                       "Flour Blowing Race",
                                       "Apple Eating Race",
                                       "Baloon Bursting Race",
                                       "Treasure Hunting",
                                       "Badminton",
                                       "Lawn Tennis",
                                       "Table Tennis",
                                       "One Day Cricket",
                                       "Test Cricket",
                                       "Hockey",
                                       "Squash",
                                       "Base Ball",
                                       "Football",
                                       "Vollyball",
                                       "Basket Ball",
                                       "Riding",
                                       "Science Competition"};
    return events;
}

// The decorative band above a certificate window's frame: a navy ribbon with
// gold stars between two laurel sprigs, drawn here.
class Ornament final : public QWidget {
public:
    explicit Ornament(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Image2"));
        setFixedHeight(56);
        setMinimumWidth(200);
    }

protected:
    // Draws a navy rounded band over the middle 60% of the width, 14 to 42 pixels down, with five
    // gold stars centred at 10%, 30%, 50%, 70% and 90% of the band's width.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor gold(212, 175, 55);
        const QRectF band(width() * 0.2, 14, width() * 0.6, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors::kTextNavy);
        painter.drawRoundedRect(band, 6, 6);
        painter.setBrush(gold);
        const int stars = 5;
        for (int i = 0; i < stars; ++i) {
            const QPointF centre(band.left() + band.width() * (i + 0.5) / stars, band.center().y());
            QPolygonF star;
            // Ten points alternate between the outer radius 10 and the inner radius 4, starting
            // straight up at pi/2 and stepping 36 degrees; the sine is negated because screen y
            // grows downward.
            for (int point = 0; point < 10; ++point) {
                const double radius = point % 2 == 0 ? 10.0 : 4.0;
                const double angle = std::numbers::pi / 2 + point * std::numbers::pi / 5;
                star << centre + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
            }
            painter.drawPolygon(star);
        }
        // A sprig of leaves each side, mirrored.
        painter.setPen(QPen(QColor(0, 128, 0), 2));
        // side is -1 for the left sprig and 1 for the right, so each stem starts 8 pixels outside
        // the band and runs 60 pixels away from it, with leaf pairs 10, 24, 38 and 52 pixels
        // along, 6 above and 6 below the stem.
        for (const int side : {-1, 1}) {
            const double x0 = side < 0 ? band.left() - 8 : band.right() + 8;
            painter.drawLine(QPointF(x0, band.center().y()),
                             QPointF(x0 + side * 60, band.center().y()));
            painter.setBrush(QColor(0, 128, 0));
            for (int leaf = 0; leaf < 4; ++leaf) {
                const double x = x0 + side * (10 + leaf * 14);
                painter.drawEllipse(QPointF(x, band.center().y() - 6), 5, 3);
                painter.drawEllipse(QPointF(x, band.center().y() + 6), 5, 3);
            }
        }
    }
};

// Makes a list with nothing chosen: with typing on, typed text is not added as an item and no
// completer is offered, and the index of -1 leaves the list blank until the user picks.
QComboBox* choiceList(QWidget* parent, const char* name, bool typing, const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFont(designFont(QStringLiteral("Verdana"), 9.75, true));
    list->setEditable(typing);
    if (typing) {
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setCompleter(nullptr);
    }
    list->addItems(items);
    list->setCurrentIndex(-1);
    return list;
}

} // namespace

CertificateWindow::CertificateWindow(CertificateKind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind) {
    const CertificateDesign& design = DesignOf(kind);
    setObjectName(QString::fromLatin1(design.name));
    setWindowTitle(QString::fromLatin1(design.caption));
    parts::fillBackground(this, Qt::white);
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));

    QGroupBox* main = parts::colouredGroup(this, QString::fromLatin1(design.frameCaption),
                                           Qt::white, QStringLiteral("Frame1"));
    auto* mainColumn = new QVBoxLayout(main);
    // The light-green panel holds the student panel and, below it, the choices.
    QFrame* panel = parts::colouredFrame(main, colors::kFrameLightGreen, QStringLiteral("Frame5"));
    auto* panelColumn = new QVBoxLayout(panel);
    mainColumn->addWidget(panel);
    QGroupBox* student =
        parts::colouredGroup(panel, QString(), colors::kFrameLightBlue, QStringLiteral("Frame2"));
    auto* studentRow = new QHBoxLayout(student);
    QGroupBox* select = parts::colouredGroup(student, QStringLiteral("Select Student"),
                                             colors::kFrameLightRed, QStringLiteral("Frame3"));
    auto* selectColumn = new QVBoxLayout(select);
    m_pickerCaption = new QLabel(QStringLiteral("VNO:"), select);
    m_picker = new StudentPicker(PickerLoads{true, true, false, false}, select);
    m_picker->setObjectName(QStringLiteral("Combo3"));
    m_picker->setFont(designFont(QStringLiteral("Verdana"), 12, true));
    m_pickerCaption->setBuddy(m_picker);
    auto* selectButton = new StyledButton(QStringLiteral("Select"), select);
    selectColumn->addWidget(m_pickerCaption);
    selectColumn->addWidget(m_picker);
    selectColumn->addWidget(selectButton);
    studentRow->addWidget(select);

    auto* shown = new QGridLayout;
    int row = 0;
    m_shown = studentparts::addShownStudent(student, shown, row, QStringLiteral("Vendle No:"));
    studentRow->addLayout(shown, 1);
    m_photo = studentparts::photoBox(student);
    studentRow->addWidget(m_photo);
    panelColumn->addWidget(student);

    QGroupBox* choices =
        parts::colouredGroup(panel, QString(), colors::kFrameLightGreen, QStringLiteral("Frame4"));
    auto* choiceGrid = new QGridLayout(choices);
    // Only academic and sports create both m_type and m_event; general creates only m_text and the
    // conduct kinds only m_type, which BuildText, certificateText and Print depend on when they
    // test which pointers are set.
    switch (kind) {
    case CertificateKind::Academic:
    case CertificateKind::Sports: {
        const bool sports = kind == CertificateKind::Sports;
        QStringList types = positions();
        if (sports)
            types << QStringLiteral("Man of the Match") << QStringLiteral("Participant");
        m_type = choiceList(choices, "Combo1", true, types);
        m_event = choiceList(choices, "Combo2", true, sports ? sportEvents() : QStringList{});
        m_text = parts::textBox(choices, QStringLiteral("Text2"), font());
        // Read-only here because BuildText writes the text from the two lists.
        m_text->setReadOnly(true);
        auto* typeCaption = new QLabel(QStringLiteral("Certificate Type:"), choices);
        typeCaption->setBuddy(m_type);
        auto* eventCaption =
            new QLabel(sports ? QStringLiteral("Sport:") : QStringLiteral("Exam:"), choices);
        eventCaption->setBuddy(m_event);
        choiceGrid->addWidget(new QLabel(QStringLiteral("Step 1"), choices), 0, 0);
        choiceGrid->addWidget(typeCaption, 0, 1);
        choiceGrid->addWidget(m_type, 0, 2);
        choiceGrid->addWidget(new QLabel(QStringLiteral("Step 2"), choices), 1, 0);
        choiceGrid->addWidget(eventCaption, 1, 1);
        choiceGrid->addWidget(m_event, 1, 2);
        choiceGrid->addWidget(m_text, 2, 0, 1, 3);
        // activated fires when the user chooses an entry, not on typing, so typed text alone does
        // not rebuild the certificate text.
        connect(m_type, &QComboBox::activated, this, &CertificateWindow::BuildText);
        connect(m_event, &QComboBox::activated, this, &CertificateWindow::BuildText);
        break;
    }
    case CertificateKind::General: {
        m_text = parts::textBox(choices, QStringLiteral("Text2"), font());
        auto* caption = new QLabel(QStringLiteral("Certificate For:"), choices);
        caption->setBuddy(m_text);
        choiceGrid->addWidget(caption, 0, 0);
        choiceGrid->addWidget(m_text, 0, 1);
        break;
    }
    case CertificateKind::Birth:
    case CertificateKind::Character: {
        m_type = choiceList(choices, "Combo1", false,
                            {QStringLiteral("Excellent"), QStringLiteral("Good"),
                             QStringLiteral("Bad"), QStringLiteral("Worst")});
        auto* caption = new QLabel(QStringLiteral("Select Conduct:"), choices);
        caption->setBuddy(m_type);
        choiceGrid->addWidget(caption, 0, 0);
        choiceGrid->addWidget(m_type, 0, 1);
        break;
    }
    }
    // The lists and the text take the width; the captions keep to theirs.
    choiceGrid->setColumnStretch(choiceGrid->columnCount() - 1, 1);
    panelColumn->addWidget(choices);
    // findChildren searches recursively, so this also colours the captions made by
    // addShownStudent.
    for (QLabel* label : main->findChildren<QLabel*>())
        parts::setPaletteColor(label, QPalette::WindowText, colors::kTextNavy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* print = new StyledButton(QStringLiteral("Print"), main);
    auto* close = new StyledButton(QStringLiteral("Close"), main);
    buttons->addWidget(print);
    buttons->addWidget(close);
    mainColumn->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    // The stretch takes the spare height above, so the ornament and the frame sit at the bottom of
    // the window.
    layout->addStretch();
    // The character certificate window has no ornament.
    if (kind != CertificateKind::Character)
        layout->addWidget(new Ornament(this));
    layout->addWidget(main);

    connect(m_picker, &StudentPicker::loadRequested, this, [this] { LookUp(); });
    connect(selectButton, &QPushButton::clicked, this, &CertificateWindow::LookUp);
    connect(print, &QPushButton::clicked, this, &CertificateWindow::Print);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    // Fills the picker and, for academic, the exam list; no student is loaded yet, so nothing is
    // looked up.
    reloadData();
}

// Keeps the loaded student's number across the refill, then clears the window and looks that
// number up again; if it no longer resolves, LookUp leaves the window cleared.
void CertificateWindow::reloadData() {
    m_picker->fill(DesignOf(m_kind).everyStudent ? StudentList::EveryAdmitted
                                                 : StudentList::Session);
    if (m_kind == CertificateKind::Academic) {
        // The typed exam is saved before clear() and put back as edit text with no item chosen, so
        // a refill neither loses it nor picks an entry.
        const QString typed = m_event->currentText();
        m_event->clear();
        // The session entry goes in first, so it stays in the list even when the exam query fails
        // and only the error is logged.
        m_event->addItem(QStringLiteral("Academic Session ") + studentparts::session());
        try {
            Statement rows =
                DbConnection().prepare(QStringLiteral("SELECT name FROM exam WHERE sess = ?"));
            rows.bind(1, studentparts::session());
            while (rows.step())
                m_event->addItem(ShownValue(rows.value(0)));
        } catch (const DbError& error) {
            LogFailure(QStringLiteral("The examinations could not be listed."), error);
        }
        m_event->setCurrentIndex(-1);
        m_event->setEditText(typed);
    }
    const QString word = Shared().RollNoLabel; // as loaded with the settings
    m_pickerCaption->setText(word);
    m_shown.numberCaption->setText(word);
    const std::optional<qint64> shown = m_loaded;
    clearStudent();
    if (shown) {
        m_picker->setEditText(QString::number(*shown)); // looks the student up again
        LookUp();
    }
}

void CertificateWindow::clearStudent() {
    m_loaded.reset();
    m_shown.clear();
    m_photo->clearPicture();
}

// An unreadable or unknown entry clears the loaded student, so Print then refuses.
void CertificateWindow::LookUp() {
    const std::optional<studentparts::PickedStudent> picked =
        studentparts::pickedStudent(m_picker->currentText());
    if (!picked) {
        clearStudent();
        return;
    }
    m_loaded = picked->vno;
    m_shown.show(*picked);
    // A picture that the box cannot take leaves it blank rather than showing the previous
    // student's photo.
    if (!m_photo->take(picked->row.value(QStringLiteral("picture")).toByteArray()))
        m_photo->clearPicture();
}

void CertificateWindow::BuildText() {
    // Both lists exist only for academic and sports; the text is "<type> in <event>", e.g.
    // "Participant in Hockey", and the two choices are kept so Print judges what the text was
    // built from.
    if (m_type && m_event) {
        m_builtType = m_type->currentText();
        m_builtEvent = m_event->currentText();
        m_text->setText(m_builtType + QStringLiteral(" in ") + m_builtEvent);
    }
}

// The conduct kinds have no text box; their text is the chosen conduct, or empty when none is
// chosen.
QString CertificateWindow::certificateText() const {
    switch (m_kind) {
    case CertificateKind::Birth:
    case CertificateKind::Character:
        return m_type->currentIndex() >= 0 ? m_type->currentText() : QString();
    default:
        return m_text->text();
    }
}

// Returns without any message when the text fails CertificateTextReady or there is no main frame.
void CertificateWindow::Print() {
    if (!m_loaded) {
        RefuseBox(m_picker, NoStudentLoadedMessage());
        return;
    }
    const QString text = certificateText();
    // The text is judged by the choices it was built from, not by what the
    // lists hold now: an event typed after the last click is not in the text.
    const QString type = m_event ? m_builtType : m_type ? m_type->currentText() : QString();
    if (!CertificateTextReady(m_kind, type, m_builtEvent, text))
        return;
    if (MainFrame* frame = MainFrame::current())
        PrintCertificate(frame->reports().StudCer,
                         QString::fromLatin1(DesignOf(m_kind).templateFile), *m_loaded, text);
}

} // namespace qm
