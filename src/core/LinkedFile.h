#pragma once

#include <QString>

namespace qm {

// Where a name leads: the name itself, or where it is a symbolic link (or a
// chain of them), the file the last link names.
struct LinkedFile {
    QString file;         // absolute; the name itself where it is no link
    QString firstTarget;  // absolute: what the name itself links to, where it is a link
    bool link = false;    // the name is a symbolic link
    bool missing = false; // nothing is at `file` (a link to a file not there)
    bool loop = false;    // the links lead round in a circle, or too far
};

// Follows `path` link by link (as the system would, up to 40 of them), each
// link's text taken relative to the folder the link is in.  Never fails: a
// name that cannot be followed further is `file`.
LinkedFile FollowLinks(const QString& path);

} // namespace qm
