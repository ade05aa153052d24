// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/Watch.h"

#include "timed/FolderPins.h"

namespace dupsweep {

void RunWatch(const SearchInputs& inputs, std::chrono::milliseconds interval, const WatchHost& host,
              FileSystem& fs) {
    PassHost pass = host.Pass;
    if (!pass.ShowProgress)
        pass.ShowProgress = [](const std::string&) {}; // a pass shows every step
    const StopCheck& stopRequested = pass.StopRequested;
    FolderPins pins;
    while (!stopRequested()) {
        host.Wait(interval);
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
