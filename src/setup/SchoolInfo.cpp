#include "setup/SchoolInfo.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FileReplace.h"
#include "db/ProgramFolder.h"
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
        if (basic.eof())
            return info;
        for (int i = 0; i < SchoolInfo::kTexts; ++i)
            info.texts[i] = basic.text(kSchoolInfoColumns[i]);
        info.logoFile = basic.text(basic_column::LogoFile);
        info.currentSession = basic.text(basic_column::CurrentSession);
        info.logo = basic.bytes(basic_column::Logo);
        basic.close();
    } catch (const DbError&) {
        return info;
    }
    try {
        writeFileAtomically(logFile(), info.logo);
    } catch (const DbError&) {
        // The picture box shows what `log` held before.
    }
    return info;
}

bool IsNewLogo(const QString& marker) {
    return !marker.isEmpty() && marker != QStringLiteral("logo");
}

bool UpdateSchoolInfo(Connection& connection, const SchoolInfo& info, const QString& newLogoFile) {
    std::optional<QByteArray> logo;
    if (!newLogoFile.isEmpty())
        logo = ReadWholeFile(newLogoFile);
    try {
        RowSet basic = RowSet::openTable(connection, QStringLiteral("basic"));
        if (basic.eof())
            return false;
        for (int i = 0; i < SchoolInfo::kTexts; ++i)
            basic.setField(kSchoolInfoColumns[i], info.texts[i]);
        if (logo)
            basic.setField(basic_column::Logo, *logo);
        basic.update();
        basic.close();
    } catch (const DbError&) {
        return false;
    }
    if (logo) {
        try {
            writeFileAtomically(logFile(), *logo);
        } catch (const DbError&) {
            // `log` is written again from the database when the window next opens.
        }
    }
    return true;
}

} // namespace qm
