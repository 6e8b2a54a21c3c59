// Private System V shared-memory block.
#include "common/thrd/pkShm.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/thrd/thrdDiag.h"

namespace {

// Creates a System V segment open to its owner alone, attaches it and hands back its address and
// id, both of which the release needs. A segment outlives its process until it is removed, so a
// caller that skips the release leaves it behind.
constexpr int kShmFlags = IPC_CREAT | 0600;

const char *errnoName(int e, char *buf, size_t size) {
    switch (e) {
        case ENOENT: return "ENOENT";
        case ENOMEM: return "ENOMEM";
        case EACCES: return "EACCES";
        case EEXIST: return "EEXIST";
        case EINVAL: return "EINVAL";
        case EIDRM: return "EIDRM";
        default: snprintf(buf, size, "%d", e); return buf;
    }
}

}  // namespace

void *pkShmMalloc(size_t size, int *id) {
    int shmid = shmget(IPC_PRIVATE, size, kShmFlags);
    if (shmid < 0) {
        // Saved first, because later calls may change errno.
        int e = errno;
        char num[16];
        THRD_DIAG(TR_COMM,
                  "Error allocating Shared Memory block: errno(%s), reason(%s), shmflg(%o)\n",
                  errnoName(e, num, sizeof num), strerror(e), static_cast<unsigned>(kShmFlags));
        *id = 0;
        return nullptr;
    }
    struct shmid_ds ds;
    // IPC_SET also writes group and mode, so the current values are read first and just the owner
    // is changed, to the real user.
    if (shmctl(shmid, IPC_STAT, &ds) == 0) {
        ds.shm_perm.uid = getuid();
        shmctl(shmid, IPC_SET, &ds);
    }
    void *addr = shmat(shmid, nullptr, 0);
    if (addr == reinterpret_cast<void *>(-1)) {
        THRD_DIAG(TR_COMM, "Unable to attach shared memory block, errno = %d.\n", errno);
        // The caller gets no id on this path, so the segment must be removed here.
        shmctl(shmid, IPC_RMID, nullptr);
        *id = 0;
        return nullptr;
    }
    if (TR_COMM)
        THRD_TRACE(TR_COMM, "Value of shrMemP (sys-client): %p\n", addr);
    else
        THRD_TRACE(TR_GENERAL, "Value of shrMemP (sys-client): %p\n", addr);
    *id = shmid;
    return addr;
}

void pkReleaseShrMem(int id, void *addr) {
    if (id == -1 || !addr) return;
    shmdt(addr);
    // The segment is freed once the last attached process has detached.
    shmctl(id, IPC_RMID, nullptr);
}
