#include "Watch.h"

#include <exception>

namespace dupsweep {

namespace {

// Thrown from the progress step to end a pass when a stop is asked for.
struct PassStopped : std::exception {};

} // namespace

void RunWatch(const SearchInputs& inputs, std::chrono::milliseconds interval, const WatchHost& host,
              FileSystem& fs) {
    const ProgressFn progress = [&](const std::string& text) {
        if (host.StopRequested())
            throw PassStopped{};
        if (host.ShowProgress)
            host.ShowProgress(text);
    };
    while (!host.StopRequested()) {
        host.Wait(interval);
        if (host.StopRequested())
            return;
        SearchResult result;
        try {
            result = RunSearchPass(inputs, progress, fs);
        } catch (const PassStopped&) {
            return;
        }
        if (host.PassDone)
            host.PassDone(result);
        // A stop that came after the last progress step still deletes nothing.
        if (host.StopRequested())
            return;
        DeleteAllDuplicates(result.duplicates, host.Deleted, fs);
    }
}

} // namespace dupsweep
