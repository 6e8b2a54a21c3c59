// The version of the media-management library, from libvel itself: the
// program is linked against it, so the call is resolved when it loads.
#include "agents/oracle/common/sbtapi.h"
#include "agents/oracle/utility/qeloShow.h"

int psOpenLibHandle(int *handle) {
    if (handle) *handle = 0;
    return 0;
}

int pscallQELOQueryVersion(int handle, qeloVersion_t *version) {
    (void)handle;
    qeloQueryVersion(version);
    return 0;
}
