// Opening and painting the main window's largest popup (Modify, about thirty
// entries) drawn by the owner-drawn menus, against a plain Qt menu holding the
// same entries, in one run:
//   1. the first opening of each in a fresh process of its own (the main
//      window built and shown first in both), preparation and window creation
//      included, alternating processes, medians;
//   2. many openings after that in one process, alternating the two.
// Goals: the owner-drawn popup's first opening and its later openings each
// cost at most 1.5 times the plain menu's, and its first opening fits in one
// frame at 60 Hz.  Prints each goal as met or
// missed and exits non-zero when one is missed.
#include "app/MainWindow.h"
#include "core/SharedValues.h"
#include "menus/OwnerDrawnMenus.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace qm;

namespace {

constexpr int kOpenings = 300;
constexpr int kFreshProcesses = 21;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kRatioGoal = 1.5;

using Clock = std::chrono::steady_clock;

// Opens the popup, paints the whole of it and closes it; milliseconds.
double openAndPaint(QMenu* menu) {
    const auto start = Clock::now();
    menu->popup(QPoint(40, 40));
    QImage picture(menu->size(), QImage::Format_ARGB32_Premultiplied);
    menu->render(&picture);
    menu->hide();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double total(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum;
}

int failures = 0;

void verdict(const char* goal, bool met, double figure, double limit) {
    if (!met)
        ++failures;
    std::printf("  GOAL %-48s %s  (%.3f, limit %.3f)\n", goal, met ? "MET   " : "MISSED", figure,
                limit);
}

// A fresh process: the main window shown, then the first opening of its
// Modify popup or of a plain menu with the same entries; prints milliseconds.
int firstOpening(int argc, char** argv, bool ownerDrawn) {
    QApplication app(argc, argv);
    Shared().SchoolName = QStringLiteral("Green Hill Public School");
    MainWindow window(nullptr, nullptr);
    window.show();
    QCoreApplication::processEvents();
    QMenu* drawn = window.menuAction({QStringLiteral("Modify")})->menu();
    QMenu plain;
    plain.setSeparatorsCollapsible(false);
    plain.addActions(drawn->actions());
    std::printf("%.6f\n", openAndPaint(ownerDrawn ? drawn : &plain));
    return 0;
}

double firstOpeningInFreshProcess(bool ownerDrawn) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {ownerDrawn ? QStringLiteral("--first-drawn") : QStringLiteral("--first-plain")});
    bool ok = child.waitForFinished(-1) && child.exitCode() == 0;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok) {
        std::printf("a fresh process did not measure its first opening\n");
        std::exit(2);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && qstrcmp(argv[1], "--first-drawn") == 0)
        return firstOpening(argc, argv, true);
    if (argc == 2 && qstrcmp(argv[1], "--first-plain") == 0)
        return firstOpening(argc, argv, false);
    QApplication app(argc, argv);
    std::vector<double> freshPlain, freshDrawn;
    for (int i = 0; i < kFreshProcesses; ++i) {
        freshPlain.push_back(firstOpeningInFreshProcess(false));
        freshDrawn.push_back(firstOpeningInFreshProcess(true));
    }
    Shared().SchoolName = QStringLiteral("Green Hill Public School");

    MainWindow window(nullptr, nullptr);
    window.show();
    QMenu* drawn = window.menuAction({QStringLiteral("Modify")})->menu();
    QMenu plain;
    plain.setSeparatorsCollapsible(false);
    plain.addActions(drawn->actions());
    // Fonts and the style's caches are loaded by some other menu first, as at start.
    QMenu warmUp;
    warmUp.addAction(QStringLiteral("Warm up"));
    openAndPaint(&warmUp);
    QCoreApplication::processEvents();

    const double firstPlain = openAndPaint(&plain);
    const double firstDrawn = openAndPaint(drawn);
    std::vector<double> plainTimes;
    std::vector<double> drawnTimes;
    for (int i = 0; i < kOpenings; ++i) {
        plainTimes.push_back(openAndPaint(&plain));
        drawnTimes.push_back(openAndPaint(drawn));
    }

    int shown = 0;
    for (const QAction* action : drawn->actions())
        shown += action->isVisible() ? 1 : 0;
    std::printf("Popup \"Modify\": %d entries, %d shown; %d openings each\n",
                int(drawn->actions().size()), shown, kOpenings);
    std::printf("  first opening, fresh processes: plain median %.3f ms, owner-drawn median %.3f "
                "ms (%d each)\n",
                median(freshPlain), median(freshDrawn), kFreshProcesses);
    std::printf("  first opening in this process after a warm-up: plain %.3f ms, owner-drawn "
                "%.3f ms\n",
                firstPlain, firstDrawn);
    std::printf("  later openings     plain median %.3f ms, owner-drawn median %.3f ms\n",
                median(plainTimes), median(drawnTimes));
    std::printf("  all later openings plain %.1f ms, owner-drawn %.1f ms\n", total(plainTimes),
                total(drawnTimes));
    const double ratio = total(drawnTimes) / total(plainTimes);
    verdict("owner-drawn / plain, opening and painting", ratio <= kRatioGoal, ratio, kRatioGoal);
    const double firstRatio = median(freshDrawn) / median(freshPlain);
    verdict("first opening, fresh process: owner-drawn / plain", firstRatio <= kRatioGoal,
            firstRatio, kRatioGoal);
    verdict("first owner-drawn opening within a frame (ms)", median(freshDrawn) <= kFrameMs,
            median(freshDrawn), kFrameMs);
    std::printf("\n%d goal(s) missed\n", failures);
    return failures == 0 ? 0 : 1;
}
