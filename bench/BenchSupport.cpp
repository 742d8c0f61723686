/*
 * Timing helpers for the benchmarks, in process and as whole child processes, plus the main
 * wrapper that judges their goals. In process, secondsOf times one call on the steady clock, and
 * bestOf, medianOf and medianInTurn repeat it and reduce the samples. runProcess spawns a program
 * with its standard output piped back, pinned to cores through PinnedThread for the spawn only,
 * and reports wall time, user plus system time and output. Goals counts misses as each goal is
 * printed, and finish turns that count into the exit code that runInTemporaryFolder returns from
 * the body.
 */
#include "BenchSupport.h"

#include "SampleSchool.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is given the parent's own environment through this.
extern char** environ;
#include <vector>

namespace qm::bench {

qint64 readAll(Connection& db, const QString& sql, const QVariantList& params) {
    Statement rows = db.prepare(sql);
    rows.bindAll(params);
    qint64 count = 0;
    while (rows.step()) {
        // The values are discarded; only the row count is returned.
        for (int c = 0; c < rows.columnCount(); ++c)
            (void)rows.value(c);
        ++count;
    }
    return count;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(int repeats, const std::function<void()>& work) {
    // Starts above any real time, so the first run always replaces it; with repeats of zero or
    // less, 1e300 is returned.
    double best = 1e300;
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, secondsOf(work));
    return best;
}

// Takes the values by value, so sorting leaves the caller's vector as it was; an empty set gives
// 0.
double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // For {3, 1, 2}, sorted {1, 2, 3} and middle 1, this gives 2; for {4, 1, 3, 2}, middle is 2
    // and the result is (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double medianOf(int repeats, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
        times.push_back(secondsOf(work));
    return medianOf(times);
}

Medians medianInTurn(int repeats, const std::function<void()>& first,
                     const std::function<void()>& second) {
    std::vector<double> a;
    std::vector<double> b;
    // Within each round `first` always runs before `second`, so whatever `first` leaves behind,
    // such as rebuilt tables, is there when `second` runs.
    for (int i = 0; i < repeats; ++i) {
        a.push_back(secondsOf(first));
        b.push_back(secondsOf(second));
    }
    return {medianOf(a), medianOf(b)};
}

namespace {

// Pins the calling thread to `cores` while it lives, and so a process it
// spawns meanwhile, which inherits them.
class PinnedThread {
public:
    explicit PinnedThread(const std::vector<int>& cores) {
        // With no cores nothing is changed, and the destructor restores nothing.
        if (cores.empty())
            return;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core : cores)
            CPU_SET(core, &set);
        // The old affinity is saved before the new one is set so the destructor can put it back;
        // on failure this throws before m_pinned is set.
        if (::sched_getaffinity(0, sizeof m_before, &m_before) != 0 ||
            ::sched_setaffinity(0, sizeof set, &set) != 0)
            throw std::runtime_error("a measured process could not be pinned to its cores");
        m_pinned = true;
    }
    ~PinnedThread() {
        if (m_pinned)
            ::sched_setaffinity(0, sizeof m_before, &m_before);
    }
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

private:
    cpu_set_t m_before{};
    bool m_pinned = false;
};

double secondsIn(const timeval& time) {
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

} // namespace

ProcessRun runProcess(const QString& program, const QStringList& arguments,
                      const std::vector<int>& cores) {
    // `words` owns the bytes that `argv` points into, so it must outlive the spawn; the program
    // goes through the file-name encoding, the arguments through the local 8-bit one.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    // Both ends are close-on-exec, so the child keeps only the copy duplicated onto its standard
    // output.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("a measured process: no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ProcessRun run;
    pid_t child = 0;
    // The clock starts before the spawn, so `seconds` includes starting the process and waiting
    // for it.
    const auto start = std::chrono::steady_clock::now();
    int spawned = 0;
    {
        // The pin lasts only for this block: the child keeps the inherited cores while this thread
        // is restored right after.
        const PinnedThread pinned(cores);
        spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("a measured process did not start: " + program.toStdString());
    }
    char buffer[4096];
    // Reads until end of file or an error, retrying reads interrupted by a signal.
    for (;;) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.output.append(buffer, got);
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 reaps the child and fills its resource usage, retried while interrupted.
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = secondsIn(usage.ru_utime) + secondsIn(usage.ru_stime);
    // A child killed by a signal fails here as well as one with a nonzero exit; its captured
    // output goes into the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measured process failed: " + program.toStdString() + " " +
                                 run.output.toStdString());
    return run;
}

void copyLikeCp(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat info {};
    if (in < 0 || out < 0 || ::fstat(in, &info) != 0)
        throw std::runtime_error("copy: cannot open a file");
    // Loops because copy_file_range may copy less than asked; a return of zero before the size is
    // reached throws.
    for (off_t left = info.st_size; left > 0;) {
        const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw std::runtime_error("copy: copy_file_range failed");
        left -= done;
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
}

void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("sync: cannot open a file");
    ::fsync(fd);
    ::close(fd);
}

QString openSampleSchool(Connection& db, const QString& path, const QString& key,
                         const SampleSchoolSize& size) {
    WriteSampleSchool(path, key, size);
    db.open(path, key);
    return db.scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
}

QString keptSampleSchool(const QString& folder, int megabytes) {
    const QString path = folder + QStringLiteral("/school-%1MB.mdb").arg(megabytes);
    // A file already at the path is used as it is, whatever its size.
    if (!QFile::exists(path)) {
        const double made = secondsOf(
            [&] { WriteSampleOfficeSchool(path, DatabaseKey(), megabytes == 85 ? 0 : megabytes); });
        std::printf("Generated the %d MB school (%lld bytes) in %.1f s\n", megabytes,
                    static_cast<long long>(QFileInfo(path).size()), made);
        std::fflush(stdout);
    }
    return path;
}

bool schoolsFolderOption(const QStringList& arguments, QString* folder) {
    // Only the exact form "<program> --schools <folder>" sets `folder`; in every other case it is
    // left untouched.
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--schools")) {
        *folder = arguments.at(2);
        return true;
    }
    if (arguments.size() <= 1)
        return true;
    std::fprintf(stderr, "usage: %s [--schools <folder to keep the generated schools in>]\n",
                 qPrintable(QFileInfo(arguments.at(0)).fileName()));
    return false;
}

int runInTemporaryFolder(int argc, char** argv,
                         const std::function<int(const QTemporaryDir&)>& body) {
    // The application and the temporary folder live exactly as long as `body`; the folder is
    // removed on return.
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    try {
        return body(folder);
    } catch (const DbError& error) {
        std::printf("benchmark stopped: %s\n", qPrintable(error.message()));
    } catch (const std::exception& error) {
        std::printf("benchmark stopped: %s\n", error.what());
    }
    return 1;
}

int Goals::finish() const {
    std::printf("%d goal(s) missed\n", m_missed);
    return m_missed == 0 ? 0 : 1;
}

void Goals::judge(const QString& goal, bool met, const QString& detail) {
    if (!met)
        ++m_missed;
    // The goal is padded to 52 characters so the verdicts line up in a column.
    std::printf("  GOAL %-52s %s  (%s)\n", qPrintable(goal), met ? "MET   " : "MISSED",
                qPrintable(detail));
    std::fflush(stdout);
}

void Goals::ratioAtMost(const QString& goal, double ratio, double limit) {
    // For a ratio of 1.234 and a limit of 2 the detail reads "1.23x, limit 2.0x", and the goal is
    // met.
    judge(goal, ratio <= limit,
          QStringLiteral("%1x, limit %2x").arg(ratio, 0, 'f', 2).arg(limit, 0, 'f', 1));
}

} // namespace qm::bench
