#pragma once

namespace qm {

// A window that can show the data of a new current session or of a restored
// database in place of what it loaded.  When data that an open window holds
// is replaced (what it holds is said when it is registered), a window that
// implements this is told to reload and stays open; any other is closed, and
// removed even when it refuses to close.  Both happen after the change, so a
// window must not write what it loaded when it closes.  Implement it on the
// window's form.
class DataReloadable {
public:
    virtual ~DataReloadable() = default;
    // Reads everything it shows again, from the current session and database.
    virtual void reloadData() = 0;
};

} // namespace qm
