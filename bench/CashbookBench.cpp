// The cash book on generated schools, in one run.  It prints each goal as met
// or missed and exits with 1 when one is missed:
//   - a posting (a cash payment: cash-book and ledger rows, numbered inside
//     its unit of work) at 300,000 cash-book rows costs at most 1.5 times one
//     at 3,000;
//   - the ledger report of one account (the same 200 entries in both) at
//     100,000 ledger rows costs at most 2 times at 10,000.
// The transaction report of all 300,000 rows against a plain loop is
// report_rows_bench.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "cashbook/Posting.h"
#include "cashbook/TransactionReports.h"
#include "db/Connection.h"
#include "reports/DefaultTemplates.h"
#include "reports/ReportData.h"
#include "reports/ReportLayout.h"
#include "reports/SelectionFormula.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kPostings = 300;
constexpr int kRepeats = 5;
constexpr qint64 kLedgerAccount = 99999;
const QString kKey = QStringLiteral("bench-key");

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

ReportTemplate ledgerTemplate() {
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        if (row.isDefault && row.fileName == QLatin1String("trans_ledger.rpt")) {
            QString error;
            if (auto parsed = ReportTemplate::parse(row.file, &error))
                return *parsed;
            throw std::runtime_error(error.toStdString());
        }
    }
    throw std::runtime_error("no default trans_ledger.rpt");
}

struct School {
    Connection db;
    qint64 cashRows = 0;
    qint64 ledgerRows = 0;
};

void openSchool(School& school, const QTemporaryDir& folder, int cashBookRows) {
    const QString path = folder.filePath(QStringLiteral("school-%1.mdb").arg(cashBookRows));
    SampleSchoolSize size;
    size.students = 400;
    size.sessions = 1;
    size.cashBookRows = cashBookRows;
    WriteSampleSchool(path, kKey, size);
    school.db.open(path, kKey);
    // One account with the same entries in every school, half before April.
    Transaction unit(school.db);
    for (int i = 0; i < 200; ++i)
        PostToBook(school.db, Book::Ledger,
                   {QDate(2022, 1, 1).addDays(i), QStringLiteral("Entry %1").arg(i), kLedgerAccount,
                    Money::fromMinorUnits(10000 * (i + 1)),
                    i % 2 ? MoneyWay::Deposit : MoneyWay::Withdrawal});
    unit.commit();
    school.cashRows =
        school.db.scalar(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong();
    school.ledgerRows =
        school.db.scalar(QStringLiteral("SELECT count(*) FROM Ledger")).toLongLong();
}

// Seconds a posting, the best of several batches.
double postingCost(School& school) {
    const BookEntry expense{QDate(2024, 4, 1), QStringLiteral("Chalk"), 9,
                            Money::fromMinorUnits(1200000), MoneyWay::Withdrawal};
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < kPostings; ++i) {
            Transaction unit(school.db);
            PostExpense(school.db, PaymentMode::Cash, expense, QString(), QString());
            unit.commit();
        }
        best = std::min(best, secondsSince(start) / kPostings);
    }
    return best;
}

// Seconds for the ledger of one account over a date range: the balance
// brought forward, the rows and their layout.
double ledgerCost(School& school) {
    const ReportTemplate ledger = ledgerTemplate();
    const std::optional<ReportOrder> order =
        LedgerReport(QString::number(kLedgerAccount), QStringLiteral("Bench"),
                     std::make_pair(QDate(2022, 4, 1), QDate(2022, 12, 31)));
    double best = 1e300;
    qsizetype pages = 0;
    for (int r = 0; r < kRepeats * 4; ++r) {
        const auto start = Clock::now();
        FormulaError formulaError;
        const auto formula = SelectionFormula::parse(order->selection, &formulaError);
        if (!formula)
            throw std::runtime_error("the ledger formula does not parse");
        LayoutContext context;
        context.printDate = QDate(2024, 4, 1);
        context.basic = ReadBasicRow(school.db);
        context.values.insert(QStringLiteral("openingBalance"),
                              BalanceBroughtForward(school.db, kLedgerAccount, QDate(2022, 4, 1)));
        QString error;
        auto rows = SelectReportRows(school.db, ledger, *formula, QDate(2024, 4, 1), &error);
        if (!rows)
            throw std::runtime_error(error.toStdString());
        const ReportDocument doc = LayoutReport(ledger, std::move(*rows), context);
        pages = doc.texts().size();
        best = std::min(best, secondsSince(start));
    }
    if (pages == 0)
        throw std::runtime_error("the ledger printed nothing");
    return best;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runInTemporaryFolder(argc, argv, [](const QTemporaryDir& folder) {
        School small, middle, large;
        openSchool(small, folder, 3000);
        openSchool(middle, folder, 30000);
        openSchool(large, folder, 300000);
        const double postSmall = postingCost(small);
        const double postLarge = postingCost(large);
        std::printf("posting at %lld cash-book rows: %8.1f us; at %lld: %8.1f us\n",
                    static_cast<long long>(small.cashRows), 1e6 * postSmall,
                    static_cast<long long>(large.cashRows), 1e6 * postLarge);
        const double ledgerMiddle = ledgerCost(middle);
        const double ledgerLarge = ledgerCost(large);
        std::printf("ledger of one account at %lld ledger rows: %8.2f ms; at %lld: %8.2f ms\n",
                    static_cast<long long>(middle.ledgerRows), 1e3 * ledgerMiddle,
                    static_cast<long long>(large.ledgerRows), 1e3 * ledgerLarge);
        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("posting, 300,000 cash-book rows against 3,000"),
                          postLarge / postSmall, 1.5);
        goals.ratioAtMost(
            QStringLiteral("ledger of one account, 100,000 ledger rows against 10,000"),
            ledgerLarge / ledgerMiddle, 2.0);
        return goals.finish();
    });
}
