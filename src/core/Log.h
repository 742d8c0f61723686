#pragma once

#include <QString>

namespace qm {

// quillmere.log in the program folder: failures with the statement behind
// them, for whoever looks into a fault; nothing of it is shown.  Once the file
// would pass kLimit it becomes quillmere.log.1 (the older copy that went
// before is dropped) and a new one is begun.  Entries never carry a secret:
// statements are logged as text, never with their bound values, and the
// database key is blotted out should it ever stand in one.
class Log {
public:
    static constexpr qint64 kLimit = 256 * 1024;

    // Appends one line: the time, then the entry with its line breaks as spaces.
    static void write(const QString& entry);

    static QString path();
    static QString olderPath();
};

} // namespace qm
