#pragma once

#include "ListActions.h"
#include "SearchPass.h"

#include <chrono>
#include <functional>

namespace dupsweep {

// What the unattended cycle talks to. Wait returns after the interval, or
// earlier once a stop has been asked for.
struct WatchHost {
    std::function<bool()> StopRequested;
    std::function<void(std::chrono::milliseconds)> Wait;
    ProgressFn ShowProgress;
    std::function<void(const SearchResult&)> PassDone;
    DeletionReport Deleted;
};

// Until a stop is asked for: wait the interval, run a pass, delete what it
// listed. A stop during a pass ends it at once with nothing deleted; a
// deletion under way is finished first.
void RunWatch(const SearchInputs& inputs, std::chrono::milliseconds interval, const WatchHost& host,
              FileSystem& fs = PosixFileSystem::Instance());

} // namespace dupsweep
