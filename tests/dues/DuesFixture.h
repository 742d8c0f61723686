/*
 * Base fixture for the dues tests. The m_folder member is constructed before SetUp runs, so the
 * temporary program folder and database exist when SetUp copies SesData into "2026", makes that
 * the current session and clears any shown messages. expectDues then compares every column of
 * every `dues` row with a list of expected rows sorted by student number.
 */
#pragma once

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"

#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace qm::test {

// One expected row of `dues`: the amounts not named are 0.
struct DuesRowExpected {
    qint64 vno;
    std::map<QString, const char*> amounts;
    // The stored whole-number total, read from the tot column as an integer.
    qint64 tot;
    // The total in words, compared in full with TotWords.
    const char* words;
};

// A fresh database with session 2026 as the current one and its fee table.
class DuesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SelectInto(db(), QStringLiteral("2026"), QStringLiteral("SesData"));
        Shared().CurrentSession = QStringLiteral("2026");
        messages().clear();
    }

    static Connection& db() { return DbConnection(); }
    static void sql(const char* statements) { db().exec(QString::fromUtf8(statements)); }

    // Every column of every row of `dues`, by student number, exactly.
    static void expectDues(const std::vector<DuesRowExpected>& expected) {
        Statement rows = db().prepare(QStringLiteral("SELECT * FROM dues ORDER BY vno"));
        // `dues` must have exactly 42 columns: vno first, then tot and TotWords read as integer
        // and text, and every other column read as a real.
        ASSERT_EQ(rows.columnCount(), 42);
        size_t i = 0;
        while (rows.step()) {
            ASSERT_LT(i, expected.size()) << "more rows than expected";
            const DuesRowExpected& row = expected[i++];
            const QString who = QStringLiteral("student %1").arg(row.vno);
            EXPECT_EQ(rows.int64(0), row.vno);
            for (int c = 1; c < 42; ++c) {
                const QString name = rows.columnName(c);
                if (name == QLatin1String("tot")) {
                    qint64 tot = 0;
                    ASSERT_TRUE(rows.int64At(c, &tot)) << who.toStdString();
                    EXPECT_EQ(tot, row.tot) << who.toStdString();
                } else if (name == QLatin1String("TotWords")) {
                    QString words;
                    ASSERT_TRUE(rows.textAt(c, &words)) << who.toStdString();
                    EXPECT_EQ(words, QString::fromUtf8(row.words)) << who.toStdString();
                } else {
                    // A column not named in amounts must hold 0.0, and a value stored as anything
                    // but a number fails the realAt assertion.
                    const auto it = row.amounts.find(name);
                    const double want =
                        it == row.amounts.end() ? 0.0 : QString::fromUtf8(it->second).toDouble();
                    double stored = -1;
                    ASSERT_TRUE(rows.realAt(c, &stored))
                        << who.toStdString() << " " << name.toStdString() << " is not a number";
                    EXPECT_EQ(stored, want) << who.toStdString() << " " << name.toStdString();
                }
            }
        }
        // Together with the check inside the loop, this makes the row count match exactly in both
        // directions.
        EXPECT_EQ(i, expected.size()) << "fewer rows than expected";
    }

    TempProgramFolder m_folder;
};

} // namespace qm::test
