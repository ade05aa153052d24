// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-bench-gui: times Start One through the real window.
//
//   dupsweep-bench-gui [--runs 5] [--delete-all] FOLDER
//
// Builds the main window (offscreen unless QT_QPA_PLATFORM says otherwise),
// lists FOLDER with +SubDir on, presses Start One RUNS times and prints each
// pass's time, the median, and the longest the window went without handling
// its events during a pass (a timer ticks every 5 ms to measure it). With
// --delete-all it then presses Del All once, which DELETES the listed
// copies in FOLDER, and prints the same figures for it.

#include "Main.h"
#include "PathText.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace dupsweep::gui;

namespace {

struct PassTiming {
    double seconds = 0;
    qint64 longestGapMs = 0;
};

// Presses a button and times it, with the longest stretch without events.
PassTiming TimeClick(TFormPD& form, const char* button) {
    PassTiming timing;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        timing.longestGapMs = std::max(timing.longestGapMs, sinceTick.restart());
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    ticker.stop();
    timing.longestGapMs = std::max(timing.longestGapMs, sinceTick.elapsed());
    timing.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return timing;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    bool deleteAll = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--delete-all") == 0)
            deleteAll = true;
        else
            folder = argv[i];
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: dupsweep-bench-gui [--runs N] [--delete-all] FOLDER\n");
        return 2;
    }

    TFormPD form;
    AddPathItem(*form.findChild<QListWidget*>(QStringLiteral("ListBoxDir")), folder);
    form.findChild<QCheckBox*>(QStringLiteral("CBoxSubDir"))->setChecked(true);
    form.show();
    QCoreApplication::processEvents();

    std::vector<double> seconds;
    qint64 longestGapMs = 0;
    for (int run = 0; run < runs; ++run) {
        const PassTiming timing = TimeClick(form, "ButtonSOne");
        seconds.push_back(timing.seconds);
        longestGapMs = std::max(longestGapMs, timing.longestGapMs);
        std::printf("pass %d: %.3f s, longest without events %lld ms\n", run + 1, timing.seconds,
                    static_cast<long long>(timing.longestGapMs));
    }
    std::printf("window: median %.3f s over %d passes, %zu listed, longest without events %lld "
                "ms\n%s\n",
                Median(seconds), runs, form.ListedPass().duplicates.size(),
                static_cast<long long>(longestGapMs), form.ListedPass().summary.c_str());
    if (deleteAll) {
        const std::size_t listed = form.ListedPass().duplicates.size();
        const PassTiming timing = TimeClick(form, "ButtonDuDelAll");
        std::printf("Del All of %zu entries: %.3f s, longest without events %lld ms, %zu left "
                    "listed\n",
                    listed, timing.seconds, static_cast<long long>(timing.longestGapMs),
                    form.ListedPass().duplicates.size());
    }
    return 0;
}
