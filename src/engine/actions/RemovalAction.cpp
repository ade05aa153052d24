// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/RemovalAction.h"

#include <array>

namespace dupsweep {

namespace {

// One table ties each removal action to its two words. An action finds its row by position, while
// a name is searched for and gives nothing when no row matches.
struct ActionWords {
    RemovalAction action;
    std::string_view name;
    std::string_view done;
};

// The rows must stand in the order of the enum's values, since WordsOf uses the value as index:
// Reflink is 3, the fourth row.
constexpr std::array<ActionWords, 4> kActions = {{
    {RemovalAction::Delete, "delete", "deleted"},
    {RemovalAction::Trash, "trash", "trashed"},
    {RemovalAction::HardLink, "hardlink", "linked"},
    {RemovalAction::Reflink, "reflink", "cloned"},
}};

const ActionWords& WordsOf(RemovalAction action) {
    return kActions[static_cast<std::size_t>(action)];
}

} // namespace

std::string_view ActionName(RemovalAction action) {
    return WordsOf(action).name;
}

std::optional<RemovalAction> ActionNamed(std::string_view name) {
    for (const ActionWords& words : kActions)
        if (words.name == name)
            return words.action;
    return std::nullopt;
}

std::string_view ActionDone(RemovalAction action) {
    return WordsOf(action).done;
}

} // namespace dupsweep
