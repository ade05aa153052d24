// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/FolderHandles.h"

#include "platform/OpenFileLimit.h"

namespace dupsweep {

namespace {

// How many folder handles fit under a limit on open files.
std::size_t BudgetUnder(std::size_t limit, std::size_t keptFree) {
    return limit > keptFree ? limit - keptFree : 0;
}

// Marks a folder that could not be reached, for a reason that lasts.
FolderHandle g_unreachable;

SystemError Unreachable() {
    return {SystemError::Kind::Replaced, "its folder is no longer the one searched"};
}

// A handle held by the table, lent without ownership.
std::shared_ptr<const FolderHandle> Lent(const FolderHandle* handle) {
    return std::shared_ptr<const FolderHandle>(std::shared_ptr<const FolderHandle>(), handle);
}

} // namespace

FolderHandles::FolderHandles(const std::vector<FolderRecord>& folders, std::size_t keptFree)
    : m_folders(folders), m_handles(std::make_unique<std::atomic<FolderHandle*>[]>(folders.size())),
      m_budget(BudgetUnder(OpenFileLimit(), keptFree)) {
    for (std::size_t i = 0; i < m_folders.size(); ++i)
        m_handles[i].store(nullptr, std::memory_order_relaxed);
}

FolderHandles::~FolderHandles() {
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        FolderHandle* handle = m_handles[i].load(std::memory_order_relaxed);
        if (handle != &g_unreachable)
            delete handle;
    }
}

std::shared_ptr<const FolderHandle> FolderHandles::Get(std::uint32_t number, SystemError& error) {
    // The folders from this one up to the nearest one held, or to its given
    // folder, deepest first: each is opened in the one above it, on a stack
    // of numbers rather than the thread's, however deep the folder lies.
    std::vector<std::uint32_t> missing;
    std::shared_ptr<const FolderHandle> above;
    for (std::uint32_t folder = number;;) {
        const FolderHandle* known = m_handles[folder].load(std::memory_order_acquire);
        if (known == &g_unreachable) {
            error = Unreachable();
            return nullptr;
        }
        if (known) {
            above = Lent(known);
            break;
        }
        missing.push_back(folder);
        if (m_folders[folder].parent == FolderRecord::kNoParent)
            break;
        folder = m_folders[folder].parent;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        above = Hold(*folder, above.get(), error);
        if (!above)
            return nullptr;
    }
    return above;
}

std::shared_ptr<const FolderHandle>
FolderHandles::Hold(std::uint32_t number, const FolderHandle* parent, SystemError& error) {
    std::atomic<FolderHandle*>& slot = m_handles[number];
    FolderHandle* known = nullptr;
    FolderHandle opened = Open(number, parent, error);
    if (!opened.IsOpen()) {
        if (error.kind != SystemError::Kind::TooManyOpen)
            slot.compare_exchange_strong(known, &g_unreachable, std::memory_order_acq_rel);
        return nullptr;
    }
    if (!TakeFromBudget())
        return std::make_shared<const FolderHandle>(std::move(opened));
    auto held = std::make_unique<FolderHandle>(std::move(opened));
    if (slot.compare_exchange_strong(known, held.get(), std::memory_order_acq_rel))
        return Lent(held.release());
    // Another thread stored its answer first: that one holds.
    m_budget.fetch_add(1, std::memory_order_relaxed);
    if (known == &g_unreachable) {
        error = Unreachable();
        return nullptr;
    }
    return Lent(known);
}

FolderHandle FolderHandles::Open(std::uint32_t number, const FolderHandle* parent,
                                 SystemError& error) {
    const FolderRecord& record = m_folders[number];
    FolderHandle handle;
    if (record.parent == FolderRecord::kNoParent) {
        handle = FolderHandle::OpenGiven(record.part.substr(0, record.rootLength), error);
    } else {
        handle = parent->OpenSubfolder(record.Name(), error);
    }
    // Read before the handle is shared between threads.
    if (handle.IsOpen() && record.id.Known() && handle.Id() != record.id) {
        error = Unreachable();
        return {};
    }
    return handle;
}

bool FolderHandles::TakeFromBudget() {
    std::size_t left = m_budget.load(std::memory_order_relaxed);
    do {
        if (left == 0)
            return false;
    } while (!m_budget.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
    return true;
}

} // namespace dupsweep
