// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-bench-gui: times Start One through the real window, and the
// duplicate list at scale.
//
//   dupsweep-bench-gui [--runs 5] [--delete-all] FOLDER
//   dupsweep-bench-gui --list N
//
// Builds the main window (offscreen unless QT_QPA_PLATFORM says otherwise),
// lists FOLDER with +SubDir on, presses Start One RUNS times and prints each
// pass's time, the median, and the longest the window went without handling
// its events during a pass (a timer ticks every 5 ms to measure it), then the
// process's peak resident memory (VmHWM). With --delete-all it then presses
// Del All once, which DELETES the listed copies in FOLDER, and prints the
// same figures for it.
//
// With --list it makes N made-up entries instead of a pass, and times putting
// them into the window's list until it is laid out and painted, then
// scrolling through it: to the bottom, to the middle, and a hundred jumps.

#include "Main.h"
#include "PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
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
    // The job runs on the window's worker; it has ended when the window
    // shows its outcome.
    QEventLoop ended;
    QObject::connect(&form, &TFormPD::workDone, &ended, [&] {
        if (!form.Working())
            ended.quit();
    });
    form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    if (form.Working())
        ended.exec();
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

// The process's resident memory in KiB as the kernel counts it: `field` is
// "VmHWM:" for the peak, "VmRSS:" for now, "RssFile:" for the pages of files
// (Qt's and the other libraries' code, which every Qt program shares).
long ResidentKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

long PeakResidentKiB() {
    return ResidentKiB("VmHWM:");
}

double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Entries whose paths look like those of a tree: folders of 100 files, each
// with its kept file in a folder of originals.
dupsweep::SearchResult MadeUpPass(int entries) {
    dupsweep::SearchResult pass;
    for (int i = 0; i < entries; ++i) {
        dupsweep::ListedDuplicate listed;
        listed.path =
            "/home/user/photos/" + std::to_string(i / 100) + "/IMG_" + std::to_string(i) + ".jpg";
        listed.retainedPath = "/home/user/originals/" + std::to_string(i / 100) + "/IMG_" +
                              std::to_string(i) + ".jpg";
        listed.stamp.size = 1'000'000 + static_cast<std::uint64_t>(i);
        if (i % 1000 == 0)
            listed.keptReason = "changed since the search";
        pass.duplicates.push_back(std::move(listed));
    }
    return pass;
}

// Fills the list with `entries` rows, then scrolls it as a user would.
void TimeList(TFormPD& form, int entries) {
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("ListBoxDubl"));
    dupsweep::SearchResult pass = MadeUpPass(entries);
    QElapsedTimer clock;
    clock.start();
    form.SetListedPass(std::move(pass));
    QCoreApplication::processEvents(); // the view lays the rows out
    list->viewport()->repaint();
    std::printf("fill %d entries: %.4f s (laid out and painted)\n", entries, Seconds(clock));

    const auto timeScroll = [&](const char* what, const auto& scroll) {
        clock.start();
        scroll();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        std::printf("%s: %.4f s\n", what, Seconds(clock));
    };
    timeScroll("scroll to the bottom", [&] { list->scrollToBottom(); });
    timeScroll("scroll to the middle",
               [&] { list->scrollTo(list->model()->index(entries / 2, 0)); });
    std::mt19937 random(1);
    double longest = 0;
    clock.start();
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer step;
        step.start();
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(std::uniform_int_distribution<int>(0, bar->maximum())(random));
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        longest = std::max(longest, Seconds(step));
    }
    std::printf("100 jumps to random places: %.4f s, longest %.4f s\n", Seconds(clock), longest);
    std::printf("listed %zu, peak resident %ld KiB\n", form.ListedPass().duplicates.size(),
                PeakResidentKiB());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    int listEntries = 0;
    bool deleteAll = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc)
            listEntries = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--delete-all") == 0)
            deleteAll = true;
        else
            folder = argv[i];
    }
    if (folder.empty() && listEntries == 0) {
        std::fprintf(stderr, "usage: dupsweep-bench-gui [--runs N] [--delete-all] FOLDER\n"
                             "       dupsweep-bench-gui --list N\n");
        return 2;
    }

    TFormPD form;
    AddPathItem(*form.findChild<QListWidget*>(QStringLiteral("ListBoxDir")), folder);
    form.findChild<QCheckBox*>(QStringLiteral("CBoxSubDir"))->setChecked(true);
    form.show();
    QCoreApplication::processEvents();
    if (listEntries > 0) {
        TimeList(form, listEntries);
        return 0;
    }

    std::vector<double> seconds;
    qint64 longestGapMs = 0;
    for (int run = 0; run < runs; ++run) {
        const PassTiming timing = TimeClick(form, "ButtonSOne");
        seconds.push_back(timing.seconds);
        longestGapMs = std::max(longestGapMs, timing.longestGapMs);
        std::printf("pass %d: %.3f s, longest without events %lld ms, peak resident %ld KiB\n",
                    run + 1, timing.seconds, static_cast<long long>(timing.longestGapMs),
                    PeakResidentKiB());
    }
    std::printf("window: median %.3f s over %d passes, %zu listed, longest without events %lld "
                "ms\n%s\n",
                Median(seconds), runs, form.ListedPass().duplicates.size(),
                static_cast<long long>(longestGapMs), form.ListedPass().summary.c_str());
    std::printf("window peak resident: %ld KiB, resident now %ld KiB, of it library pages %ld "
                "KiB\n",
                PeakResidentKiB(), ResidentKiB("VmRSS:"), ResidentKiB("RssFile:"));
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
