// qeloApiCalls.cpp - the server API calls of channel start-up, clean-up and
// error reporting, through the process's access object.
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloText.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "qeloMessages.h"

int qeloApiCreate(void) {
    if (gZpmApiObjP != nullptr) return 0;
    gZpmApiObjP = new (std::nothrow) DZpmApiDL();
    return gZpmApiObjP == nullptr ? MSG_NO_MEMORY : 0;
}

int qeloApiLoad(void) {
    if (gZpmApiObjP == nullptr) return QELO_RC_API_NOT_LOADED;
    return gZpmApiObjP->Setup();
}

void qeloApiDestroy(void) {
    if (gZpmApiObjP == nullptr) return;
    gZpmApiObjP->Cleanup();
    delete gZpmApiObjP;
    // Cleared because the functions here take a non-null pointer as a live object; qeloApiCreate
    // can then make a new one.
    gZpmApiObjP = nullptr;
}

bool qeloApiExists(void) {
    return gZpmApiObjP != nullptr;
}

int16_t qeloApiSetUp(S_envSetUp *env) {
    if (gZpmApiObjP == nullptr) return QELO_RC_API_NOT_LOADED;
    return gZpmApiObjP->dzpmSetUp(ZpmApiStatusObjP, 1, env);
}

int16_t qeloApiCleanUp(void) {
    if (gZpmApiObjP == nullptr) return QELO_RC_API_NOT_LOADED;
    return gZpmApiObjP->dzpmCleanUp(ZpmApiStatusObjP, 1);
}

int16_t qeloApiQueryCliOptions(optStruct *opt) {
    if (gZpmApiObjP == nullptr) return QELO_RC_API_NOT_LOADED;
    return gZpmApiObjP->dzpmQueryCliOptions(ZpmApiStatusObjP, opt);
}

bool qeloApiVersion(zpmApiVersionEx *v) {
    // The second test covers an object that exists while this entry point is not set. v is left
    // untouched when the answer is false.
    if (gZpmApiObjP == nullptr || DZpmApi::m_fnzpmQueryApiVersionExP == nullptr) return false;
    gZpmApiObjP->dzpmQueryApiVersionEx(ZpmApiStatusObjP, v);
    return true;
}

int16_t qeloApiTerminate(uint32_t handle) {
    if (gZpmApiObjP == nullptr) return QELO_RC_API_NOT_LOADED;
    return gZpmApiObjP->dzpmTerminate(ZpmApiStatusObjP, handle);
}

void qeloApiRcText(uint32_t handle, int16_t rc, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return;
    if (gZpmApiObjP == nullptr) {
        snprintf(buf, size, "%s (rc = %d)", ZPMAPI_NOT_LOADED_TEXT, rc);
        return;
    }
    zpmRCMsgIn_t in;
    zpmRCMsgOut_t out;
    // Zeroed first so that out.msg is empty text if the API writes nothing; the call's own return
    // code is not looked at.
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    in.stVersion = zpmRCMsgInVersion;
    in.zpmHandle = handle;
    in.rc = rc;
    in.msgForm = ZPM_MSGFORM_PLAIN;
    out.stVersion = zpmRCMsgOutVersion;
    gZpmApiObjP->dzpmRCMsgEx(ZpmApiStatusObjP, &in, &out);
    // Ends the text inside the array even when a message fills it, since qeloCopyText is given no
    // source length.
    out.msg[sizeof out.msg - 1] = '\0';
    qeloCopyText(buf, size, out.msg);
}

void qeloApiRcTextPlain(uint32_t handle, int16_t rc, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return;
    if (gZpmApiObjP == nullptr) {
        snprintf(buf, size, "%s (rc = %d)", ZPMAPI_NOT_LOADED_TEXT, rc);
        return;
    }
    char msg[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
    gZpmApiObjP->dzpmRCMsg(ZpmApiStatusObjP, handle, rc, msg);
    msg[sizeof msg - 1] = '\0';
    qeloCopyText(buf, size, msg);
}
