// Threads: identity, delay, creation and the main-thread capture.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "common/thrd/psThread.h"
#include "tests/support/CaseName.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the thread wrappers against real threads. The delay is checked from a table of cases. The
// creation tests hand markRan a pointer to a local value and look for it in gRan, which is not
// reset between tests, so each uses a value of its own (7, 9 and 11). The main-thread test needs a
// process in which nothing has been captured yet.
TEST(PsThread, SelfAndEqual) {
    pthread_t me = psThreadSelf();
    EXPECT_NE(psThreadEqual(me, pthread_self()), 0);
    pthread_t other = std::async(std::launch::async, [] { return psThreadSelf(); }).get();
    EXPECT_EQ(psThreadEqual(me, other), 0);
}

// One delay and the window its measured time must fall in, minMs included and maxMs excluded: 1500
// ms has to measure from 1495 to 3499.
struct DelayCase {
    const char *label;
    int ms;
    long minMs;
    long maxMs;
};

class PsThreadDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(PsThreadDelay, SleepsForTheGivenMilliseconds) {
    Clock::time_point t0 = Clock::now();
    psThreadDelay(GetParam().ms);
    long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(ms, GetParam().minMs);
    EXPECT_LT(ms, GetParam().maxMs);
}

// Whole seconds and the remainder both count. The upper bounds leave room
// for a loaded machine; the lower bounds are what the delay promises.
INSTANTIATE_TEST_SUITE_P(Table, PsThreadDelay,
                         ::testing::Values(DelayCase{"none", 0, 0, 1000},
                                           DelayCase{"part_of_a_second", 250, 245, 1500},
                                           DelayCase{"seconds_and_remainder", 1500, 1495, 3500}),
                         qelotest::CaseName());

std::atomic<int> gRan{0};

// arg must point to an int that lives until it is read; the tests join the thread or poll gRan
// before their local goes away.
void *markRan(void *arg) {
    gRan.store(*static_cast<int *>(arg));
    return nullptr;
}

TEST(PsThreadCreate, DefaultThreadIsDetachedAndRuns) {
    int value = 7;
    pthread_t tid;
    ThreadCreate tc;
    tc.threadId = &tid;
    tc.startRoutine = markRan;
    tc.startArg = &value;
    tc.stackSize = 256 * 1024;
    ASSERT_EQ(psThreadCreate(&tc), 0);
    // A detached thread cannot be joined, so its result is polled up to 200 times at 5 ms, about a
    // second. The loop relies on gRan still being 0 at the start.
    for (int i = 0; i < 200 && gRan.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gRan.load(), 7);
    EXPECT_EQ(pthread_join(tid, nullptr), EINVAL);  // detached
}

TEST(PsThreadCreate, JoinableAttributesAreReported) {
    int value = 9;
    // Starts at 1 so that the 0 written by psThreadCreate shows.
    int joinable = 1;
    pthread_t tid;
    pthread_attr_t attr;
    // Freshly initialised attributes are joinable by default, which the join below depends on.
    pthread_attr_init(&attr);
    ThreadCreate tc;
    tc.threadId = &tid;
    tc.attr = &attr;
    tc.joinable = &joinable;
    tc.startRoutine = markRan;
    tc.startArg = &value;
    ASSERT_EQ(psThreadCreate(&tc), 0);
    EXPECT_EQ(joinable, 0);
    // The join also guarantees that markRan has stored its value before gRan is read.
    EXPECT_EQ(pthread_join(tid, nullptr), 0);
    EXPECT_EQ(gRan.load(), 9);
    pthread_attr_destroy(&attr);
}

TEST(PsThreadCreate, ApiThreadRunsTheCallersRoutine) {
    int value = 11;
    pthread_t tid;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ThreadCreate tc;
    tc.threadId = &tid;
    tc.attr = &attr;
    tc.startRoutine = markRan;
    tc.startArg = &value;
    ASSERT_EQ(psAPIthreadCreate(&tc, "worker"), 0);
    // Starts non-null, so the check below proves that the join stored the thread's null result.
    void *result = reinterpret_cast<void *>(1);
    EXPECT_EQ(pthread_join(tid, &result), 0);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(gRan.load(), 11);
    pthread_attr_destroy(&attr);
}

TEST(PsThreadCreate, NullArguments) {
    EXPECT_EQ(psThreadCreate(nullptr), PS_RC_NULL_ARG);
    EXPECT_EQ(psAPIthreadCreate(nullptr, "x"), PS_RC_NULL_ARG);
    EXPECT_EQ(psSetThreadStackSize(nullptr, 65536), PS_RC_NULL_ARG);
}

TEST(PsMainThread, UnsetUntilCaptured) {
    EXPECT_EQ(psGetMainPID(), 0);
    EXPECT_EQ(psIsMainThread(), 0);
    psCaptureMainThread();
    EXPECT_EQ(psGetMainPID(), getpid());
    EXPECT_EQ(psIsMainThread(), 1);
    // The capture is in place by now, so the 0 comes from comparing thread ids and not from the
    // unset flag.
    EXPECT_EQ(std::async(std::launch::async, [] { return psIsMainThread(); }).get(), 0);
}

}  // namespace
