// handleQarnCommFailure: a new session after a communication failure, with
// timed retries.
//
// The old session usually cannot be ended cleanly once the connection is
// lost; that failure is logged and the logon goes on. Between tries the wait
// is at least one second and never longer than the retry time left.
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>

#include "agents/common/CLog.h"
#include "agents/common/DIfcTimeUtil.h"
#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/agentRcMessage.h"
#include "agents/common/qarnutil.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

// The numbered message to the activity log: 0, the log's code, or -1
// without an activity log.
int logActivity(unsigned msgNum) {
    if (logClass == nullptr) return -1;
    return logClass->LogActivityLog(msgNum);
}

const char *activityLogName() {
    return logClass != nullptr ? logClass->GetLogName() : "";
}

// A logon's outcome: the new handle (0 for none), the cancelled flag set on
// a cancelled logon.
dsUint32_t logonOnce(DZpmApiStatus *statusP, int *cancelled, int &rc) {
    dsUint32_t handle = 0;
    rc = gZpmApiObjP->Logon(statusP, nullptr, &handle);
    if (rc == 0) {
        logActivity(MSG_RELOGON_DONE);
        nlprintf(MSG_RELOGON_DONE, activityLogName());
        return handle;
    }
    if (rc == ZPM_RC_SESSION_CANCELLED) {
        logActivity(MSG_RELOGON_CANCELLED);
        nlprintf(MSG_RELOGON_CANCELLED, activityLogName());
        if (cancelled != nullptr) *cancelled = 1;
    }
    return 0;
}

}  // namespace

dsUint32_t handleQarnCommFailure(DZpmApiStatus *statusP, dsUint32_t zpmHandle,
                                 unsigned retryMinutes, unsigned waitSeconds, int *cancelled) {
    static const char fn[] = "handleQarnCommFailure()";
    ZPMAPI_TRACE(TR_GENERAL, "Enter %s\n", fn);
    int rc = gZpmApiObjP->Logoff(statusP, zpmHandle);
    if (cancelled != nullptr && *cancelled == 1) {
        ZPMAPI_TRACE(TR_GENERAL, "Cancelled set, skipping\n");
        logActivity(MSG_RELOGON_CANCELLED);
        return 0;
    }
    if (rc != 0) {
        char text[QARN_MSG_SIZE] = "";
        gZpmApiObjP->GetApiError(statusP, zpmHandle, static_cast<short>(rc), text, sizeof text,
                                 nullptr, nullptr);
        ZPMAPI_TRACE(TR_GENERAL, "%s: the old session did not end: %s", fn, text);
        if (logClass != nullptr) {
            int writeRc =
                logClass->LogActivityLog(static_cast<unsigned>(agentRcMessage(QARN_RC_API_FAILED)));
            if (writeRc == 0) writeRc = logClass->LogActivityLog(static_cast<const char *>(text));
            if (writeRc != 0) nlprintf(agentRcMessage(writeRc), activityLogName());
        }
    }

    const uint64_t retrySeconds = static_cast<uint64_t>(retryMinutes) * 60;
    dsUint32_t handle = 0;
    if (retrySeconds < waitSeconds) {
        handle = logonOnce(statusP, cancelled, rc);
        ZPMAPI_TRACE(TR_GENERAL, "Exit %s, handle = %#x\n", fn, handle);
        return handle;
    }
    DIfcTimeUtil watch;
    uint64_t elapsed = 0;
    watch.startTimer();
    for (;;) {
        handle = logonOnce(statusP, cancelled, rc);
        if (handle != 0 || rc == ZPM_RC_SESSION_CANCELLED) break;
        watch.endTimer();
        elapsed += watch.getElapsedMs() / 1000;
        if (elapsed >= retrySeconds) break;
        uint64_t wait = waitSeconds == 0 ? 1 : waitSeconds;
        if (wait > retrySeconds - elapsed) wait = retrySeconds - elapsed;
        if (wait > UINT32_MAX / 1000) wait = UINT32_MAX / 1000;  // one sleep's range
        ZPMAPI_TRACE(TR_GENERAL, "Waiting for %d seconds before retry\n", static_cast<int>(wait));
        watch.startTimer();
        DIfcTimeUtil::milliSleep(static_cast<unsigned int>(wait * 1000));
    }
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, handle = %#x\n", fn, handle);
    return handle;
}
