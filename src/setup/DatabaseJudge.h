#pragma once

#include <QString>
#include <functional>

namespace qm {

class Connection;

// What the judge found in a database's content.
struct DatabaseVerdict {
    enum class Kind {
        Fit,
        Foreign,    // a schema the program does not make
        Pages,      // the caller's check of the pages refused it
        Unfit,      // a table missing, a name the program never writes
        NoSettings, // no settings row
    };
    Kind kind = Kind::Fit;
    // A whole sentence that begins with the subject; for Pages, the caller's
    // own; empty for Fit and Foreign (each caller has its words for a file
    // that is not the program's).
    QString message;

    bool fit() const { return kind == Kind::Fit; }
};

// The one judge of whether the program may run on a database's content: the
// restore asks it of a backup, and the start of main.mdb before it is
// compacted, so that a file one takes the other takes.  In this order:
// the schema is the program's own (nothing of the file runs before it is
// known); then `pages`, the caller's check of the pages, which returns its
// refusal in its own words or nothing (no row is read before it); then every
// table of the program is there, every session named in tblsession and the
// current one in basic is a session name (basic may name none yet), basic
// holds its row, and every template row of rpt names one of the program's
// report files or none.  `subject` begins each sentence: "The database in
// the backup file", "The database \"<path>\"".  An engine's failure to read
// it is DbError, as the connection throws it.
DatabaseVerdict JudgeDatabase(Connection& db, const QString& subject,
                              const std::function<QString()>& pages);

// The subject of a judged file named by its path.
QString DatabaseSubject(const QString& path);

} // namespace qm
