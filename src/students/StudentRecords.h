#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <string>

namespace qm {

class Connection;

// What the admission and record windows write into a student's `school` row.
// Amounts are read from their boxes once, so the master row and the session
// row always get the same figures.
struct StudentDetails {
    QString name;
    QString fname;
    QString designation;
    QString fatherNic;
    QString location;
    QString permanentAddress;
    QString transportCode;
    QString phone;
    QString mobile;
    QDate birthDate;
    QString birthDateWords;
    QString gender;
    QDate admissionDate;
    QString className;
    Money admissionFee;
    Money annualFee;
    Money securityDeposit;
    QString previousSchool;
    QString yearsAttended;
    Money awrno;
    QString bloodType;
    QString disabilities;
    QString domicile;
    QString allergies;
    QString guardians;
    QByteArray picture;
    Money tuitionFee;
    Money transportFee;
    QString religion;
    Money hostelAdmissionFee;
    Money hostelFee;
    Money registrationFee;
};

// The starting month of an admission: April 0 .. March 11, matched against
// the window's twelve entries without regard to letter case or blanks;
// nullopt for any other text.
std::optional<int> StartingMonthIndex(const QString& text);
// The entries of the starting-month list, April first.
const QStringList& StartingMonthEntries();

// The nine guardian boxes (name, identity card, contact of rows 1, 2, 3)
// joined into the one stored text, lines broken by a lone carriage return.
QString JoinGuardians(const std::array<QString, 9>& boxes);

// The next student number: one above the highest in `school` and in the
// session's fee table, so a row left over in the session table is never
// shared.  Past 32767 DbError(NumberExhausted).  Take it inside the unit of
// work that writes the student.
qint64 NextStudentNumber(Connection& connection, const QString& sessionName);
// The next account number (the highest AccountID plus one).
qint64 NextAccountNumber(Connection& connection);

struct AdmittedNumbers {
    qint64 vno = 0;
    qint64 account = 0;
};

// Admits a student: the account, the `school` row and the session row with
// each month charged from `startMonth` (0 April .. 11 March) to March.  The
// numbers are taken here; call it inside a unit of work.
AdmittedNumbers AdmitStudent(Connection& connection, const QString& sessionName,
                             const StudentDetails& details, int startMonth);

// A stored `school` row by column name, values as the database reads them
// back (numbers, texts, dates, bytes; null left out).
using StudentRow = QHash<QString, QVariant>;
std::optional<StudentRow> ReadStudent(Connection& connection, qint64 vno);

// A stored value as a box shows it: whole numbers without ".0", dates as
// stored; empty for null.
QString ShownValue(const QVariant& value);

// Writes the record window's boxes back into the `school` row and the three
// monthly rates into the session row (when the student has one), but the
// `kept` columns of `school`, which keep their stored values, as does the
// rate of a kept fee.  The student number, the roll flag, the leaving date
// and the account stay.
void UpdateStudent(Connection& connection, const QString& sessionName, qint64 vno,
                   const StudentDetails& details, const QSet<QString>& kept = {});

// A student number typed into a picker: its leading digits, 1 to 32767.
std::optional<int> WholeStudentNumber(const QString& text);

// The one-time fees still owed (admission, annual, hostel admission), Null
// counted as 0; nullopt without a session row.
std::optional<Money> AmountDue(Connection& connection, const QString& sessionName, qint64 vno);

enum class DropOutcome { Done, DuesPending, NotInSession };
// Takes the student off the roll in both tables, recording the leaving day;
// refused while one-time fees are owed (recomputed here).  Call it inside a
// unit of work.
DropOutcome DropStudent(Connection& connection, const QString& sessionName, qint64 vno,
                        const QDate& leavingDate);
// Puts the student back on the roll in both tables; the leaving date stays.
DropOutcome ReadmitStudent(Connection& connection, const QString& sessionName, qint64 vno);

enum class SearchField { Name, FatherName, Location, AwrNo };
// The students found: number, name, father's name, location and class of
// each, kept in one text, so a search of thousands of rows makes one string.
class FoundStudents {
public:
    static constexpr int kCells = 5;
    // One row's cells as the database stores texts (UTF-8), in column order.
    void appendRow(const std::array<QByteArrayView, kCells>& cells);
    // Turns what was appended into text; call once, after the last row.
    void finish();

    qsizetype size() const { return m_rows; }
    QStringView cell(qsizetype row, int column) const {
        const qsizetype at = row * kCells + column;
        return QStringView(m_text).mid(m_starts[at], m_starts[at + 1] - m_starts[at]);
    }

private:
    std::string m_bytes;
    QString m_text;
    QList<qsizetype> m_starts{0};
    QList<qsizetype> m_byteStarts{0};
    qsizetype m_rows = 0;
};
// The students whose field contains (partial) or equals the text, by number.
// nullopt when no query can run (an exact register number that is no number).
std::optional<FoundStudents> SearchStudents(Connection& connection, SearchField field,
                                            const QString& text, bool partial);
// The student number a grid cell names: a number whose whole part lies in
// 16 bits; 0 for anything else.
int ChosenStudentNumber(const QString& cellText);

} // namespace qm
