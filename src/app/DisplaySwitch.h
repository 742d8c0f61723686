#pragma once

namespace qm {

// What asking for a 1024 x 768 display gave.
enum class DisplayChange { Changed, NeedsRestart, NotSupported, Unchanged };

// The display switch of start-up.  On Linux the program never changes the
// display mode nor restarts the machine: the default switch reports
// "unchanged".  Tests replace it to reach every outcome.
class DisplaySwitch {
public:
    virtual ~DisplaySwitch() = default;
    virtual int screenWidthPixels() = 0;
    virtual DisplayChange switchTo1024x768() = 0;
    virtual void restartMachine() = 0;

    static DisplaySwitch& current();
    // Returns the previous switch; null restores the default.
    static DisplaySwitch* set(DisplaySwitch* replacement);
};

} // namespace qm
