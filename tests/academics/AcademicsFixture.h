/*
 * Gives the academics tests a shared starting state and readers for it. Student 3 is out of school
 * in both the fee table and school, which the tests use to show who is still counted. T1 belongs
 * to both 2024 and 2023, and T2 starts before T1, which the session, code-sharing and date-order
 * tests rely on. Tests add marks with mark(), run the code under test, then compare the output as
 * text through scalar() and rows().
 */
#pragma once

#include "TempProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"

#include <QString>
#include <gtest/gtest.h>

namespace qm::test {

// A fresh database with session 2024 current (its fee table made from the
// template) and students 1 to 4 admitted in class "Five".
class AcademicsFixture : public ::testing::Test {
protected:
    AcademicsFixture() {
        SelectInto(db(), QStringLiteral("2024"), QStringLiteral("SesData"));
        db().exec(QStringLiteral(
            "INSERT INTO \"2024\" (vno, inschool) VALUES (1, 1), (2, 1), (3, 0), (4, 1);"
            "INSERT INTO school (vno, name, class, inschool) VALUES (1, 'Asma', 'Five', 1), "
            "(2, 'Bilal', 'Five', 1), (3, 'Chand', 'Five', 0), (4, 'Dawood', 'Five', 1);"
            "INSERT INTO exam (ecode, name, \"From\", \"To\", sess) VALUES "
            "('T1', 'First Term', '2024-05-01', '2024-05-10', '2024'), "
            "('T2', 'Second Term', '2024-03-01', '2024-03-05', '2024'), "
            "('T1', 'Old First Term', '2023-05-01', '2023-05-10', '2023')"));
        Shared().CurrentSession = QStringLiteral("2024");
    }

    static Connection& db() { return DbConnection(); }
    static QString scalar(const QString& sql) {
        const QVariant value = db().scalar(sql);
        // An invalid QVariant reads as "<null>", so it cannot be mistaken for an empty string.
        return value.isValid() ? value.toString() : QStringLiteral("<null>");
    }
    // Each row's columns joined by "|", rows in order.
    static QStringList rows(const QString& sql) {
        Statement st = db().prepare(sql);
        QStringList out;
        while (st.step()) {
            QStringList cells;
            for (int c = 0; c < st.columnCount(); ++c)
                cells << (st.isNull(c) ? QStringLiteral("-") : st.value(c).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // One mark row.
    static void mark(int vno, const char* ecode, const char* marks, const char* subject,
                     const char* level, const char* tm) {
        // marks and tm are pasted in as raw SQL text rather than bound, so a caller can pass
        // "NULL" to store a NULL mark or total; the other four values are bound parameters.
        db().exec(QStringLiteral("INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) "
                                 "VALUES (?, ?, %1, ?, ?, %2)")
                      .arg(QLatin1String(marks), QLatin1String(tm)),
                  {vno, QLatin1String(ecode), QLatin1String(subject), QLatin1String(level)});
    }

    TempProgramFolder folder;
};

} // namespace qm::test
