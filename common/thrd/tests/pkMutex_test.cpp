// Recursive mutexes and the owner-tracking MutexDesc: recursion, ownership
// across threads, and destruction of a lock that is still held.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "common/thrd/pkMutex.h"
#include "common/thrd/tests/thrdTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checks the plain psMutex calls first, then the MutexDesc record, which adds an owner and a
// nesting count. Whether a lock is really free is asked from a second thread, since the owner of a
// recursive lock could simply take it again. Where another thread holds the lock during
// destruction, a promise confirms that it has it before pkDestroyMutex is called, and elapsed time
// tells an immediate refusal from one after a wait.
long msSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

TEST(PsMutex, DefaultIsRecursiveAndNeedsEveryUnlock) {
    pthread_mutex_t m;
    ASSERT_EQ(psMutexInit(&m, nullptr, nullptr), 0);
    ASSERT_EQ(psMutexLock(&m), 0);
    ASSERT_EQ(psMutexLock(&m), 0);
    EXPECT_EQ(psMutexUnlock(&m), 0);
    EXPECT_EQ(tryFromOtherThread(&m), PK_RC_BUSY);  // still held once
    EXPECT_EQ(psMutexUnlock(&m), 0);
    EXPECT_EQ(tryFromOtherThread(&m), 0);
    EXPECT_EQ(psMutexDestroy(&m), 0);
}

TEST(PsMutex, GivenAttributesAreUsedAsTheyAre) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_t m;
    ASSERT_EQ(psMutexInit(&m, &attr, nullptr), 0);
    // The mutex keeps its error-checking type after the attribute object is gone.
    pthread_mutexattr_destroy(&attr);
    ASSERT_EQ(psMutexLock(&m), 0);
    // An error-checking mutex answers its owner's relock with EDEADLK, which psMutexLock maps to
    // this code; a recursive one would give 0.
    EXPECT_EQ(psMutexLock(&m), PK_RC_DEADLOCK);
    EXPECT_EQ(psMutexUnlock(&m), 0);
    // The thread no longer owns the mutex, and psMutexUnlock passes the pthread error through
    // unchanged.
    EXPECT_EQ(psMutexUnlock(&m), EPERM);
    EXPECT_EQ(psMutexDestroy(&m), 0);
}

TEST(PsMutex, DestroyOfHeldMutexIsRefusedAsBusy) {
    pthread_mutex_t m;
    ASSERT_EQ(psMutexInit(&m), 0);
    ASSERT_EQ(psMutexLock(&m), 0);
    // The refusal leaves the mutex intact, so the unlock and the second destroy below still work.
    EXPECT_EQ(psMutexDestroy(&m), EBUSY);
    psMutexUnlock(&m);
    EXPECT_EQ(psMutexDestroy(&m), 0);
}

class MutexDescTest : public ::testing::Test {
protected:
    void SetUp() override {
        md = pkCreateMutex();
        ASSERT_NE(md, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and md is null then. The check inside also shows
        // that the test gave its lock back, as a held one would yield EBUSY.
        if (md) {
            EXPECT_EQ(pkDestroyMutex(md), 0);
        }
    }
    MutexDesc *md = nullptr;
};

TEST_F(MutexDescTest, FreshLockIsOwnedByNobody) {
    EXPECT_FALSE(md->owned.load());
    EXPECT_EQ(md->nesting, 0u);
    EXPECT_EQ(pkDoIhaveMutex(md), 0);
}

TEST_F(MutexDescTest, NestedAcquireAndReleaseInPairs) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(pkAcquireMutexNested(md), 0);
    EXPECT_EQ(md->nesting, 3u);
    EXPECT_EQ(pkDoIhaveMutex(md), 1);
    // Nesting goes from 3 to 2 to 1 with the next two releases, and the thread stays owner until
    // the third brings it to 0.
    EXPECT_EQ(pkReleaseMutexNested(md), 0);
    EXPECT_EQ(pkReleaseMutexNested(md), 0);
    EXPECT_EQ(pkDoIhaveMutex(md), 1);
    EXPECT_EQ(tryDescFromOtherThread(md), PK_RC_BUSY);
    EXPECT_EQ(pkReleaseMutexNested(md), 0);
    EXPECT_FALSE(md->owned.load());
    EXPECT_EQ(pkDoIhaveMutex(md), 0);
    EXPECT_EQ(tryDescFromOtherThread(md), 0);  // really unlocked, not only unrecorded
    EXPECT_EQ(pkReleaseMutexNested(md), 0);    // a fourth release does nothing
    EXPECT_EQ(tryDescFromOtherThread(md), 0);
}

TEST_F(MutexDescTest, ReleaseByAnotherThreadIsIgnored) {
    ASSERT_EQ(pkAcquireMutex(md), 0);
    // get() waits for the thread, so the two foreign releases run one after the other while this
    // thread keeps the lock.
    int rcPlain = std::async(std::launch::async, [this] { return pkReleaseMutex(md); }).get();
    int rcNested =
        std::async(std::launch::async, [this] { return pkReleaseMutexNested(md); }).get();
    // 0 does not mean that the lock was released; the ownership checks below show that nothing
    // changed.
    EXPECT_EQ(rcPlain, 0);
    EXPECT_EQ(rcNested, 0);
    EXPECT_EQ(pkDoIhaveMutex(md), 1);
    EXPECT_EQ(tryDescFromOtherThread(md), PK_RC_BUSY);
    int otherOwns = std::async(std::launch::async, [this] { return pkDoIhaveMutex(md); }).get();
    EXPECT_EQ(otherOwns, 0);
    EXPECT_EQ(pkReleaseMutex(md), 0);
    EXPECT_EQ(tryDescFromOtherThread(md), 0);
}

TEST_F(MutexDescTest, TryNestedCountsLikeAcquire) {
    ASSERT_EQ(pkTryMutexNested(md), 0);
    ASSERT_EQ(pkTryMutexNested(md), 0);
    EXPECT_EQ(md->nesting, 2u);
    // Another thread is turned away at once, whereas the owner's second try merely raised the
    // count to 2.
    int other = std::async(std::launch::async, [this] { return pkTryMutexNested(md); }).get();
    EXPECT_EQ(other, PK_RC_BUSY);
    pkReleaseMutexNested(md);
    pkReleaseMutexNested(md);
    EXPECT_EQ(tryDescFromOtherThread(md), 0);
}

TEST_F(MutexDescTest, OwnershipPassesBetweenThreads) {
    ASSERT_EQ(pkAcquireMutexNested(md), 0);
    std::promise<void> acquired;
    std::future<int> other = std::async(std::launch::async, [this, &acquired] {
        int rc = pkAcquireMutexNested(md);  // blocks until released
        int owns = pkDoIhaveMutex(md);
        acquired.set_value();
        pkReleaseMutexNested(md);
        return rc == 0 && owns == 1 ? 1 : 0;
    });
    // Lets the other thread through. If it has not reached its acquire yet, it finds the lock
    // free, and the outcome is the same.
    EXPECT_EQ(pkReleaseMutexNested(md), 0);
    acquired.get_future().wait();
    // 1 only if the other thread both got the lock and was recorded as its owner.
    EXPECT_EQ(other.get(), 1);
    EXPECT_EQ(pkDoIhaveMutex(md), 0);
}

TEST(MutexDescNull, NullRecord) {
    // Acquiring must fail on null, or the caller would believe it holds a lock; releasing, asking
    // and destroying have nothing to do and give 0.
    EXPECT_EQ(pkAcquireMutex(nullptr), -1);
    EXPECT_EQ(pkAcquireMutexNested(nullptr), -1);
    EXPECT_EQ(pkReleaseMutex(nullptr), 0);
    EXPECT_EQ(pkDoIhaveMutex(nullptr), 0);
    EXPECT_EQ(pkDestroyMutex(nullptr), 0);
}

// Destruction while another thread holds the lock: the record must stay
// valid for the holder (the sanitizer build reports a use after free).
TEST(MutexDescDestroy, HolderThatKeepsTheLockKeepsAValidRecord) {
    MutexDesc *md = pkCreateMutex();
    ASSERT_NE(md, nullptr);
    // held reports that the lock is taken; release keeps the holder inside until the refusal has
    // been checked.
    std::promise<void> held, release;
    std::thread holder([&] {
        pkAcquireMutexNested(md);
        held.set_value();
        release.get_future().wait();
        pkReleaseMutexNested(md);  // the record is still ours to use
    });
    held.get_future().wait();
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pkDestroyMutex(md), EBUSY);
    // The refusal comes after a wait for the holder, not at once.
    EXPECT_GE(msSince(t0), 1900);
    release.set_value();
    holder.join();
    // Read after the join, so the holder's release is complete; the refused destroy must have left
    // the record allocated.
    EXPECT_FALSE(md->owned.load());
    EXPECT_EQ(pkDestroyMutex(md), 0);  // free now, and freed
}

TEST(MutexDescDestroy, HolderThatReleasesWithinTheWaitLetsItGo) {
    MutexDesc *md = pkCreateMutex();
    ASSERT_NE(md, nullptr);
    std::promise<void> held;
    std::thread holder([&] {
        pkAcquireMutex(md);
        held.set_value();
        // 300 ms is far inside the wait of at least 1900 ms, so the lock is free when that wait
        // ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pkReleaseMutex(md);
    });
    held.get_future().wait();
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pkDestroyMutex(md), EBUSY);  // the first result; freed after the wait
    EXPECT_GE(msSince(t0), 1900);
    // md must not be used from here on, which is why no second destroy follows.
    holder.join();
}

TEST(MutexDescDestroy, CallerHoldingTheLockIsRefusedAtOnce) {
    MutexDesc *md = pkCreateMutex();
    ASSERT_NE(md, nullptr);
    ASSERT_EQ(pkAcquireMutexNested(md), 0);
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pkDestroyMutex(md), EBUSY);
    // Under a second means that no wait took place; waiting could not help, as the caller itself
    // is the holder.
    EXPECT_LT(msSince(t0), 1000);
    EXPECT_EQ(pkDoIhaveMutex(md), 1);
    EXPECT_EQ(pkReleaseMutexNested(md), 0);
    EXPECT_EQ(pkDestroyMutex(md), 0);
}

TEST(MutexDescDestroy, HeldThroughThePlainCallsIsAlsoSeen) {
    MutexDesc *md = pkCreateMutex();
    ASSERT_NE(md, nullptr);
    std::promise<void> held, release;
    std::thread holder([&] {
        // Locks the inner mutex directly, which leaves owned and nesting unset, so the refusal has
        // to come from the mutex itself.
        psMutexLock(&md->mutex);
        held.set_value();
        release.get_future().wait();
        psMutexUnlock(&md->mutex);
    });
    held.get_future().wait();
    EXPECT_EQ(pkDestroyMutex(md), EBUSY);
    release.set_value();
    holder.join();
    // The refused call kept the record, so this one still has it to free.
    EXPECT_EQ(pkDestroyMutex(md), 0);
}

}  // namespace
