#pragma once

#include "storage/FirstPage.h"

#include <QString>

namespace qm {

// Why the journal beside `database` does not belong to it, or empty when
// there is none or it does: a write-ahead log beside a database in the
// rollback journal's mode, a log of another page size, a frame or journal
// page that the database's key does not prove (another key or salt), or a
// first page naming another page size.
QString ForeignJournalProblem(const QString& database, const FirstPage& first);

} // namespace qm
