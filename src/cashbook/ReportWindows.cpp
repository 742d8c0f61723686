/*
 * Builds the report windows: two date-range reports, a report by account type, a report by account
 * and a ledger report. Each window gathers its criteria from shared builders: date pickers, an
 * all-or-range criteria frame and typing lists. It hands the resulting ReportOrder to print, which
 * sends it to the main frame's report control. The account-based windows use ReportAccountChooser,
 * which lists types, names and numbers, narrows them on a choice and refills when accounts are
 * added. Database failures while listing are only logged; failures while looking up or working out
 * a report are shown to the user.
 */
#include "cashbook/ReportWindows.h"

#include "cashbook/ChartOfAccounts.h"
#include "cashbook/PostingParts.h"
#include "cashbook/TransactionReports.h"
#include "core/Clock.h"
#include "core/Failures.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "reports/MainReportControls.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DataReplaced.h"
#include "ui/DayPicker.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <stdexcept>

namespace qm {

namespace {

void setUp(QWidget* form, const QString& name, const QString& caption, const QColor& back,
           QSize twips) {
    // Every report window is set up the same way, differing only in object name, caption,
    // background and size in twips.
    form->setObjectName(name);
    form->setWindowTitle(caption);
    form->setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    parts::fillBackground(form, back);
    form->resize(twipsToPixels(twips));
}

// From today minus 30 days to today, shown as "dd-MMM-yyyy".
std::pair<DayPicker*, DayPicker*> datePickers(QWidget* frame, int top) {
    auto* from = new DayPicker(QStringLiteral("DTPicker1"), frame);
    auto* to = new DayPicker(QStringLiteral("DTPicker2"), frame);
    for (DayPicker* picker : {from, to})
        picker->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    // Only the start date is set here; the end date is left as the DayPicker gives it.
    from->setDate(Clock::today().addDays(-30));
    posting::captioned(frame, from, QStringLiteral("From:"), top, 330);
    // The To row sits 480 twips below the From row.
    posting::captioned(frame, to, QStringLiteral("To:"), top + 480, 330);
    return {from, to};
}

ReportCriteria criteria(QWidget* form, int left) {
    QGroupBox* frame = parts::colouredGroup(form, QStringLiteral("Critaria"),
                                            colors::kFrameLightRed, QStringLiteral("Frame2"));
    parts::placeAt(frame, left, 120, 4560, 2160);
    ReportCriteria c;
    c.all = new QRadioButton(QStringLiteral("All Records"), frame);
    c.all->setObjectName(QStringLiteral("Option1"));
    parts::placeAt(c.all, 120, 360, 2160, 255);
    auto* range = new QRadioButton(QStringLiteral("Date Range"), frame);
    range->setObjectName(QStringLiteral("Option2"));
    parts::placeAt(range, 2280, 360, 2160, 255);
    // All Records starts checked, so range() returns nothing until Date Range is chosen.
    c.all->setChecked(true);
    std::tie(c.from, c.to) = datePickers(frame, 840);
    return c;
}

QComboBox* editableBox(QWidget* frame, const char* name, const QString& caption, int top) {
    // The text in these lists is what gets looked up when a report is generated, whether it was
    // typed or chosen.
    QComboBox* box = parts::typingList(frame, QString::fromLatin1(name));
    posting::captioned(frame, box, caption, top, 330);
    return box;
}

QPushButton* generateButton(QWidget* frame, int left, int top) {
    auto* button = new StyledButton(QStringLiteral("&Generate Report"), frame);
    button->setObjectName(QStringLiteral("Generate Report"));
    parts::placeAt(button, left, top, 2160, 495);
    return button;
}

void print(const ReportOrder& order) {
    // With no current main frame, the order is dropped without any message.
    if (MainFrame* main = MainFrame::current())
        PrintOnCr1(main->reports().cr1, order);
}

// The types afresh; the text shown stays.
void fillTypes(QComboBox* types) {
    // The current text is saved first because clear() would empty it.
    const QString shown = types->currentText();
    types->clear();
    try {
        // If the lookup throws, the list stays empty after the clear, but the saved text is still
        // put back.
        types->addItems(AccountTypeNames(DbConnection()));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The account types could not be listed."), error);
    }
    // No item is selected, so the restored text is shown as it is rather than being replaced by
    // the first type.
    types->setCurrentIndex(-1);
    types->setEditText(shown);
}

// Names and numbers in one pass, so their entries correspond.
void listAccounts(QComboBox* names, QComboBox* numbers, const QList<AccountEntry>& accounts) {
    // names is null when only the numbers are narrowed, as chooseName does.
    if (names) {
        names->clear();
        names->setEditText(QString());
    }
    numbers->clear();
    numbers->setEditText(QString());
    for (const AccountEntry& account : accounts) {
        if (names)
            names->addItem(account.name);
        // Item i of names and item i of numbers describe the same account, since both come from
        // the same pass.
        numbers->addItem(QString::number(account.number));
    }
    if (names)
        names->setCurrentIndex(-1);
    // Neither list selects an entry after filling, so the user must choose or type one.
    numbers->setCurrentIndex(-1);
}

} // namespace

std::optional<std::pair<QDate, QDate>> ReportCriteria::range() const {
    // With Date Range chosen and the pickers at 1 March and 31 March, the pair (1 March, 31 March)
    // is returned; the order of the two dates is not checked here.
    if (all->isChecked())
        return std::nullopt;
    return std::make_pair(from->date(), to->date());
}

DateRangeReportWindow::DateRangeReportWindow(bool detail, QWidget* parent)
    : QWidget(parent), m_detail(detail) {
    // Both variants share size and layout; they differ only in name, caption, background and what
    // Generate does.
    if (detail)
        setUp(this, QStringLiteral("frmDet_Trns_rep"), QStringLiteral("Detail Transactions Report"),
              colors::kWhite, QSize(4440, 2760));
    else
        setUp(this, QStringLiteral("sel_dat_range"), QStringLiteral("Transactions Report"),
              colors::kFrameLightGreen, QSize(4440, 2760));
    QGroupBox* frame = parts::colouredGroup(this, QStringLiteral("Select Date Range"),
                                            colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frame, 120, 120, 4200, 2400);
    std::tie(m_from, m_to) = datePickers(frame, 360);
    QPushButton* generate = generateButton(frame, 1920, 1560);
    connect(generate, &QPushButton::clicked, this, &DateRangeReportWindow::GenerateReport);
}

void DateRangeReportWindow::GenerateReport() {
    // The detail report closes its window after printing, while the summary report leaves it open
    // for another range.
    if (m_detail) {
        print(DetailReport(m_from->date(), m_to->date()));
        closeWindow(this);
        return;
    }
    print(DateRangeReport(m_from->date(), m_to->date()));
}

AccountTypeReportWindow::AccountTypeReportWindow(QWidget* parent) : QWidget(parent) {
    setUp(this, QStringLiteral("sel_acct"), QStringLiteral("Transactions Report by Account Type"),
          colors::kFrameLightGreen, QSize(9600, 2520));
    QGroupBox* frame = parts::colouredGroup(this, QStringLiteral("Select Account Type"),
                                            colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frame, 120, 120, 4560, 2160);
    m_types = editableBox(frame, "Combo3", QStringLiteral("Account Type:"), 360);
    QPushButton* generate = generateButton(frame, 2280, 1440);
    m_criteria = criteria(this, 4800);
    fillTypes(m_types);
    RefillOnRowsAdded(this, ListedRows::Accounts, [this] { fillTypes(m_types); });
    connect(generate, &QPushButton::clicked, this, &AccountTypeReportWindow::GenerateReport);
}

void AccountTypeReportWindow::GenerateReport() {
    ReportType chosen;
    try {
        // The type is looked up from whatever text the box shows.
        chosen = ReportTypeOf(DbConnection(), m_types->currentText());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The account type could not be looked up."), error);
        return;
    }
    // An unknown type gets the refusal the lookup supplied, and nothing is printed.
    if (!chosen.type) {
        Messages::show(chosen.refusal);
        return;
    }
    // The range is nothing when All Records is checked, and the report is then ordered without
    // dates.
    print(AccountTypeReport(*chosen.type, m_criteria.range()));
}

ReportAccountChooser::ReportAccountChooser(QWidget* frame, QObject* parent) : QObject(parent) {
    m_types = editableBox(frame, "Combo3", QStringLiteral("Account Type:"), 360);
    m_names = editableBox(frame, "Combo1", QStringLiteral("Account Name:"), 780);
    m_numbers = editableBox(frame, "Combo2", QStringLiteral("Account No:"), 1200);
    // The lists are filled before the signals are connected, and again whenever accounts are
    // added.
    refill();
    connect(m_types, &QComboBox::activated, this, &ReportAccountChooser::chooseType);
    connect(m_names, &QComboBox::activated, this, &ReportAccountChooser::chooseName);
    RefillOnRowsAdded(this, ListedRows::Accounts, [this] { refill(); });
}

void ReportAccountChooser::refill() {
    // The name and number texts are saved and put back after the lists are rebuilt, so a refill
    // keeps what the user had entered.
    const QString name = m_names->currentText();
    const QString number = m_numbers->currentText();
    try {
        listAccounts(m_names, m_numbers, AllAccounts(DbConnection()));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The accounts could not be listed."), error);
    }
    m_names->setEditText(name);
    m_numbers->setEditText(number);
    // Types are refilled last; fillTypes keeps its own text in the same way.
    fillTypes(m_types);
}

std::optional<AccountEntry> ReportAccountChooser::chosenAccount() const {
    ReportAccount chosen;
    try {
        // Both the name text and the number text go to the lookup, which returns either the
        // account or a refusal.
        chosen = ReportAccountOf(DbConnection(), nameText(), accountText());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The account could not be looked up."), error);
        return std::nullopt;
    }
    // The refusal is shown here, so callers only need to return when nothing comes back.
    if (!chosen.account)
        Messages::show(chosen.refusal);
    return chosen.account;
}

QString ReportAccountChooser::accountText() const {
    return m_numbers->currentText();
}

QString ReportAccountChooser::nameText() const {
    return m_names->currentText();
}

void ReportAccountChooser::chooseType(int index) {
    try {
        Connection& db = DbConnection();
        // The type's number is looked up from the chosen item's text, and then both names and
        // numbers are replaced by that type's accounts.
        listAccounts(m_names, m_numbers,
                     AccountsOfType(db, AccountTypeNumber(db, m_types->itemText(index))));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The accounts of the type could not be listed."), error);
    }
}

void ReportAccountChooser::chooseName(int index) {
    try {
        // Only the numbers are replaced, so the names list and the chosen name stay as they are.
        listAccounts(nullptr, m_numbers, AccountsNamed(DbConnection(), m_names->itemText(index)));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The accounts of that name could not be listed."), error);
    }
}

AccountReportWindow::AccountReportWindow(QWidget* parent) : QWidget(parent) {
    setUp(this, QStringLiteral("sel_acc"), QStringLiteral("Transactions Report by Account"),
          colors::kFrameLightGreen, QSize(9600, 2520));
    QGroupBox* frame = parts::colouredGroup(this, QStringLiteral("Select Account"),
                                            colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frame, 120, 120, 4560, 2160);
    m_chooser = new ReportAccountChooser(frame, this);
    QPushButton* generate = generateButton(frame, 2280, 1620);
    m_criteria = criteria(this, 4800);
    connect(generate, &QPushButton::clicked, this, &AccountReportWindow::GenerateReport);
}

void AccountReportWindow::GenerateReport() {
    const std::optional<AccountEntry> account = m_chooser->chosenAccount();
    if (!account)
        return;
    // AccountReport may give no order, in which case nothing is printed.
    if (const std::optional<ReportOrder> order =
            AccountReport(QString::number(account->number), m_criteria.range()))
        print(*order);
}

LedgerReportWindow::LedgerReportWindow(QWidget* parent) : QWidget(parent) {
    setUp(this, QStringLiteral("sel_acc_Ledger"), QStringLiteral("Select Ledger Account"),
          colors::kWhite, QSize(9600, 2520));
    QGroupBox* frame = parts::colouredGroup(this, QStringLiteral("Select Ledger Account"),
                                            colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frame, 120, 120, 4560, 2160);
    m_chooser = new ReportAccountChooser(frame, this);
    // Generate starts at the frame's left edge here, leaving room for Close beside it.
    QPushButton* generate = generateButton(frame, 120, 1620);
    auto* close = new StyledButton(QStringLiteral("Close"), frame);
    parts::placeAt(close, 2400, 1620, 1215, 495);
    m_criteria = criteria(this, 4800);
    connect(generate, &QPushButton::clicked, this, &LedgerReportWindow::GenerateReport);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

void LedgerReportWindow::GenerateReport() {
    const std::optional<AccountEntry> account = m_chooser->chosenAccount();
    if (!account)
        return;
    const std::optional<ReportOrder> order =
        LedgerReport(QString::number(account->number), account->name, m_criteria.range());
    if (!order)
        return;
    // Stays default-constructed when All Records is checked.
    Money broughtForward;
    if (const auto range = m_criteria.range()) {
        try {
            // For a date range, the balance is worked out from the account number and the range's
            // start date.
            broughtForward = BalanceBroughtForward(DbConnection(), account->number, range->first);
        } catch (const DbError& error) {
            ShowFailure(QStringLiteral("The balance brought forward could not be worked out."),
                        error);
            return;
        } catch (const std::overflow_error&) {
            Messages::show(QStringLiteral("The balance brought forward is too large to print."));
            return;
        } catch (const std::exception& error) {
            // A stored amount that is no number: say so rather than end the program.
            Log::write(QStringLiteral("The balance brought forward could not be worked out: %1")
                           .arg(QString::fromUtf8(error.what())));
            Messages::show(QStringLiteral("The balance brought forward could not be worked out."));
            return;
        }
    }
    // The ledger prints through CR3 with the balance brought forward, unlike the other reports,
    // which go through print to cr1.
    if (MainFrame* main = MainFrame::current())
        PrintLedger(main->reports().CR3, *order, broughtForward);
}

} // namespace qm
