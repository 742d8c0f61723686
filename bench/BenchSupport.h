#pragma once

#include "core/Messages.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QTemporaryDir;

namespace qm {
class Connection;
struct SampleSchoolSize;
} // namespace qm

namespace qm::bench {

// Steps through every row of the query, reading each column, and returns how
// many rows there were: what a hand-written baseline pays.
qint64 readAll(Connection& db, const QString& sql, const QVariantList& params = {});

double secondsOf(const std::function<void()>& work);
// The fastest of several runs: the least disturbed by the rest of the machine.
double bestOf(int repeats, const std::function<void()>& work);
// The median of several runs: what a user waits for as a rule.
double medianOf(int repeats, const std::function<void()>& work);
// The medians of two pieces of work run in turn, so that whatever else the
// machine does falls on both alike.
struct Medians {
    double first = 0;
    double second = 0;
};
Medians medianInTurn(int repeats, const std::function<void()>& first,
                     const std::function<void()>& second);

// The middle of the measured values (the mean of the two middle ones for an
// even count).
double medianOf(std::vector<double> values);

// A whole process run to its end: its time from start to end, the processor
// time it took (user and system, all its threads) and what it printed.
// `cores`, when given, are the only cores it may run on, as `taskset -c`
// pins it.  Throws when it cannot start or exits other than with 0.  (The
// kernel's peak for a child, wait4's ru_maxrss, is no measure of it: it
// counts the parent's resident memory at the spawn.)
struct ProcessRun {
    double seconds = 0;
    double cpuSeconds = 0;
    QByteArray output;
};
ProcessRun runProcess(const QString& program, const QStringList& arguments,
                      const std::vector<int>& cores = {});

// The floor for anything that writes a whole database file: a copy as `cp`
// makes it (copy_file_range inside the kernel), synced to disk.
void copyLikeCp(const QString& from, const QString& to);
void syncFile(const QString& path);

// Writes a generated school of `size` at `path`, opens it on `db` and
// returns its current session.
QString openSampleSchool(Connection& db, const QString& path, const QString& key,
                         const SampleSchoolSize& size);

// The school of sample_school grown to about `megabytes` (85: as it is),
// as `school-<megabytes>MB.mdb` in `folder`: written there the first time,
// used as it is after.  Returns its path.
QString keptSampleSchool(const QString& folder, int megabytes);

// A benchmark's arguments: nothing, or `--schools <folder>` to keep its
// generated schools in (`folder` is then set); false, with the usage
// printed, for anything else.
bool schoolsFolderOption(const QStringList& arguments, QString* folder);

// A benchmark's main: the application and a temporary folder for its files
// around `body`, whose result is the exit code; a failure is printed and exits 1.
int runInTemporaryFolder(int argc, char** argv,
                         const std::function<int(const QTemporaryDir&)>& body);

// Answers every message box and keeps the last text, so a failure can be printed.
class RecordingMessages : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override {
        last = request.text;
        return MessageAnswer::Ok;
    }
    QString last;
};

// Prints each goal as met or missed and counts the misses.
class Goals {
public:
    void judge(const QString& goal, bool met, const QString& detail);
    // "<measured>x" against a limit: met when at most `limit`.
    void ratioAtMost(const QString& goal, double ratio, double limit);
    int missed() const { return m_missed; }
    // Prints how many goals were missed; the program's exit code.
    int finish() const;

private:
    int m_missed = 0;
};

} // namespace qm::bench
