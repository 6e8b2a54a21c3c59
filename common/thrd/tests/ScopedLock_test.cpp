// Scoped lock holders: a lock is held exactly for its scope, an early
// release is not repeated at the scope's end, and a nested holder leaves an
// outer acquisition of the same thread in place.
#include <gtest/gtest.h>

#include "common/thrd/ScopedLock.h"
#include "common/thrd/tests/thrdTestSupport.h"

namespace {

class NestedLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, md = pkCreateMutex()); }
    void TearDown() override { pkDestroyMutex(md); }
    MutexDesc *md = nullptr;
};

TEST(ScopedLock, HoldsTheMutexForItsScopeOnly) {
    pthread_mutex_t m;
    ASSERT_EQ(0, psMutexInit(&m));
    {
        ScopedLock lock(&m);
        EXPECT_EQ(PK_RC_BUSY, tryFromOtherThread(&m));
    }
    EXPECT_EQ(0, tryFromOtherThread(&m));
    psMutexDestroy(&m);
}

TEST_F(NestedLock, HoldsTheMutexForItsScopeOnly) {
    {
        ScopedNestedLock lock(md);
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(1, pkDoIhaveMutex(md));
        EXPECT_EQ(PK_RC_BUSY, tryDescFromOtherThread(md));
    }
    EXPECT_EQ(0, pkDoIhaveMutex(md));
    EXPECT_EQ(0, tryDescFromOtherThread(md));
}

TEST_F(NestedLock, InnerScopeLeavesTheOuterAcquisition) {
    ASSERT_EQ(0, pkAcquireMutexNested(md));
    {
        ScopedNestedLock lock(md);
        EXPECT_TRUE(lock.held());
    }
    EXPECT_EQ(1, pkDoIhaveMutex(md));
    EXPECT_EQ(PK_RC_BUSY, tryDescFromOtherThread(md));
    EXPECT_EQ(0, pkReleaseMutexNested(md));
    EXPECT_EQ(0, pkDoIhaveMutex(md));
}

TEST_F(NestedLock, EarlyUnlockIsNotRepeatedAtTheScopeEnd) {
    ASSERT_EQ(0, pkAcquireMutexNested(md));
    {
        ScopedNestedLock lock(md);
        EXPECT_EQ(0, lock.unlock());
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(0, lock.unlock());
    }
    // Only the holder's own acquisition was given back: the outer one stays.
    EXPECT_EQ(1, pkDoIhaveMutex(md));
    EXPECT_EQ(0, pkReleaseMutexNested(md));
}

TEST(ScopedNestedLockWithoutMutex, HoldsNothing) {
    ScopedNestedLock lock(nullptr);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(0, lock.unlock());
}

}  // namespace
