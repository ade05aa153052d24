// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderChanges.h"

namespace dupsweep {

std::unique_ptr<FolderChanges> OpenFolderChanges(std::string& whyNot) {
    whyNot = "instant removal is not available on Windows yet: the passes every N minutes "
             "remove the copies";
    return nullptr;
}

} // namespace dupsweep
