/*
 * Small pieces shared by setup: writing chosen columns of the settings row, reading a whole file,
 * storing the wizard's logo and reading the usage agreement. Logo bytes go into the row before the
 * file `log`, so the row stays the source from which `log` can be written again.
 */
#include "setup/SchoolSettings.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/RowSet.h"

#include <QFile>

namespace qm {

void WriteSchoolSettings(Connection& connection, const QList<SettingValue>& values) {
    RowSet basic = OpenSettingsRow(connection);
    for (const SettingValue& value : values)
        basic.setField(value.column, value.text);
    basic.update();
    basic.close();
}

std::optional<QByteArray> ReadWholeFile(const QString& path) {
    // An empty path gives nothing without touching the file system.
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A readable empty file gives empty bytes; only a read error gives nothing.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool StoreWizardLogo(Connection& connection, const QString& pictureFile) {
    const std::optional<QByteArray> bytes = ReadWholeFile(pictureFile);
    RowSet basic = OpenSettingsRow(connection);
    if (bytes)
        basic.setField(basic_column::Logo, *bytes);
    // Written even when the picture could not be read.
    basic.setField(basic_column::RollNoLabel, QStringLiteral("Roll No"));
    basic.update();
    basic.close();
    if (!bytes)
        return false;
    try {
        writeFileAtomically(ProgramFolder::file(QStringLiteral("log")), *bytes);
    } catch (const DbError& error) {
        // The database holds the logo; `log` is written again from it later.
        LogFailure(QStringLiteral("The logo file \"log\" was not written."), error);
        // False here, although the row already holds the new logo.
        return false;
    }
    return true;
}

QString StoredAgreementText(Connection& connection) {
    try {
        return connection
            .scalar(QStringLiteral("SELECT AgreementText FROM agreement ORDER BY rowid LIMIT 1"))
            .toString();
    } catch (const DbError& error) {
        // Only shown for reading: an unreadable table shows as no agreement.
        LogFailure(QStringLiteral("The usage agreement could not be read."), error);
        return {};
    }
}

} // namespace qm
