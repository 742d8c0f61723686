/*
 * Builds the certificate window for either serving teachers or teachers who have left. The
 * constructor lays out a frame holding a typing list and two buttons, fills the list with the
 * teachers of the chosen status, and wires up Print and Cancel. Print turns the list's text into a
 * record selection through selection(). It hands that selection, with the report file for the
 * status, to the main frame's certificate report control, and then closes the window.
 */
#include "staff/CertificateWindows.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "db/Database.h"
#include "reports/MainReportControls.h"
#include "staff/StaffParts.h"
#include "staff/StaffPrints.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QGroupBox>

namespace qm {

TeacherCertificateWindow::TeacherCertificateWindow(bool serving, QWidget* parent)
    : QWidget(parent), m_serving(serving) {
    setObjectName(serving ? QStringLiteral("teach_cert_exist") : QStringLiteral("Teach_cert"));
    setWindowTitle(serving ? QStringLiteral("Issue Service Certificate for Teacher")
                           : QStringLiteral("Issue Teacher Experience Certificate"));
    setFont(staffparts::windowFont());
    parts::fillBackground(this, colors::kWhite);
    // The serving window is 30 twips narrower, and the frame and list widths are worked out from
    // this width; for example, 5625 gives a frame 5385 wide and a list 3225 wide.
    const int width = serving ? 5625 : 5655;
    QGroupBox* frame = staffparts::frame(this, QString(), colors::kFrameLightBlue,
                                         QStringLiteral("Frame1"), 120, 60, width - 240, 2670);
    m_teachers = staffparts::typingList(frame, QStringLiteral("Combo1"));
    staffparts::placeRow(frame, m_teachers, QStringLiteral("Select Teacher:"), 240, 600, 1680,
                         width - 2400, 330);
    auto* print = staffparts::button(frame, QStringLiteral("Print"), 1200, 1500, 1335, 615);
    auto* cancel = staffparts::button(frame, QStringLiteral("Cancel"), 2760, 1500, 1335, 615);
    resize(twipsToPixels(QSize(width, 2850)));

    // A failed query is logged and leaves m_listed empty, so the window still opens and a typed
    // name can still be printed, though without an id.
    try {
        m_listed = TeachersByStatus(DbConnection(), serving);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The teachers could not be listed."), error);
    }
    for (const NamedRow& teacher : m_listed)
        m_teachers->addItem(teacher.name);
    // No entry starts out picked and the edit text is cleared, so Print does nothing until a
    // teacher is chosen or typed.
    m_teachers->setCurrentIndex(-1);
    m_teachers->setEditText(QString());

    connect(print, &QPushButton::clicked, this, &TeacherCertificateWindow::PrintCertificate);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

QString TeacherCertificateWindow::selection() const {
    const QString name = m_teachers->currentText();
    const int index = m_teachers->currentIndex();
    // The entry picked, or else the first entry bearing the text.
    int entry = (index >= 0 && m_teachers->itemText(index) == name) ? index : -1;
    if (entry < 0)
        entry = m_teachers->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The list entries line up one to one with m_listed, because the constructor added them in
    // that order. A name that matches no entry is selected by name and status instead.
    if (entry >= 0 && entry < m_listed.size())
        return CertificateSelection(m_listed.at(entry).id, name, m_serving);
    return CertificateSelection(std::nullopt, name, m_serving);
}

void TeacherCertificateWindow::PrintCertificate() {
    // An empty text prints nothing and leaves the window open.
    if (m_teachers->currentText().isEmpty())
        return;
    // Without a current main frame nothing is printed, but the window still closes.
    if (MainFrame* main = MainFrame::current())
        PrintTeacherCertificate(main->reports().Teach_cer,
                                m_serving ? QStringLiteral("teach_exp_ex.rpt")
                                          : QStringLiteral("teach_exp.rpt"),
                                selection());
    closeWindow(this);
}

} // namespace qm
