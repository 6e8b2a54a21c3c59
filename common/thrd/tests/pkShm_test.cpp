// Private shared-memory block.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <cstring>

#include "common/thrd/pkShm.h"

namespace {

// Allocates a segment, asks the kernel about it through shmctl, and checks that releasing removes
// it and that an impossible size fails.
TEST(PkShm, AllocatesAttachesAndReleases) {
    int id = -1;
    void *p = pkShmMalloc(4096, &id);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(id, 0);
    // Touches the whole block, showing that it is attached writable.
    memset(p, 0x5A, 4096);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_perm.uid, getuid());
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
    pkReleaseShrMem(id, p);
    EXPECT_EQ(shmctl(id, IPC_STAT, &ds), -1);  // removed
}

TEST(PkShm, FailureGivesNullAndIdZero) {
    int id = 77;
    // 2^62 bytes cannot be provided; 77 shows that id is overwritten.
    EXPECT_EQ(pkShmMalloc(static_cast<size_t>(1) << 62, &id), nullptr);
    EXPECT_EQ(id, 0);
    pkReleaseShrMem(id, nullptr);  // nothing to release
    pkReleaseShrMem(-1, nullptr);
}

}  // namespace
