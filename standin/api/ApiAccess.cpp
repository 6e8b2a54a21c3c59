// ApiAccess.cpp - access rules for other nodes. The stand-in server keeps
// no such rules: the calls check the session and answer "not supported".
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"

using namespace vrx;

extern "C" {

// Like the other two calls here, this one runs its body through apiCall and lets usableSession
// settle the handle first. Only a usable session gets as far as ZPM_RC_NOT_SUPPORTED; a handle
// that usableSession refuses answers with that function's code instead.
dsInt16_t zpmSetAccess(dsUint32_t zpmHandle, zpmAccessType accessType, S_zpmObjName *objNameP,
                       char *node, char *owner) {
    (void)objNameP;
    (void)node;
    (void)owner;
    return static_cast<dsInt16_t>(apiCall("zpmSetAccess", zpmHandle, kPlain, [&](Call &c) -> int {
        // Filled before the session check, so the argument text is there even when the call ends
        // at that check.
        c.args = "accessType=" + std::to_string(accessType);
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        return ZPM_RC_NOT_SUPPORTED;
    }));
}

dsInt16_t zpmQueryAccess(dsUint32_t zpmHandle, qryRespAccessData **accessListP,
                         dsUint16_t *numberOfRules) {
    return static_cast<dsInt16_t>(apiCall("zpmQueryAccess", zpmHandle, kPlain, [&](Call &) -> int {
        // Both outputs are cleared before the session check, so a caller that reads them after any
        // failure finds a null list and a count of 0. Either pointer may be null.
        if (accessListP) *accessListP = nullptr;
        if (numberOfRules) *numberOfRules = 0;
        Session *s = nullptr;
        if (int rc = usableSession(zpmHandle, s)) return rc;
        return ZPM_RC_NOT_SUPPORTED;
    }));
}

dsInt16_t zpmDeleteAccess(dsUint32_t zpmHandle, dsUint32_t ruleNum) {
    return static_cast<dsInt16_t>(
        apiCall("zpmDeleteAccess", zpmHandle, kPlain, [&](Call &c) -> int {
            c.args = "rule=" + std::to_string(ruleNum);
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            return ZPM_RC_NOT_SUPPORTED;
        }));
}

}  // extern "C"
