// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/Candidates.h"
#include "pass/KnownContent.h"
#include "pass/PassHost.h"
#include "pass/SearchResult.h"
#include "platform/FileSystem.h"

namespace dupsweep {

// The content phase of a pass: each candidate, in list order, looked up again
// at its turn (with a progress text when it is found) and decided by the
// rules of ContentVerdicts; its duplicates are appended to `result`.
//
// Reading files is most of the work, so helper threads judge the groups that
// are judged as a whole ahead, in the order their first candidates come up,
// while this thread looks up each candidate at its turn and reports its
// progress at once. The decisions follow in list order, each as soon as its
// group's verdicts are in, a bounded number of turns behind; while they wait,
// the host's WhileWaiting is called a few times a second, and ShowAmount with
// the bytes read meanwhile, as it is while this thread reads a large file. Files that cannot
// be opened or read are reported to `failures` wherever that is found; files
// that are gone are not. When descriptors run out, the helpers stop and close
// their files, and this thread goes on alone, trying again what failed for
// want of them. With `known`, groups leave unread the files its index shows
// to begin unlike every other of their size, and it learns what is read.
//
// Threads: the host's StopRequested is asked from the helper threads too;
// everything else the host offers is called on this thread only.
void RunContentPhase(const Candidates& candidates, SearchResult& result, FileSystem& fs,
                     const PassHost& host, FailureLog& failures, KnownContent* known = nullptr);

} // namespace dupsweep
