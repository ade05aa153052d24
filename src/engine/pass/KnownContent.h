// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ContentIndex.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

namespace dupsweep {

// A pass's use of a content index. An entry counts only when every field of
// the file's stamp now equals the recorded one, on the same file system and
// device, and the file had last changed at least kTrustMarginNs before it was
// read. Even then it only ever proves files different.
//
// Threads: Recall, Learn and FileSystemOf may be called from several threads.
class KnownContent {
  public:
    // `readAtNs` is no later than the pass's first read (the system clock):
    // it stands for the moment of every read the pass makes. The index is
    // ready for the pass.
    KnownContent(ContentIndex& index, std::int64_t readAtNs);

    std::optional<KnownFile> Recall(std::uint64_t fileSystem, const FileStamp& now,
                                    std::uint32_t firstLength) const;
    // Recall for each of many files at once: `known(i, file)` for each the
    // index knows and trusts, in no particular order.
    struct Ask {
        std::uint64_t fileSystem = 0;
        FileStamp now;
        std::uint32_t firstLength = 0;
    };
    void RecallEach(std::span<const Ask> asks,
                    const std::function<void(std::size_t, const KnownFile&)>& known) const;
    // Whether the index may know any file at all: where it knows none (a
    // first pass), no file need be recalled.
    bool MayKnowAny() const { return m_mayKnowAny; }
    // Whether files of that file system and device may be known at all.
    bool MayKnow(std::uint64_t fileSystem, std::uint64_t device) const {
        return m_index.MayKnow(fileSystem, device);
    }
    void Learn(std::uint64_t fileSystem, const FileStamp& opened, std::uint32_t firstLength,
               const ContentDigest& first, const ContentDigest* whole,
               const std::uint32_t* crc = nullptr);

    // The file system id of `device`, asked of the system once a pass through `ask`.
    template <class Ask> std::uint64_t FileSystemOf(std::uint64_t device, const Ask& ask) {
        if (const std::optional<std::uint64_t> known = KnownFileSystemOf(device))
            return *known;
        const std::uint64_t id = ask();
        std::lock_guard lock(m_mutex);
        return m_fileSystems.emplace(device, id).first->second;
    }

    // The file system id of `device` where this pass asked for it before.
    std::optional<std::uint64_t> KnownFileSystemOf(std::uint64_t device) {
        std::lock_guard lock(m_mutex);
        const auto found = m_fileSystems.find(device);
        if (found == m_fileSystems.end())
            return std::nullopt;
        return found->second;
    }

  private:
    static std::optional<KnownFile> Trusted(const std::optional<IndexEntry>& entry,
                                            const FileStamp& now, std::uint32_t firstLength);

    ContentIndex& m_index;
    const std::int64_t m_readAtNs;
    const bool m_mayKnowAny;
    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::uint64_t> m_fileSystems; // by device
};

} // namespace dupsweep
