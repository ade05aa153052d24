// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace dupsweep {

// What becomes of a listed copy once the removal's checks hold: deleted for
// good (the default), moved to the user's trash, or replaced by a hard link
// to, or a clone of, the file it duplicates. The last three can be undone.
enum class RemovalAction { Delete, Trash, HardLink, Reflink };

// The action's name as the command line and Options.txt write it:
// "delete", "trash", "hardlink", "reflink".
std::string_view ActionName(RemovalAction action);
// Nothing for any other text: an unknown name is never read as deletion.
std::optional<RemovalAction> ActionNamed(std::string_view name);
// What was done to a file: "deleted", "trashed", "linked", "cloned".
std::string_view ActionDone(RemovalAction action);

} // namespace dupsweep
