// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/Countdown.h"
#include "text/IntText.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace dupsweep;

TEST(Countdown, OneMinuteRunsThePassOnTheSixtiethTickAndCountsAgain) {
    Countdown countdown;
    countdown.Start("1");
    std::vector<std::int32_t> shown;
    int passes = 0;
    for (int tick = 1; tick <= 60; ++tick) {
        if (countdown.Tick()) {
            EXPECT_EQ(tick, 60);
            ++passes;
            countdown.Restart("1");
        }
        // Read after any restart, so the sixtieth entry is the new cycle's 60 and not the 0 that
        // ended the old one.
        shown.push_back(countdown.Value());
    }
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(shown.front(), 59);
    // Index 58 holds the value after tick 59: 60 - 59 = 1.
    EXPECT_EQ(shown[58], 1);
    EXPECT_EQ(shown.back(), 60);
}

TEST(Countdown, InvalidMinutesChangeNothing) {
    Countdown countdown;
    countdown.Start("2");
    // One tick takes 120 to 119, so a refused text that reset the count to a full cycle would
    // show.
    countdown.Tick();
    // Fewer minutes than 1 would never reach a pass: refused like the rest.
    for (const char* text : {"", "5 ", "abc", "99999999", "0", "-1"}) {
        EXPECT_THROW(countdown.Start(text), ConvertError);
        EXPECT_EQ(countdown.Value(), 119);
        EXPECT_TRUE(countdown.Running());
    }
}

TEST(Countdown, MinutesTakeEffectOnlyForTheNextCycleAndStopThenStartBeginsAfresh) {
    Countdown countdown;
    countdown.Start("5");
    // Five minutes are 300 ticks; the loop stops after 299, so that the next one ends the cycle.
    for (int tick = 1; tick < 300; ++tick)
        ASSERT_FALSE(countdown.Tick());
    ASSERT_TRUE(countdown.Tick()); // the box now says 2: read only here
    countdown.Restart("2");
    EXPECT_EQ(countdown.Value(), 120);

    // Moves the count off 120, so that the 120 after the second start proves a fresh cycle, not a
    // resumed 119.
    countdown.Tick();
    countdown.Stop();
    EXPECT_FALSE(countdown.Running());
    EXPECT_EQ(countdown.Value(), 119);
    countdown.Start("2");
    EXPECT_TRUE(countdown.Running());
    EXPECT_EQ(countdown.Value(), 120);
}

TEST(Countdown, AFailedRestartLeavesZero) {
    Countdown countdown;
    countdown.Start("1");
    for (int tick = 1; tick < 60; ++tick)
        countdown.Tick();
    ASSERT_TRUE(countdown.Tick());
    // Both texts meet the same ended cycle, as the first refusal must leave the count at 0 too.
    for (const char* text : {"abc", "0"}) {
        EXPECT_THROW(countdown.Restart(text), ConvertError);
        EXPECT_EQ(countdown.Value(), 0);
    }
}
