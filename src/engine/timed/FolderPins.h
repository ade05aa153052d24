// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/Scan.h"
#include "platform/FileSystem.h"

#include <string>
#include <unordered_map>

namespace dupsweep {

// The given folders of passes that repeat unattended (watch, the window's
// timed mode), each pinned to the folder its text led to at the first pass
// that reached it. A later pass searches a text only while it still leads
// to that folder: one that leads to another (renamed away and replaced by a
// link, say) is reported and not searched, so nothing in it is deleted. A
// folder that could not be reached has no pin until a pass reaches it.
class FolderPins {
  public:
    // The inputs of the next pass, each folder text with its pin; a text not
    // pinned yet is pinned to the folder it leads to now, if any.
    SearchInputs Pin(SearchInputs inputs, FileSystem& fs);

  private:
    std::unordered_map<std::string, FolderId> m_pins; // by folder text
};

} // namespace dupsweep
