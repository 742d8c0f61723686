/*
 * Keeps the program from making a database where a symbolic link leads nowhere. The path's links
 * are followed, and a link that ends at a missing file or goes round in a circle raises an
 * Unreachable DbError naming the database and where the link leads.
 */
#include "db/DatabaseLink.h"

#include "core/DbError.h"
#include "core/LinkedFile.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

void RequireDatabaseLinkLeadsToAFile(const QString& database) {
    const LinkedFile linked = FollowLinks(database);
    // Returns quietly when the path is no link, or when it is a link that reaches an existing file
    // without a circle.
    if (!linked.link || (!linked.missing && !linked.loop))
        return;
    const QString name = QFileInfo(database).fileName();
    // A circle is reported at its first target, and a missing file at the last place the links
    // reach, shown with the platform's separators.
    const QString where = QDir::toNativeSeparators(linked.loop ? linked.firstTarget : linked.file);
    // A circle is the links' own fault: no disk to connect ends it.
    throw DbError(
        DbError::Unreachable,
        (linked.loop
             ? QStringLiteral("The database %1 is a link that leads round in a circle of links, "
                              "through \"%2\".\r\nMake the links lead to the school's database "
                              "file, then start the program again.")
             : QStringLiteral("The database %1 is a link to \"%2\", which does not exist.\r\nIf "
                              "the school's database is on a disk or a shared folder that is not "
                              "connected now, connect it and start the program again."))
                .arg(name, where) +
            QStringLiteral(" The program makes no new database in the place of a link."));
}

} // namespace qm
