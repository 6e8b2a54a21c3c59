// The thread-id callback: a banner line when another thread writes.
#include "common/commonlib/traceObject.h"

#include <stdio.h>

#include "common/thrd/psThread.h"

void trTIDProc(char *banner, char *tidText) {
    pthread_t self = psThreadSelf();
    if (banner != NULL) banner[0] = '\0';
    /* The last-writer field is updated without a lock: two threads that
     * start writing at once may both print a banner. */
    if (traceObj != NULL && !psThreadEqual(self, traceObj->lastThread)) {
        traceObj->lastThread = self;
        const char *kind = "       ";
        if ((int)traceObj->clientType == 6)
            kind = "CAD    ";
        else if ((int)traceObj->clientType == 7 || (int)traceObj->clientType == 12)
            kind = "Agent  ";
        if (banner != NULL)
            snprintf(banner, 128, "\n%32s thread %s%2d================>\n", "New", kind, 0);
    }
    if (tidText != NULL) snprintf(tidText, 64, "[%u] ", (unsigned)self);
}
