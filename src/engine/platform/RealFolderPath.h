// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"

#include <string>

namespace dupsweep {

// The full path of the folder a given folder's text leads to, as the system
// names it: absolute, with every link resolved and no "." or ".." or doubled
// separator left. Empty when the system cannot tell, or when the text no
// longer leads to folder `expected` (the one a search listed there).
std::string RealFolderPath(const std::string& text, const FolderId& expected);

} // namespace dupsweep
