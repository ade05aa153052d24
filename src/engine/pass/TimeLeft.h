// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace dupsweep {

// How long the content phase has left, from the pace at which it reaches its
// bytes: nothing until that pace has held for some seconds, as the first
// ones (a cold disk, a run of small files) say little of the rest.
class TimeLeft {
  public:
    using Clock = std::chrono::steady_clock;

    // The bytes reached of `total` at `now`; told as often as the host likes.
    // Fewer bytes, or another total, begin the count again (another pass).
    void Note(Clock::time_point now, std::uint64_t reached, std::uint64_t total);
    // The time left, once the pace is steady.
    std::optional<std::chrono::seconds> Estimate() const;

  private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t reached;
    };
    std::deque<Sample> m_samples; // one every little while, over the last seconds
    std::uint64_t m_reached = 0;
    std::uint64_t m_total = 0;
};

// "about 40 s left", "about 12 min left", "about 2 h 5 min left".
std::string TimeLeftText(std::chrono::seconds left);

} // namespace dupsweep
