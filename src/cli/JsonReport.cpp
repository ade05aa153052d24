// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonReport.h"

#include "text/TerminalText.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace dupsweep::cli {

namespace {

using nlohmann::ordered_json;

// A path or a reason as JSON: the text itself where it is UTF-8, so that a
// decoded string is the path, backslashes and all; else an object whose one
// field, "escaped", spells its bytes (EscapeForJson), which no string could
// hold.
ordered_json TextValue(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return ordered_json{{"escaped", EscapeForJson(bytes)}};
}

// The groups in the order of their first listed file; within a group the
// listed files keep list order. A group is its kept file: a key whose
// candidates differ in content has one kept file, and one group, per content.
ordered_json Groups(const DuplicateList& listed) {
    ordered_json groups = ordered_json::array();
    std::unordered_map<std::string, std::size_t> groupOfKept;
    for (const ListedDuplicate& file : listed) {
        auto [at, added] = groupOfKept.try_emplace(file.retainedPath, groups.size());
        if (added) {
            groups.push_back({{"size", file.retainedStamp.size},
                              {"kept", TextValue(file.retainedPath)},
                              {"listed", ordered_json::array()}});
        }
        groups[at->second]["listed"].push_back(TextValue(file.path));
    }
    return groups;
}

ordered_json Failures(const std::vector<ReadFailure>& failures) {
    ordered_json list = ordered_json::array();
    for (const ReadFailure& failure : failures) {
        list.push_back({{"type", failure.what == ReadFailure::What::Folder ? "folder" : "file"},
                        {"path", TextValue(failure.path)},
                        {"reason", TextValue(failure.reason)}});
    }
    return list;
}

} // namespace

std::string FindReportJson(const SearchResult& result, const std::vector<ReadFailure>& failures) {
    const SearchTotals& totals = result.totals;
    ordered_json document = {{"summary",
                              {{"scanned_files", totals.scannedCount},
                               {"scanned_bytes", totals.scannedSize},
                               {"tested_files", totals.candidateCount},
                               {"listed_files", totals.duplicateCount},
                               {"listed_bytes", totals.duplicateSize},
                               {"unreadable", failures.size()},
                               {"owners_differ", totals.ownersDifferCount},
                               {"read_files", totals.readCount},
                               {"known_files", totals.knownCount},
                               {"text", TextValue(result.summary)}}},
                             {"groups", Groups(result.duplicates)},
                             {"unreadable", Failures(failures)}};
    return JsonControlsEscaped(document.dump(2)) + "\n";
}

} // namespace dupsweep::cli
