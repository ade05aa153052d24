// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/InOrderJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace dupsweep;

TEST(InOrderJobs, RunsEveryJobOnceAndNeverMoreThanTheWindowAhead) {
    constexpr std::uint32_t kJobs = 200;
    constexpr std::uint32_t kAhead = 3;
    std::atomic<std::uint32_t> takenSoFar{0}; // raised before each Take lets workers move on
    std::atomic<bool> beyondWindow{false};
    std::atomic<int> runs[kJobs] = {};
    {
        InOrderJobs ahead(kJobs, kAhead, 2, [&](std::uint32_t job, std::stop_token) {
            if (job >= takenSoFar.load() + kAhead)
                beyondWindow = true;
            ++runs[job];
        });
        for (std::uint32_t job = 0; job < kJobs; ++job) {
            takenSoFar = job + 1;
            ahead.Take(job);
            EXPECT_EQ(runs[job].load(), 1) << job;
            EXPECT_TRUE(ahead.IsDone(job)) << job;
        }
    }
    EXPECT_FALSE(beyondWindow.load());
}

TEST(InOrderJobs, TakeRethrowsTheJobsFailureAndLaterJobsStillRun) {
    InOrderJobs ahead(3, 2, 2, [](std::uint32_t job, std::stop_token) {
        if (job == 1)
            throw std::runtime_error("job 1 failed");
    });
    EXPECT_NO_THROW(ahead.Take(0));
    try {
        ahead.Take(1);
        ADD_FAILURE() << "no failure surfaced";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "job 1 failed");
    }
    EXPECT_NO_THROW(ahead.Take(2));
}

// The taker runs the next jobs itself, in order and within the window, and
// a failure of one surfaces where it is taken.
TEST(InOrderJobs, TheTakerRunsJobsNoWorkerStartedWithinTheWindow) {
    std::vector<std::uint32_t> ran;
    InOrderJobs ahead(4, 2, 0, [&](std::uint32_t job, std::stop_token) {
        ran.push_back(job);
        if (job == 2)
            throw std::runtime_error("job 2 failed");
    });
    EXPECT_TRUE(ahead.RunOneHere());
    EXPECT_TRUE(ahead.RunOneHere());
    EXPECT_FALSE(ahead.RunOneHere()); // two ahead of none taken
    EXPECT_TRUE(ahead.IsDone(1));
    ahead.Take(0);
    EXPECT_TRUE(ahead.RunOneHere());
    ahead.Take(1);
    EXPECT_THROW(ahead.Take(2), std::runtime_error);
    EXPECT_TRUE(ahead.RunOneHere());
    EXPECT_FALSE(ahead.RunOneHere()); // none left
    ahead.Take(3);
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// Left early, as when the progress display ends a pass: the workers stop,
// also one in the middle of a job that waits for the stop, and are joined.
TEST(InOrderJobs, EndsWithJobsLeftAndAJobStillRunning) {
    std::atomic<int> started{0};
    {
        InOrderJobs ahead(100, 4, 2, [&](std::uint32_t job, std::stop_token stop) {
            ++started;
            if (job == 1) {
                while (!stop.stop_requested())
                    std::this_thread::yield();
            }
        });
        ahead.Take(0);
    }
    EXPECT_LE(started.load(), 1 + 4);
}

TEST(InOrderJobs, WaitingForAJobEndsAfterTheTimeoutOrWhenItHasRun) {
    std::atomic<bool> release{false};
    InOrderJobs ahead(1, 1, 1, [&](std::uint32_t, std::stop_token stop) {
        while (!release.load() && !stop.stop_requested())
            std::this_thread::yield();
    });
    EXPECT_FALSE(ahead.WaitDone(0, std::chrono::milliseconds(1)));
    EXPECT_FALSE(ahead.IsDone(0));
    release = true;
    while (!ahead.WaitDone(0, std::chrono::milliseconds(100))) {
    }
    EXPECT_TRUE(ahead.IsDone(0));
    ahead.Take(0);
}
