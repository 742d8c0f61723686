#include "cashbook/MiscIncomeWindow.h"

#include "cashbook/AccountChooser.h"
#include "cashbook/DayPicker.h"
#include "cashbook/Posting.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DigitsOnly.h"
#include "ui/FormParts.h"
#include "ui/MultiLineBox.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>

namespace qm {

namespace {

QGroupBox* group(QWidget* parent, const QString& title, const QColor& color, const QString& name) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    parts::fillBackground(box, color);
    return box;
}

QComboBox* listBox(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// A caption left of its control, both in twips.
void captioned(QWidget* parent, QWidget* control, const QString& text, int top, int height) {
    QLabel* label = parts::label(parent, text, parent->font());
    parts::placeAt(label, 120, top + 60, 1320, 255);
    parts::placeAt(control, 1440, top, 2880, height);
    label->setBuddy(control);
}

} // namespace

MiscIncomeWindow::MiscIncomeWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMiscIncome"));
    setWindowTitle(QStringLiteral("Misc Income"));
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    setFont(font);
    parts::fillBackground(this, colors::kWhite);
    resize(twipsToPixels(QSize(10080, 5280)));

    m_frame = group(this, QStringLiteral("Misc Income"), colors::kWhite, QStringLiteral("Frame1"));
    parts::placeAt(m_frame, 120, 120, 9600, 4800);

    QGroupBox* details = group(m_frame, QStringLiteral("Transaction Details:"),
                               colors::kFrameLightGreen, QStringLiteral("Frame4"));
    parts::placeAt(details, 120, 360, 4560, 3600);
    m_date = new DayPicker(QStringLiteral("DTPicker1"), details);
    captioned(details, m_date, QStringLiteral("Date:"), 360, 330);
    m_description = new QPlainTextEdit(details);
    m_description->setObjectName(QStringLiteral("Text1"));
    captioned(details, m_description, QStringLiteral("Discription:"), 840, 1800);
    m_amount = parts::textBox(details, QStringLiteral("Text2"),
                              designFont(QStringLiteral("Verdana"), 12, true), colors::kTextGreen);
    captioned(details, m_amount, QStringLiteral("Amount:"), 2760, 420);
    m_amount->setText(QStringLiteral("0"));

    QGroupBox* account = group(m_frame, QStringLiteral("Account Details:"), colors::kFrameLightBlue,
                               QStringLiteral("Frame3"));
    parts::placeAt(account, 4800, 360, 4680, 3600);
    QComboBox* types = listBox(account, QStringLiteral("Combo1"));
    captioned(account, types, QStringLiteral("Account Type:"), 360, 330);
    QComboBox* names = listBox(account, QStringLiteral("Combo3"));
    captioned(account, names, QStringLiteral("Account Name:"), 840, 330);
    QComboBox* numbers = listBox(account, QStringLiteral("Combo2"));
    captioned(account, numbers, QStringLiteral("Account Number:"), 1320, 330);
    m_chooser = new AccountChooser(types, names, numbers, this);

    auto* add = new StyledButton(QStringLiteral("Add"), m_frame);
    parts::placeAt(add, 6840, 4140, 1215, 495);
    auto* close = new StyledButton(QStringLiteral("Close"), m_frame);
    parts::placeAt(close, 8160, 4140, 1215, 495);
    connect(add, &QPushButton::clicked, this, &MiscIncomeWindow::AddIncome);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    DigitsOnly(m_amount);
    fill();
}

void MiscIncomeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred once, when the window first shows maximised.
    if (!m_centred) {
        m_centred = true;
        CenterFrame(this, m_frame, true);
    }
}

void MiscIncomeWindow::fill() {
    m_chooser->fill();
    m_date->showToday();
}

void MiscIncomeWindow::AddIncome() {
    const std::optional<qint64> account = m_chooser->account();
    const QString refusal =
        PostingRefusal(m_description->toPlainText(), m_amount->text(), account.has_value());
    if (!refusal.isEmpty()) {
        Messages::show(refusal);
        return;
    }
    const BookEntry income{m_date->date(), boxText(m_description), *account,
                           *AmountFromBox(m_amount->text()), MoneyWay::Deposit};
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The income was not saved."),
                        [&](Connection& db) { PostIncome(db, income); }))
        return;
    Messages::show(MessageRequest{QStringLiteral("Transaction Saved"),
                                  QString::fromLatin1(Messages::kAppTitle),
                                  MessageIcon::Information});
    fill();
    m_description->clear();
    m_amount->setText(QStringLiteral("0"));
}

} // namespace qm
