/*
 * Moves the school's details between the settings row and the school information window, and keeps
 * the file `log` in the program folder matching the stored logo. Loading rewrites `log` from the
 * row. Updating writes the texts and an optional new logo to the row, then to `log`.
 */
#include "setup/SchoolInfo.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/RowSet.h"
#include "setup/SchoolSettings.h"

namespace qm {

namespace {

QString logFile() {
    return ProgramFolder::file(QStringLiteral("log"));
}

} // namespace

SchoolInfo LoadSchoolInfo(Connection& connection) {
    SchoolInfo info;
    try {
        RowSet basic = RowSet::openTable(connection, QStringLiteral("basic"));
        // An empty table gives the default, empty details and leaves `log` untouched.
        if (basic.eof())
            return info;
        for (int i = 0; i < SchoolInfo::kTexts; ++i)
            info.texts[i] = basic.text(kSchoolInfoColumns[i]);
        info.logoFile = basic.text(basic_column::LogoFile);
        info.currentSession = basic.text(basic_column::CurrentSession);
        info.logo = basic.bytes(basic_column::Logo);
        basic.close();
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The school information could not be read."), error);
        return info;
    }
    try {
        // Whatever `Logo` held is written, so an empty column leaves an empty `log`.
        writeFileAtomically(logFile(), info.logo);
    } catch (const DbError& error) {
        // The picture box shows what `log` held before.
        LogFailure(QStringLiteral("The logo file \"log\" was not rewritten."), error);
    }
    return info;
}

bool IsNewLogo(const QString& marker) {
    // For example "" and "logo" are not new, while a chosen path such as "C:/pics/crest.png" is.
    return !marker.isEmpty() && marker != QStringLiteral("logo");
}

bool UpdateSchoolInfo(Connection& connection, const SchoolInfo& info, const QString& newLogoFile) {
    std::optional<QByteArray> logo;
    if (!newLogoFile.isEmpty())
        logo = ReadWholeFile(newLogoFile);
    RowSet basic = OpenSettingsRow(connection);
    for (int i = 0; i < SchoolInfo::kTexts; ++i)
        basic.setField(kSchoolInfoColumns[i], info.texts[i]);
    if (logo)
        basic.setField(basic_column::Logo, *logo);
    basic.update();
    basic.close();
    // `log` is written only after the row update succeeded, so it never takes bytes the database
    // lacks.
    if (logo) {
        try {
            writeFileAtomically(logFile(), *logo);
        } catch (const DbError& error) {
            // `log` is written again from the database when the window next opens.
            LogFailure(QStringLiteral("The logo file \"log\" was not rewritten."), error);
        }
    }
    // True when no new logo was asked for or its bytes were read, even if `log` could not be
    // rewritten.
    return newLogoFile.isEmpty() || logo.has_value();
}

} // namespace qm
