#pragma once

#include <QString>

namespace qm {

// Folders the program remembers for this user from one run to the next.  They
// live in the user's configuration, not in the school's database, so they
// also survive a restore or a fresh installation.
enum class FolderUse { Backup, PdfExport };

// The folder last remembered for `use`, when it still exists; else empty.
QString RememberedFolder(FolderUse use);
// `use`'s folder, else the user's home folder.
QString RememberedFolderOrHome(FolderUse use);
// Remembers `folder` (its absolute path) for `use`; an empty one forgets.
void RememberFolder(FolderUse use, const QString& folder);

} // namespace qm
