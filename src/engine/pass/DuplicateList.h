// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/PathTable.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dupsweep {

// A listed file, with what a later deletion must find unchanged before it may
// remove it: the file itself and the retained file it duplicates.
struct ListedDuplicate {
    std::string path;
    FileStamp stamp;
    FilePlace place; // where the search found it, to reach it again the same way
    std::string retainedPath;
    FileStamp retainedStamp;
    FilePlace retainedPlace;
    std::string keptReason; // why a deletion kept it, once one has
};

// What keeping a copy for each owner took off a list.
struct OwnerSplit {
    std::size_t count = 0;
    std::uint64_t bytes = 0;
};

// The listed duplicates of a pass, in list order. A pass may list a million
// files, so an entry holds numbers into a table of paths, each folder once,
// and the stamps; its paths are made when it is read. Entries read as
// ListedDuplicate values.
class DuplicateList {
  public:
    DuplicateList() = default;
    DuplicateList(std::initializer_list<ListedDuplicate> entries);

    // The table the numbers given to Add refer to; the list keeps it.
    void UsePaths(std::shared_ptr<PathTable> paths);
    // Lists the file `number` of the table as a duplicate of `retained`.
    void Add(std::uint32_t number, const FileStamp& stamp, std::uint32_t retained,
             const FileStamp& retainedStamp);
    // Lists a file given by its paths; it goes into a table of the list's own.
    void push_back(const ListedDuplicate& listed);
    // Keeps of the table only the paths the entries use.
    void Compact();
    // Keeps one copy of each content for every owner, so that no user's
    // file goes for another user's copy. Among a retained file and the files
    // listed against it, the first of each owner in list order is kept (off
    // the list) and the later ones of that owner are listed against it.
    // Files of `unmappedOwner`, whose real owner the system does not tell,
    // are never listed. For the list a pass made, still in list order.
    OwnerSplit KeepOnePerOwner(std::optional<std::uint32_t> unmappedOwner);

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    ListedDuplicate operator[](std::size_t index) const;
    ListedDuplicate at(std::size_t index) const;
    std::string Path(std::size_t index) const;
    std::string RetainedPath(std::size_t index) const;
    // The listed file as the search found it (its size among it), without
    // making its paths.
    const FileStamp& Stamp(std::size_t index) const { return m_entries[index].stamp; }
    const std::string& KeptReason(std::size_t index) const;
    void SetKeptReason(std::size_t index, std::string reason);
    void Erase(std::size_t index);
    // Removes the entries whose flag is set, keeping the order of the others.
    void EraseMarked(const std::vector<bool>& marked);
    std::vector<std::string> Paths() const;

    class const_iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ListedDuplicate;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ListedDuplicate;
        const_iterator(const DuplicateList* list, std::size_t at) : m_list(list), m_at(at) {}
        ListedDuplicate operator*() const { return (*m_list)[m_at]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return {m_list, m_at++}; }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

      private:
        const DuplicateList* m_list;
        std::size_t m_at;
    };
    using iterator = const_iterator;
    using value_type = ListedDuplicate;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_entries.size()}; }

  private:
    struct Entry {
        std::uint32_t file;
        std::uint32_t retained;
        std::uint32_t reason; // into m_reasons, 0 for none
        FileStamp stamp;
        FileStamp retainedStamp;
    };
    std::uint32_t AddPath(const std::string& path, const FilePlace& place);
    PathTable& OwnPaths();

    std::shared_ptr<PathTable> m_paths;
    // A deque grows without moving what it holds: no moment holds the list twice.
    std::deque<Entry> m_entries;
    std::vector<std::string> m_reasons{std::string()};
};

} // namespace dupsweep
