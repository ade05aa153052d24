// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/Watch.h"

#include "timed/FolderPins.h"

#include <algorithm>

namespace dupsweep {

namespace {

// A full pass and its deletion; false when a stop ended it.
bool FullPass(const SearchInputs& inputs, const PassHost& pass, const WatchHost& host,
              FileSystem& fs) {
    SearchResult result;
    try {
        result = RunSearchPass(inputs, pass, fs);
    } catch (const PassStopped&) {
        return false;
    }
    // A stopped pass has returned before this line, so neither callback sees a partial result and
    // nothing is deleted from one.
    if (host.PassDone)
        host.PassDone(result);
    const DeletionCounts counts =
        RemoveAllListed(result.duplicates, host.Deleted, fs, pass.StopRequested, host.Action);
    if (host.DeletionDone)
        host.DeletionDone(counts);
    // A stop during the deletion is caught here, after DeletionDone has been given the counts of
    // what was still done.
    return !StopAsked(pass.StopRequested);
}

void RunInstantWatch(const SearchInputs& inputs, std::chrono::milliseconds interval,
                     const WatchHost& host, const PassHost& pass, FileSystem& fs) {
    const InstantWatch& watch = *host.instant;
    InstantHost instantHost = watch.host;
    if (!instantHost.Deleted)
        instantHost.Deleted = host.Deleted;
    if (!instantHost.Now)
        instantHost.Now = InstantClock::now;
    // The loop reads the same clock as instant, so the times from NextDue can be compared with
    // nextPass.
    const auto now = instantHost.Now;
    const StopCheck& stop = pass.StopRequested;
    InstantRemoval instant(watch.changes, fs, instantHost, watch.settle, host.Action);
    FolderPins pins;
    InstantClock::time_point nextPass;
    // What the survey learned is let go during the pass: the two never
    // take their memory at once.
    const auto passThenSurvey = [&] {
        instant.Forget();
        // Read before the pass, so a change made while it runs is later than the time handed to
        // PassedOver.
        const auto began = now();
        const SearchInputs pinned = pins.Pin(inputs, fs);
        if (!FullPass(pinned, pass, host, fs))
            return false;
        instant.PassedOver(began);
        instant.Survey(pinned, stop);
        // The interval runs from the end of the survey, so a pass longer than the interval does
        // not by itself make the next one due at once.
        nextPass = now() + interval;
        return !StopAsked(stop);
    };
    if (!passThenSurvey())
        return;
    while (!StopAsked(stop)) {
        const auto at = now();
        if (instant.FullPassDue() || at >= nextPass) {
            if (!passThenSurvey())
                return;
            continue;
        }
        auto until = nextPass;
        if (const auto due = instant.NextDue())
            until = std::min(until, *due);
        // Rounded up: with 1200.4 ms left, a wait of 1200 would end too early and send the loop
        // round with nothing due, 1201 does not. A time already gone by gives 0, not a negative
        // wait.
        const auto timeout = std::max(std::chrono::ceil<std::chrono::milliseconds>(until - at),
                                      std::chrono::milliseconds(0));
        const std::vector<FolderChange> changes = watch.changes.Wait(timeout, watch.wake);
        if (StopAsked(stop))
            return;
        instant.Take(changes);
        // Also reached when the wait ran out, since a file falls due by time alone; the changes
        // are taken first so that judging knows of them.
        instant.JudgeQuiet(stop);
    }
}

} // namespace

void RunWatch(const SearchInputs& inputs, std::chrono::milliseconds interval, const WatchHost& host,
              FileSystem& fs) {
    PassHost pass = host.Pass;
    if (host.instant)
        return RunInstantWatch(inputs, interval, host, pass, fs);
    const StopCheck& stopRequested = pass.StopRequested;
    FolderPins pins;
    while (!stopRequested()) {
        host.Wait(interval);
        // Wait may have come back early because of a stop, and a whole pass would start without
        // this second check.
        if (stopRequested())
            return;
        SearchResult result;
        try {
            result = RunSearchPass(pins.Pin(inputs, fs), pass, fs);
        } catch (const PassStopped&) {
            return;
        }
        if (host.PassDone)
            host.PassDone(result);
        const DeletionCounts counts =
            RemoveAllListed(result.duplicates, host.Deleted, fs, stopRequested, host.Action);
        if (host.DeletionDone)
            host.DeletionDone(counts);
    }
}

} // namespace dupsweep
