// Text helpers of the server-object utilities (qarnText.h).
#include "agents/common/qarnText.h"

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/qarnutil.h"

// Fetches the API's text for a return code through the shared gZpmApiObjP, between two trace
// lines; the length passed is 1025 - 1 = 1024, which leaves one byte of msg for the end.
void qarnApiText(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int rc, char *msg) {
    ZPMAPI_TRACE(TR_GENERAL, "Calling AGTZPMRCMSG( %d )\n", rc);
    gZpmApiObjP->AgtZpmRCMsg(statusP, zpmHandle, static_cast<short>(rc), msg, QARN_MSG_SIZE - 1,
                             nullptr);
    ZPMAPI_TRACE(TR_GENERAL, "AGTZPMRCMSG() completed\n");
}

const char *qarnTruth(int value) {
    return value != 0 ? "True" : "False";
}
