// The start-up window's first paint on the generated school (about 75 MB)
// against the first paint of a bare Qt window of the same size, each a fresh
// process timed from its start to the first paint event of its window;
// alternating runs, medians.  Prints the goal as met or missed and exits 1
// when it is missed.  Runs headless unless QT_QPA_PLATFORM says otherwise.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "app/Shell.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "db/ProgramFolder.h"
#include "ui/DesktopConventions.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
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

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Prints the time of the first paint of a window that is not a child, and
// ends the process there: nothing after it is measured.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget->isWindow()) {
                std::printf("%lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                ::_exit(0);
            }
        }
        return false;
    }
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

int programStart(int argc, char** argv, const QString& folder) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallDesktopConventions();
    bench::RecordingMessages messages;
    Messages::setSink(&messages);
    ProgramFolder::setPath(folder);
    FirstPaint watch;
    app.installEventFilter(&watch);
    Shell shell;
    if (!shell.start()) {
        std::printf("the start failed: %s\n", qPrintable(messages.last));
        return 1;
    }
    return QApplication::exec();
}

// Seconds from starting the child to its first paint.
double firstPaintSeconds(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("a measured start failed: " +
                                 child.readAllStandardOutput().toStdString());
    bool ok = false;
    const qint64 painted = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error("a measured start never painted");
    return double(painted - started) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && qstrcmp(argv[1], "--bare") == 0)
        return bareWindow(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--start") == 0)
        return programStart(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    bench::Goals goals;
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        ProgramFolder::setPath(dir.path());
        const SampleSchoolSize school;
        WriteSampleSchool(ProgramFolder::database(), DatabaseKey(), school);
        std::printf("Generated school: %lld bytes; window %dx%d, platform %s\n",
                    static_cast<long long>(QFileInfo(ProgramFolder::database()).size()),
                    splashSize().width(), splashSize().height(),
                    qgetenv("QT_QPA_PLATFORM").constData());
        std::vector<double> bare, splash;
        firstPaintSeconds({QStringLiteral("--bare")}); // loads the libraries once for both
        for (int i = 0; i < kRuns; ++i) {
            bare.push_back(firstPaintSeconds({QStringLiteral("--bare")}));
            splash.push_back(firstPaintSeconds({QStringLiteral("--start"), dir.path()}));
        }
        const double bareMedian = bench::medianOf(bare), splashMedian = bench::medianOf(splash);
        std::printf("  bare window of the same size, first paint  median %7.3f s\n", bareMedian);
        std::printf("  start-up window, first paint               median %7.3f s\n", splashMedian);
        goals.ratioAtMost(QStringLiteral("start-up window painted <= 1.5x a bare window"),
                          splashMedian / bareMedian, 1.5);
    } catch (const std::exception& error) {
        std::printf("benchmark stopped: %s\n", error.what());
        return 1;
    }
    return goals.finish();
}
