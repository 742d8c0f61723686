#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace qm::crash {

// A save that writes several rows as one unit of work, as its window or
// command makes it.
struct SaveOperation {
    const char* name;
    // Every table a whole save changes, with the rows it adds there; all
    // other tables keep their rows.  None: the save writes nothing to the
    // file, not one step.
    std::vector<std::pair<QString, int>> writes;
    // A failure is shown with a message that begins with this.
    const char* failureText;
};

const std::vector<SaveOperation>& SaveOperations();
// Null for an operation that is no such save.
const SaveOperation* FindSaveOperation(const QString& name);

// Adds what the save starts from to the set-up school; the database is open.
void PrepareSave(const QString& name);

// Makes ready everything the save reads (windows included) and returns the
// save itself, which returns true when it told the user it succeeded.
// `shown` is every message shown so far.
std::function<bool()> SaveAction(const QString& name, const QStringList& shown);

} // namespace qm::crash
