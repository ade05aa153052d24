// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/ListActions.h"
#include "actions/RemovalAction.h"
#include "pass/Scan.h"
#include "platform/ContentIndex.h"
#include "platform/FileSystem.h"
#include "platform/FolderChanges.h"
#include "platform/StopCheck.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dupsweep {

using InstantClock = std::chrono::steady_clock;

// What instant removal talks to, beside the folders it follows: its clock
// (a test's moves at will), where it tells what it could not follow or lost,
// and where each removal is recorded (before the file goes, as a pass's
// deletion records it) and then told with the time since the file's last
// change.
struct InstantHost {
    std::function<InstantClock::time_point()> Now = InstantClock::now;
    std::function<void(const std::string&)> Tell = {};
    DeletionReport Deleted = {};
    std::function<void(const DeletionOutcome&, std::chrono::milliseconds sinceLastChange)> Removed =
        {};
    // After each survey: how many folders are followed from now on.
    std::function<void(std::size_t folders)> Following = {};
};

// Between the full passes of a watch: files that arrive in the given folders
// are judged once they are quiet (no change for the settle time, and nobody
// writing them where the system can tell) against the files of their size,
// and an arriving file equal to one that comes before it in the pass's order
// is removed under the pass's rules and through the same removal. Only
// arriving files go: one that comes before its equal twin is left for the
// next full pass, which keeps it and removes the twin if it is unchanged by
// then.
//
// What it knows of the folders is what it listed after the last full pass
// (each file's size, folder and name, and each folder once), and the files
// that arrived since and stayed. A lost change, a given folder gone, or a new
// folder that cannot be followed makes a full pass due.
class InstantRemoval {
  public:
    InstantRemoval(FolderChanges& changes, FileSystem& fs, InstantHost host,
                   std::chrono::milliseconds settle, RemovalAction action = RemovalAction::Delete);

    // Follows the given folders (pinned as the pass had them) and those
    // below them, and learns what they hold, after a full pass.
    void Survey(const SearchInputs& inputs, const StopCheck& stop = {});
    // Lets go of what Survey learned, so that a full pass has the memory.
    void Forget();
    // A full pass that began at `passBegan` has judged every file then
    // there: the files waiting since before it wait no more.
    void PassedOver(InstantClock::time_point passBegan);

    // What the system told; files that arrived wait until they are quiet.
    void Take(const std::vector<FolderChange>& changes);
    // When the next waiting file may be judged; none while nothing waits.
    std::optional<InstantClock::time_point> NextDue() const;
    // Judges every waiting file that is quiet by now. A stop lets the
    // removal under way finish and leaves the others waiting.
    void JudgeQuiet(const StopCheck& stop = {});

    // Something was missed: the next full pass is due now.
    bool FullPassDue() const { return m_fullPassDue; }
    std::size_t Waiting() const { return m_waiting.size(); }
    // Files known, folders followed.
    std::size_t KnownFiles() const { return m_known.size() + m_added.size(); }
    std::size_t FollowedFolders() const { return m_folderOfWatch.size(); }

  private:
    struct Known {
        std::uint64_t size = 0;
        std::uint32_t folder = 0;
        std::uint32_t nameAt = 0; // into m_names, ended by a 0 byte
    };
    struct Arrival {
        InstantClock::time_point lastChange;
        InstantClock::time_point due;
    };
    using WaitingKey = std::pair<int, std::string>; // the folder's watch and the name

    bool Matches(std::string_view name) const;
    // Follows folder `number`, open as `handle`, and lists it: its files
    // are learned, or wait as arrivals; its folders are recorded to be
    // walked too.
    void FollowAndList(std::uint32_t number, const FolderHandle& handle, bool arrivals,
                       std::vector<std::uint32_t>& toWalk);
    void FolderArrived(std::uint32_t parent, const std::string& name);
    void Judge(const WaitingKey& key, const Arrival& waiting, FolderWalker& walker,
               FolderWalker& other, bool& requeue);
    std::string OrderPath(std::uint32_t folder, std::string_view name) const;
    std::string_view NameOf(const Known& known) const;
    void Remember(std::uint64_t size, std::uint32_t folder, std::string_view name);
    void MakeFullPassDue(const std::string& why);

    FolderChanges& m_changes;
    FileSystem& m_fs;
    InstantHost m_host;
    std::chrono::milliseconds m_settle;
    RemovalAction m_action;
    SearchInputs m_inputs;

    std::vector<FolderRecord> m_folders;
    std::vector<std::uint32_t> m_givenOf;  // by folder: its given folder's number
    std::vector<std::string> m_realRootOf; // by folder number of a given folder, else empty
    std::unordered_map<int, std::uint32_t> m_folderOfWatch;
    std::vector<Known> m_known; // by size, from the survey
    std::multimap<std::uint64_t, Known> m_added;
    std::string m_names;
    std::map<WaitingKey, Arrival> m_waiting;
    // The first bytes' digest of the twins read so far, until Forget.
    std::unordered_map<const Known*, ContentDigest> m_headOf;
    // Arrivals kept when their removal failed, as they were then, until Forget.
    std::map<WaitingKey, FileStamp> m_keptAsIs;
    bool m_fullPassDue = false;
    bool m_surveying = false;     // what is listed goes to m_known, to be sorted once
    std::size_t m_unfollowed = 0; // folders of the last survey that could not be followed
};

} // namespace dupsweep
