// SPDX-License-Identifier: GPL-3.0-or-later
#include "Watch.h"

#include "FolderPins.h"

namespace dupsweep {

// Repeats wait, search and deletion until a stop is asked for, waiting before the first pass too.
// The folder pins live across the cycles, and PassHost hands the host's callbacks to the search.
// StopRequested and Wait are called unchecked, so the host must set both.
void RunWatch(const SearchInputs& inputs, std::chrono::milliseconds interval, const WatchHost& host,
              FileSystem& fs) {
    PassHost passHost;
    passHost.ShowProgress = [&](const std::string& text) {
        if (host.ShowProgress)
            host.ShowProgress(text);
    };
    passHost.ShowAmount = host.ShowAmount;
    passHost.ReportFailure = host.ReportFailure;
    passHost.StopRequested = host.StopRequested;
    FolderPins pins;
    while (!host.StopRequested()) {
        host.Wait(interval);
        // Wait may return early because of a stop, so its return alone must not start a pass.
        if (host.StopRequested())
            return;
        SearchResult result;
        try {
            result = RunSearchPass(pins.Pin(inputs, fs), passHost, fs);
        } catch (const PassStopped&) {
            return;
        }
        if (host.PassDone)
            host.PassDone(result);
        const DeletionCounts counts = DeleteAllDuplicates(result.duplicates, host.Deleted, fs,
                                                          host.StopRequested, host.Action);
        if (host.DeletionDone)
            host.DeletionDone(counts);
    }
}

} // namespace dupsweep
