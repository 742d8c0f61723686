// Fresh processes of the program on the generated school, each timed from its
// start (exec), alternating runs, medians:
//   1. the first paint of the start-up window (85 MB school) against the
//      first paint of a bare Qt window of the same size: the goal;
//   2. (figures only) the first paint of the login window, after the start's
//      compaction and checks and the start-up window's fixed wait, against a
//      copy of the database as cp makes it plus fsync, at 85 MB and 1 GB.
// Prints the goal as met or missed and exits 1 when it is missed.  Runs
// headless unless QT_QPA_PLATFORM says otherwise.  startup_bench --schools
// <folder> keeps the generated schools there for later runs (as db_bench).
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "app/LoginWindow.h"
#include "app/Shell.h"
#include "app/SplashWindow.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "ui/DesktopConventions.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <exception>
#include <unistd.h>
#include <vector>

using namespace qm;

namespace {

constexpr int kRuns = 7;
constexpr int kLoginRuns = 5;

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Prints the time of the first paint of a window that is not a child (or,
// with `loginOnly`, of the login window or any part of it), and ends the
// process there: nothing after it is measured.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool loginOnly = false) : m_loginOnly(loginOnly) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            const bool counts =
                widget && (m_loginOnly ? qobject_cast<LoginWindow*>(widget->window()) != nullptr
                                       : widget->isWindow());
            if (counts) {
                std::printf("painted %lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                ::_exit(0);
            }
        }
        return false;
    }

private:
    bool m_loginOnly;
};

QSize splashSize() {
    return twipsToPixels(QSize(8760, 5580));
}

int bareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    QWidget window;
    window.setFixedSize(splashSize());
    window.show();
    return QApplication::exec();
}

// The program's start, as main() runs it; with `toLogin`, also prints when
// the start-up work (compaction, opening, checks, templates) was done.
int programStart(int argc, char** argv, const QString& folder, bool toLogin) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDesktopConventions();
    bench::RecordingMessages messages;
    Messages::setSink(&messages);
    ProgramFolder::setPath(folder);
    FirstPaint watch(toLogin);
    app.installEventFilter(&watch);
    Shell shell;
    if (!shell.start()) {
        std::printf("the start failed: %s\n", qPrintable(messages.last));
        return 1;
    }
    if (toLogin) {
        std::printf("worked %lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
    }
    return QApplication::exec();
}

// Seconds from starting the child to its first paint, and to the end of the
// start-up work where it tells it.
struct Paint {
    double painted = 0;
    double worked = 0;
};

Paint paintSeconds(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("a measured start failed: " +
                                 child.readAllStandardOutput().toStdString());
    Paint paint;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        const double seconds = double(words.at(1).toLongLong() - started) / 1e9;
        if (words.at(0) == "painted")
            paint.painted = seconds;
        else if (words.at(0) == "worked")
            paint.worked = seconds;
    }
    if (paint.painted <= 0)
        throw std::runtime_error("a measured start never painted");
    return paint;
}

double firstPaintSeconds(const QStringList& arguments) {
    return paintSeconds(arguments).painted;
}

// Exec to the login window painted against what an engineer would run to
// copy the database: the cp command (a whole process, as the start is) and
// an fsync of the copy; in turn, medians.
void loginWindow(const QString& school, int megabytes, const QString& folder) {
    const QString program = folder + QStringLiteral("/login%1").arg(megabytes);
    QDir(program).removeRecursively();
    QDir().mkpath(program);
    const QString database = program + QStringLiteral("/main.mdb");
    const QString copy = folder + QStringLiteral("/copy.mdb");
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    if (cp.isEmpty())
        throw std::runtime_error("the cp command is not installed");
    bench::copyLikeCp(school, database);
    const qint64 bytes = QFileInfo(database).size();    // before the starts compact it
    paintSeconds({QStringLiteral("--login"), program}); // the first start writes the templates
    std::vector<double> copies, logins, works;
    for (int i = 0; i < kLoginRuns; ++i) {
        QFile::remove(copy);
        copies.push_back(bench::secondsOf([&] {
            bench::runProcess(cp, {database, copy});
            bench::syncFile(copy);
        }));
        const Paint paint = paintSeconds({QStringLiteral("--login"), program});
        logins.push_back(paint.painted);
        works.push_back(paint.worked);
    }
    const double copySeconds = bench::medianOf(copies), login = bench::medianOf(logins),
                 work = bench::medianOf(works);
    std::printf("  -- %d MB school (%lld bytes), medians of %d runs in turn\n", megabytes,
                static_cast<long long>(bytes), kLoginRuns);
    std::printf("  cp of the database (process), + fsync                 %7.3f s\n", copySeconds);
    std::printf("  exec to the login window painted                      %7.3f s  (%.2fx the "
                "copy)\n",
                login, login / copySeconds);
    std::printf("    of which the start-up work (compaction, opening, checks) done at %.3f s "
                "(%.2fx the copy), then the start-up window's fixed %.1f s and the login "
                "window\n",
                work, work / copySeconds, SplashWindow::kHandOverMs / 1000.0);
    QFile::remove(copy);
    QDir(program).removeRecursively();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && qstrcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0)
        return programStart(argc, argv, QString::fromLocal8Bit(argv[2]), false);
    if (argc == 3 && qstrcmp(argv[1], "--login") == 0)
        return programStart(argc, argv, QString::fromLocal8Bit(argv[2]), true);

    QCoreApplication app(argc, argv);
    QString kept;
    if (!bench::schoolsFolderOption(app.arguments(), &kept))
        return 2;
    bench::Goals goals;
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString schools = kept.isEmpty() ? dir.path() : kept;
        QDir().mkpath(schools);
        const QString school = bench::keptSampleSchool(schools, 85);
        ProgramFolder::setPath(dir.path() + QStringLiteral("/splash"));
        QDir().mkpath(ProgramFolder::path());
        bench::copyLikeCp(school, ProgramFolder::database());
        std::printf("Generated school: %lld bytes; window %dx%d, platform %s\n",
                    static_cast<long long>(QFileInfo(ProgramFolder::database()).size()),
                    splashSize().width(), splashSize().height(),
                    qgetenv("QT_QPA_PLATFORM").constData());
        std::vector<double> bare, splash;
        firstPaintSeconds({QStringLiteral("--bare")}); // loads the libraries once for both
        for (int i = 0; i < kRuns; ++i) {
            bare.push_back(firstPaintSeconds({QStringLiteral("--bare")}));
            splash.push_back(firstPaintSeconds({QStringLiteral("--start"), ProgramFolder::path()}));
        }
        const double bareMedian = bench::medianOf(bare), splashMedian = bench::medianOf(splash);
        std::printf("  bare window of the same size, first paint  median %7.3f s\n", bareMedian);
        std::printf("  start-up window, first paint               median %7.3f s\n", splashMedian);
        goals.ratioAtMost(QStringLiteral("start-up window painted <= 1.5x a bare window"),
                          splashMedian / bareMedian, 1.5);

        std::printf("\n== Exec to the login window painted (figures only)\n");
        loginWindow(school, 85, dir.path());
        loginWindow(bench::keptSampleSchool(schools, 1000), 1000, dir.path());
    } catch (const std::exception& error) {
        std::printf("benchmark stopped: %s\n", error.what());
        return 1;
    }
    return goals.finish();
}
