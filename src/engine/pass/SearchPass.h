// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/PassHost.h"
#include "pass/Scan.h"
#include "pass/SearchResult.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/StopCheck.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

// One whole search pass: scan, size phase, content phase.
SearchResult RunSearchPass(const SearchInputs& inputs, const PassHost& host,
                           FileSystem& fs = SystemFileSystem());
// The same for a host that shows progress only.
SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs = SystemFileSystem(), const WaitingFn& WhileWaiting = {});

} // namespace dupsweep
