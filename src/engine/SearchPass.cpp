#include "SearchPass.h"

#include "CRC32.h"
#include "FileCompare.h"
#include "Keys.h"
#include "TextList.h"

#include <algorithm>
#include <unordered_map>

namespace dupsweep {

namespace {

// A ContentKey, held as the two numbers its text is made of: equal texts
// exactly when both numbers are equal.
struct ContentKeyValue {
    std::uint32_t crc;
    std::uint64_t size;
    bool operator==(const ContentKeyValue&) const = default;
};

struct ContentKeyHash {
    std::size_t operator()(const ContentKeyValue& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.size * 0x9E3779B97F4A7C15ull ^ k.crc);
    }
};

struct RetainedFile {
    std::string path;
    FileStamp stamp;
};

using ContentKeySet =
    std::unordered_map<ContentKeyValue, std::vector<RetainedFile>, ContentKeyHash>;

void ScanPhase(const SearchInputs& inputs, ScanLists& lists, const ScanHost& host) {
    for (const std::string& folderText : inputs.folders) {
        const std::string folder = folderText + "/";
        for (const std::string& mask : inputs.masks) {
            ScanFolder(folder, mask, lists, host);
            if (inputs.subfolders)
                ScanSubfolders(folder, mask, lists, host);
        }
    }
}

// Every path whose size occurs at least twice, sorted and without repeats.
std::vector<std::string> SizePhase(ScanLists& lists, SearchTotals& totals) {
    auto& keys = lists.SizeKeys;
    std::sort(keys.begin(), keys.end(),
              [](const SizeKeyEntry& a, const SizeKeyEntry& b) { return a.size < b.size; });
    std::vector<std::string> candidates;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i + 1;
        while (end < keys.size() && keys[end].size == keys[i].size)
            ++end;
        if (end - i >= 2) {
            for (std::size_t k = i; k < end; ++k)
                candidates.push_back(std::move(lists.ScannedFiles[keys[k].fileNumber]));
        }
        i = end;
    }
    totals.scannedCount = static_cast<std::int32_t>(keys.size());
    for (const SizeKeyEntry& key : keys)
        totals.scannedSize += key.size;
    lists = ScanLists{};
    SortUnique(candidates);
    return candidates;
}

// Decides one candidate that the lookup found. A file is listed only when its
// bytes equal those of a retained file of its key that is another file;
// a match in checksum and size alone is not enough.
void DecideCandidate(const std::string& path, const FileStamp& found, ContentKeySet& contentKeys,
                     SearchResult& result) {
    std::uint32_t crc = 0;
    std::int16_t readError = 0;
    FileStamp opened;
    FileCRC32(path, crc, readError, &opened);
    if (readError != 0 || !opened.SameFile(found) || opened.size != found.size)
        return; // unreadable, or changed between lookup and read

    auto& retained = contentKeys[ContentKeyValue{crc, found.size}];
    for (const RetainedFile& original : retained) {
        if (original.stamp.SameFile(opened))
            return; // the same file reached twice: never its own duplicate
    }
    for (const RetainedFile& original : retained) {
        switch (CompareFiles(path, opened, original.path, original.stamp)) {
        case Comparison::Same:
            result.duplicates.push_back({path, opened, original.path, original.stamp});
            result.totals.duplicateSize += found.size;
            return;
        case Comparison::Failed:
            return;
        case Comparison::Different:
            break;
        }
    }
    retained.push_back({path, opened});
}

void ContentPhase(const std::vector<std::string>& candidates, ContentKeySet& contentKeys,
                  SearchResult& result, const ProgressFn& ShowProgress, FileSystem& fs) {
    const auto count = static_cast<std::int32_t>(candidates.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string& path = candidates[static_cast<std::size_t>(i)];
        const auto found = fs.LookupFile(path);
        if (!found)
            continue;
        try {
            DecideCandidate(path, *found, contentKeys, result);
        } catch (...) {
            // A candidate that cannot be read or recorded is passed over silently.
        }
        ShowProgress(CandidateProgressText(count, i, path));
    }
}

} // namespace

std::vector<std::string> SearchResult::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(duplicates.size());
    for (const auto& d : duplicates)
        paths.push_back(d.path);
    return paths;
}

SearchResult RunSearchPass(const SearchInputs& inputs, const ProgressFn& ShowProgress,
                           FileSystem& fs) {
    SearchResult result;
    std::vector<std::string> candidates;
    {
        ScanLists lists;
        ScanPhase(inputs, lists, ScanHost{fs, ShowProgress});
        candidates = SizePhase(lists, result.totals);
    }
    result.totals.candidateCount = static_cast<std::int32_t>(candidates.size());
    {
        ContentKeySet contentKeys;
        ContentPhase(candidates, contentKeys, result, ShowProgress, fs);
    }
    result.totals.duplicateCount = static_cast<std::int32_t>(result.duplicates.size());
    result.summary = SummaryText(result.totals);
    return result;
}

std::string SummaryText(const SearchTotals& t) {
    return "All scan files=" + std::to_string(t.scannedCount) +
           " All scan files size =" + GroupDigits(std::to_string(t.scannedSize)) +
           " All test=" + std::to_string(t.candidateCount) + " Dubl- " +
           std::to_string(t.duplicateCount) +
           " Size dubl= " + GroupDigits(std::to_string(t.duplicateSize));
}

std::string CandidateProgressText(std::int32_t candidateCount, std::int32_t index,
                                  const std::string& path) {
    return "All=" + std::to_string(candidateCount - 1) + " Tek- " + std::to_string(index) +
           "Test " + path;
}

} // namespace dupsweep
