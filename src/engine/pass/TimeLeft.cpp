// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/TimeLeft.h"

#include <algorithm>

namespace dupsweep {

namespace {

using namespace std::chrono_literals;

constexpr auto kSampleEvery = 250ms;
// The pace is taken over this much of the recent past ...
constexpr auto kWindow = 10s;
// ... and said once it spans this much and its two halves agree this well.
constexpr auto kSteadyAfter = 4s;
constexpr double kSteadyRatio = 1.5;

double Rate(const auto& from, const auto& to) {
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    return seconds > 0 ? static_cast<double>(to.reached - from.reached) / seconds : 0;
}

} // namespace

void TimeLeft::Note(Clock::time_point now, std::uint64_t reached, std::uint64_t total) {
    if (reached < m_reached || total != m_total)
        m_samples.clear(); // another pass
    m_reached = reached;
    m_total = total;
    if (!m_samples.empty() && now - m_samples.back().at < kSampleEvery)
        return;
    m_samples.push_back({now, reached});
    while (now - m_samples.front().at > kWindow)
        m_samples.pop_front();
}

std::optional<std::chrono::seconds> TimeLeft::Estimate() const {
    if (m_samples.size() < 3 || m_samples.back().at - m_samples.front().at < kSteadyAfter)
        return std::nullopt;
    const Sample& middle = m_samples[m_samples.size() / 2];
    const double early = Rate(m_samples.front(), middle);
    const double late = Rate(middle, m_samples.back());
    if (early <= 0 || late <= 0 || early > late * kSteadyRatio || late > early * kSteadyRatio)
        return std::nullopt;
    const double rate = Rate(m_samples.front(), m_samples.back());
    const std::uint64_t left = m_total > m_reached ? m_total - m_reached : 0;
    return std::chrono::seconds(static_cast<std::int64_t>(static_cast<double>(left) / rate + 0.5));
}

std::string TimeLeftText(std::chrono::seconds left) {
    const std::int64_t s = left.count();
    if (s < 60) // to five seconds: a count that jumps by one each second says no more
        return "about " + std::to_string(std::max<std::int64_t>(5, (s + 4) / 5 * 5)) + " s left";
    const std::int64_t minutes = (s + 30) / 60;
    if (minutes < 60)
        return "about " + std::to_string(minutes) + " min left";
    return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) +
           " min left";
}

} // namespace dupsweep
