#include "platform/FolderHandles.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace dupsweep {

namespace {

constexpr std::size_t kNoLimit = std::size_t{1} << 24;

// How many folder handles fit under a limit on open files.
std::size_t BudgetUnder(rlim_t limit, std::size_t keptFree) {
    if (limit == RLIM_INFINITY)
        return kNoLimit;
    return limit > keptFree ? static_cast<std::size_t>(limit - keptFree) : 0;
}

} // namespace

std::size_t OpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return limit.rlim_cur == RLIM_INFINITY ? kNoLimit : static_cast<std::size_t>(limit.rlim_cur);
}

// When there are more folders than the soft limit on open files leaves room
// for, that limit is raised as far as the hard one allows, for as long as the
// handles are held.
FolderHandles::FolderHandles(std::size_t folderCount, std::size_t keptFree)
    : m_count(folderCount), m_handles(std::make_unique<std::atomic<int>[]>(folderCount)),
      m_budget(0) {
    for (std::size_t i = 0; i < m_count; ++i)
        m_handles[i].store(kNotOpened, std::memory_order_relaxed);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (BudgetUnder(limit.rlim_cur, keptFree) < folderCount && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, folderCount + keptFree);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            m_loweredLimit = limit.rlim_cur;
            limit = raised;
        }
    }
    m_budget = BudgetUnder(limit.rlim_cur, keptFree);
}

FolderHandles::~FolderHandles() {
    for (std::size_t i = 0; i < m_count; ++i) {
        const int fd = m_handles[i].load(std::memory_order_relaxed);
        if (fd >= 0)
            close(fd);
    }
    rlimit limit{};
    if (m_loweredLimit && getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(*m_loweredLimit);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int FolderHandles::Get(std::uint32_t number, const std::string& folder) {
    std::atomic<int>& slot = m_handles[number];
    const int known = slot.load(std::memory_order_acquire);
    if (known != kNotOpened)
        return known;
    const bool budgeted = !folder.empty() && TakeFromBudget();
    const int fd = budgeted ? open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    int stored = kNotOpened;
    const bool first =
        slot.compare_exchange_strong(stored, fd < 0 ? -1 : fd, std::memory_order_acq_rel);
    if (first && fd >= 0)
        return fd;
    // Not opened, or another thread stored its answer first: that one holds.
    if (fd >= 0)
        close(fd);
    if (budgeted)
        m_budget.fetch_add(1, std::memory_order_relaxed);
    return first ? -1 : stored;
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
