// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/TimeLeft.h"

#include <gtest/gtest.h>

using namespace dupsweep;
using namespace std::chrono_literals;

namespace {

// Tells `left` the bytes reached after each quarter second, at the pace
// `perSecond` gives for the second it is in, and gives its estimate after.
std::optional<std::chrono::seconds> Paced(TimeLeft& left, std::uint64_t total,
                                          const std::vector<std::uint64_t>& perSecond,
                                          std::uint64_t& reached,
                                          TimeLeft::Clock::time_point& now) {
    // Both reached and now belong to the caller, so a second call goes on from the same clock, and
    // the caller alone decides whether the bytes start over.
    for (const std::uint64_t pace : perSecond) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            now += 250ms;
            // Whole-number division, so the paces are multiples of 4: 48 gives 12 a quarter. A
            // remainder would be lost in every step and the totals would no longer add up.
            reached += pace / 4;
            left.Note(now, reached, total);
        }
    }
    return left.Estimate();
}

} // namespace

TEST(TimeLeft, IsSaidOnceThePaceHoldsAndFollowsIt) {
    const struct {
        const char* name;
        std::vector<std::uint64_t> perSecond;
        std::uint64_t total;
        std::optional<std::chrono::seconds> left;
    } cases[] = {
        {"too early", {100, 100, 100}, 1000, std::nullopt},
        {"steady", {100, 100, 100, 100, 100}, 1000, 5s}, // 500 left at 100 a second
        {"a stall", {100, 100, 100, 0, 0, 0}, 1000, std::nullopt},
        {"speeding up fourfold", {48, 48, 48, 200, 200, 200}, 10'000, std::nullopt},
        // The slow start has left the last ten seconds: 2144 reached, 600 left at 200.
        {"steady again", {48, 48, 48, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}, 2744, 3s},
    };
    for (const auto& c : cases) {
        // A new object for each case, as the paces it has seen shape its estimate.
        TimeLeft left;
        std::uint64_t reached = 0;
        TimeLeft::Clock::time_point now{};
        EXPECT_EQ(Paced(left, c.total, c.perSecond, reached, now), c.left) << c.name;
    }
}

TEST(TimeLeft, AnotherPassBeginsTheCountAgain) {
    TimeLeft left;
    std::uint64_t reached = 0;
    TimeLeft::Clock::time_point now{};
    // Without an estimate at this point, the nullopt expected below would prove nothing about
    // starting again.
    ASSERT_TRUE(Paced(left, 1000, {100, 100, 100, 100, 100}, reached, now));
    // The clock runs on and the total stays 1000, so the only sign of a new pass is the count
    // falling from 500 to 25 at the next note.
    reached = 0;
    EXPECT_EQ(Paced(left, 1000, {100}, reached, now), std::nullopt);
}

// Seconds go up to the next multiple of 5, with 5 as the least: 41 becomes 45, though 40 is
// nearer. 59 still reads as 60 s, while 60 is already a minute. From there on the seconds are
// dropped, as in 12 min 20 s.
TEST(TimeLeft, TextsRoundToWhatAPersonReads) {
    const std::pair<std::chrono::seconds, const char*> cases[] = {
        {0s, "about 5 s left"},
        {41s, "about 45 s left"},
        {59s, "about 60 s left"},
        {60s, "about 1 min left"},
        {12 * 60s + 20s, "about 12 min left"},
        {2h + 5min, "about 2 h 5 min left"},
    };
    for (const auto& [left, text] : cases)
        EXPECT_EQ(TimeLeftText(left), text) << left.count();
}
