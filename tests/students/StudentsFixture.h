/*
 * A fixture for student tests. Its constructor clears recorded messages and files, installs
 * NoPicture, pins today to 15 April 2024, fills table "2024" through SelectInto from SesData, and
 * makes that session current. The destructor undoes the pinned date. addStudent writes one pupil
 * to both school and "2024", and value reads a single query result as text.
 */
#pragma once

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/Clock.h"
#include "core/NoPicture.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"

#include <gtest/gtest.h>

namespace qm::test {

// A fresh database with the session 2024 current and an empty fee table.
class StudentsFixture : public ::testing::Test {
protected:
    StudentsFixture() {
        messages().clear();
        InstallNoPicture();
        files().clear();
        Clock::setToday(QDate(2024, 4, 15));
        SelectInto(db(), QStringLiteral("2024"), QStringLiteral("SesData"));
        Shared().CurrentSession = QStringLiteral("2024");
        Shared().RollNoLabel = QStringLiteral("Roll No");
    }
    // An empty QDate undoes the constructor's pinned date, so later tests do not inherit it.
    ~StudentsFixture() override { Clock::setToday(QDate()); }

    static Connection& db() { return DbConnection(); }
    static QString value(const QString& sql) {
        const QVariant v = db().scalar(sql);
        // A NULL result reads as "<null>", so tests can compare it as text.
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // A student on roll with a session row.
    static void addStudent(int vno, const QString& name, double admissionFee = 0,
                           double admPaid = 0) {
        // awrno is the vno as a double, so every added pupil gets a distinct awrno.
        db().exec(QStringLiteral("INSERT INTO school (vno, name, fname, inschool, class, "
                                 "admission_fee, annual_fee, awrno) VALUES (?, ?, 'F', 1, "
                                 "'One', ?, 0, ?)"),
                  {vno, name, admissionFee, double(vno)});
        // The session row shares the school row's vno, so the student appears in both tables.
        db().exec(QStringLiteral("INSERT INTO \"2024\" (vno, inschool, AdmPaid) VALUES (?, 1, ?)"),
                  {vno, admPaid});
    }

    // Members are built before the constructor body runs, so the folder exists during setup.
    TempProgramFolder folder;
};

} // namespace qm::test
