// Setting the trace file name while refusing symbolic links.
#include "common/commonlib/traceObject.h"

#include <string.h>
#include <strings.h>

#include "common/nls/nlsLinkRefusal.h"
#include "common/nls/nlsMessage.h"
#include "common/unx/psFile.h"
#include "qeloMessages.h"

/* The checks and the name's store, under the trace locks: 0,
 * TR_RC_BAD_NAME (reported by the caller once the locks are released) or
 * TR_RC_LINK_REFUSED (reported here). */
static int setNameLocked(const char *name) {
    char path[TR_NAME_FIELD] = "";
    const char *use = name;
    if (strcasecmp(name, "STDOUT") != 0 && strcasecmp(name, "STDERR") != 0 &&
        strcasecmp(name, "CONSOLE") != 0) {
        if (psBuildCurrentPath(path, name, sizeof path) != 0) return TR_RC_BAD_NAME;
        if (path[0] != '\0') use = path;
        char target[PS_LINK_TARGET_SIZE] = "";
        if (nlRefuseSymLink(use, MSG_TRACE_FILE_LINK, MSG_LINK_REMOVED, MSG_LINK_KEPT, target) !=
            NL_LINK_NONE)
            return TR_RC_LINK_REFUSED;
    }
    snprintf(traceObj->fileName, sizeof traceObj->fileName, "%s", use);
    return 0;
}

int trSetTraceFileName(const char *name) {
    TrErrnoKeeper keep;
    if (name == NULL || name[0] == '\0' || strlen(name) >= 1025 || traceObj == NULL) {
        nlprintf(MSG_TRACE_BAD_NAME);
        return TR_RC_BAD_NAME;
    }
    if (traceObj->fileName[0] != '\0') return 0;

    trLockBoth();
    int rc = setNameLocked(name);
    trUnlockBoth();
    if (rc == TR_RC_BAD_NAME) nlprintf(MSG_TRACE_BAD_NAME);
    return rc;
}
