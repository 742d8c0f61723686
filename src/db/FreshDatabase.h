#pragma once

#include <QString>

namespace qm {

// Makes the database the program is installed with: the whole schema, the
// settings row, the fixed account types, the eight fee-head accounts, the
// usage agreement and the report templates.  Fails if the file exists.
void CreateFreshDatabase(const QString& path, const QString& key);

// Copies the fresh database built into the program into the program folder
// when it holds no main.mdb.  True when it did.
bool InstallFreshDatabaseIfMissing();

} // namespace qm
