#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace qm {

class Connection;

// The settings row as the school information window edits it.
struct SchoolInfo {
    // The editable texts, in the window's order; see kSchoolInfoColumns.
    static constexpr int kTexts = 10;
    std::array<QString, kTexts> texts;
    QString logoFile;       // `LogoFile`: "logo" or empty until a new logo is chosen
    QString currentSession; // shown, never written
    QByteArray logo;
};

// The `basic` column of each of SchoolInfo::texts: school name, address, the
// three phones, e-mail, website, registration number, registration
// authority, then the student-number word.
inline constexpr std::array<int, SchoolInfo::kTexts> kSchoolInfoColumns = {0, 1, 2,  3,  4,
                                                                           5, 6, 10, 11, 9};

// Reads the settings row and writes its logo as the file `log` in the program
// folder.  Silent: what cannot be read stays empty; `log` keeps its old
// content when it cannot be written.
SchoolInfo LoadSchoolInfo(Connection& connection);

// True when the logo marker names a new logo file.
bool IsNewLogo(const QString& marker);

// Writes the ten texts in one update and, when `newLogoFile` is not empty,
// that file's bytes as `Logo` and as `log`.  A logo file that cannot be read
// leaves `Logo` and `log` as they were; the texts are written all the same,
// and the result is false.  Neither `LogoFile` nor `CurrentSession` is
// written.  Throws DbError when the row could not be saved; nothing was
// changed then.
bool UpdateSchoolInfo(Connection& connection, const SchoolInfo& info, const QString& newLogoFile);

} // namespace qm
