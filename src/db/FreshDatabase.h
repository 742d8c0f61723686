#pragma once

#include <QString>
#include <functional>

namespace qm {

class Connection;

// Makes the database the program is installed with: the whole schema, the
// settings row, the fixed account types, the eight fee-head accounts and the
// usage agreement; then `addRows` adds, in the same unit of work, the rows the
// folders above the database own (the report templates: AddDefaultTemplates).
// Fails if the file exists.
void CreateFreshDatabase(const QString& path, const QString& key,
                         const std::function<void(Connection&)>& addRows);

// Copies the fresh database built into the program into the program folder
// when it holds no main.mdb.  True when it did.
bool InstallFreshDatabaseIfMissing();

} // namespace qm
