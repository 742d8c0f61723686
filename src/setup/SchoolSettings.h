#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace qm {

class Connection;

// Columns of the settings row `basic`, by position.
namespace basic_column {
inline constexpr int SchoolName = 0;
inline constexpr int SchoolAddress = 1;
inline constexpr int Phone1 = 2;
inline constexpr int Phone2 = 3;
inline constexpr int Phone3 = 4;
inline constexpr int EMail = 5;
inline constexpr int Website = 6;
inline constexpr int LogoFile = 7;
inline constexpr int CurrentSession = 8;
inline constexpr int RollNoLabel = 9;
inline constexpr int RegNumber = 10;
inline constexpr int RegAuthority = 11;
inline constexpr int Logo = 12;
} // namespace basic_column

struct SettingValue {
    int column;
    QString text;
};

// Writes texts into the one settings row in one update.  Throws DbError
// (also when the row is missing); the row is then unchanged.
void WriteSchoolSettings(Connection& connection, const QList<SettingValue>& values);

// The bytes of a whole file, or nothing when it cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// The wizard's logo step: the picture file's bytes become `Logo` and the
// file `log` in the program folder, and the student-number word becomes
// "Roll No".  A picture that cannot be read leaves `Logo` and `log` as they
// were.  Returns whether the logo was stored; throws DbError when the
// settings row could not be written (nothing was changed in it then).
bool StoreWizardLogo(Connection& connection, const QString& pictureFile);

// The usage agreement as stored: the text of the first row of `agreement`,
// empty when there is no row, the text is Null or the table cannot be read
// (that failure is logged).
QString StoredAgreementText(Connection& connection);

} // namespace qm
