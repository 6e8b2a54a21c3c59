// Private System V shared-memory block (owner set to the real user).
#ifndef COMMON_THRD_PKSHM_H
#define COMMON_THRD_PKSHM_H

#include <cstddef>

// Address of a new attached segment and its id in *id; null with *id = 0 on
// failure.
void *pkShmMalloc(size_t size, int *id);
// Nothing for id -1 or a null address (a failed pkShmMalloc leaves id 0,
// which may name another segment); else detach and remove.
void pkReleaseShrMem(int id, void *addr);

#endif
