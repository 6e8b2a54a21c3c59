// Condition bundles: posting, waiting, timed waits.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <type_traits>

#include "common/thrd/pkCondition.h"

namespace {

using Clock = std::chrono::steady_clock;

static_assert(!std::is_copy_constructible<conditionBundle>::value &&
                  !std::is_copy_assignable<conditionBundle>::value,
              "a copy would destroy the bundle's mutex and condition twice");

// Exercises a conditionBundle through its mutex and its posted flag. The fixture builds a fresh
// bundle for each of its tests and checks that deleting it succeeds. Successful waits are made
// with cb.mutex held, and a second thread posts where the wait has to be ended from outside.
// Durations come from the steady clock, so setting the system time does not disturb them.
long msSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pkInitCb(&cb), 0); }
    void TearDown() override { EXPECT_EQ(pkDeleteCb(&cb), 0); }
    conditionBundle cb;
};

TEST_F(BundleTest, TimedWaitWithoutPostTimesOut) {
    ASSERT_EQ(pkAcquireMutex(cb.mutex), 0);
    Clock::time_point t0 = Clock::now();
    // 1200 ms is one second plus a remainder, so losing either part would break the bounds below.
    EXPECT_EQ(pkTimedWaitCb(&cb, 1200), PK_RC_TIMED_OUT);
    long ms = msSince(t0);
    EXPECT_GE(ms, 1190);
    EXPECT_LT(ms, 2500);
    EXPECT_EQ(pkDoIhaveMutex(cb.mutex), 1);  // owner again after the wait
    pkReleaseMutex(cb.mutex);
}

TEST_F(BundleTest, TimedWaitEndsWithThePost) {
    ASSERT_EQ(pkAcquireMutex(cb.mutex), 0);
    // The delay normally lets the wait begin first. Should the post win, posted is already 1 and
    // the wait still returns 0.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pkPostCb(&cb);
    });
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pkTimedWaitCb(&cb, 5000), 0);
    // Well under the 5000 ms limit, so the post and not the timeout ended the wait.
    EXPECT_LT(msSince(t0), 4000);
    EXPECT_EQ(cb.posted, 1);
    EXPECT_EQ(pkDoIhaveMutex(cb.mutex), 1);
    pkReleaseMutex(cb.mutex);
    poster.join();
}

TEST_F(BundleTest, WaitAfterPostReturnsAtOnce) {
    ASSERT_EQ(pkPostCb(&cb), 0);
    ASSERT_EQ(pkAcquireMutex(cb.mutex), 0);
    EXPECT_EQ(pkWaitCb(&cb), 0);
    EXPECT_EQ(pkTimedWaitCb(&cb, 10), 0);  // posted is never reset by waiting
    pkReleaseMutex(cb.mutex);
}

TEST_F(BundleTest, WaitUntilPosted) {
    ASSERT_EQ(pkAcquireMutexNested(cb.mutex), 0);
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pkPostCb(&cb);
    });
    EXPECT_EQ(pkWaitCb(&cb), 0);
    EXPECT_EQ(cb.posted, 1);
    // The nesting count has to survive the wait: 1 before it, 1 after.
    EXPECT_EQ(cb.mutex->nesting, 1u);
    EXPECT_EQ(pkReleaseMutexNested(cb.mutex), 0);
    poster.join();
    EXPECT_FALSE(cb.mutex->owned.load());
}

TEST_F(BundleTest, WaitWithoutHoldingTheMutexIsRefused) {
    EXPECT_EQ(pkWaitCb(&cb), -1);
    EXPECT_EQ(pkTimedWaitCb(&cb, 10), -1);
}

TEST(Bundle, DeleteOfNull) {
    EXPECT_EQ(pkDeleteCb(nullptr), 0);
}

}  // namespace
