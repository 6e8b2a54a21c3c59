// Activity-log sender. Catalogue messages go to the server in American
// English and to the local log in the local language; API codes are sent
// with the API's texts. The sender never fails its caller.
#include "agents/oracle/common/CEventLog.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/unx/psqeloProcessId.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"

namespace {

// Turns message numbers and API codes into prefixed texts and passes them to the API's log call,
// at once or from a queue. Both ways meet in sendPair, which picks the local log, the server or
// both and adds the process id and node name. Queued records hold finished texts but get their
// prefix only when sent, so they show the node name set by then. The destructor sends what is
// still queued, so the sessions must outlive the object.
const int kRefusedMsg = 2041;  // never formatted or sent
const char kAppMsgId[] = "KWU0599";
const char kAppName[] = "QEL Oracle SUN";
const char kPlatform[] = "64bit";

// Both buffers must hold 1025 bytes, because the size is fixed here and not passed in.
void apiTexts(unsigned int handle, short rc, char *engText, char *locText) {
    qeloApiRcText(handle, rc, engText, 1025);
    qeloApiRcTextPlain(handle, rc, locText, 1025);
}

// A catalogue message's texts for the logs that logType names: the local
// one unless the message goes to the server only, the English one unless it
// stays local. Each is empty when it is not made or gives nothing.
struct MessageTexts {
    MessageTexts(unsigned int logType, int msgNum, va_list ap) {
        va_list each;
        if (logType != logServer) {
            va_copy(each, ap);
            loc = nlvText(msgNum, each);
            va_end(each);
        }
        if (logType != logLocal) {
            va_copy(each, ap);
            eng = nlEngvText(msgNum, each);
            va_end(each);
        }
    }
    const char *local() const { return loc.str(); }
    const char *english() const { return eng.str(); }

    nlsText loc;
    nlsText eng;
};

}  // namespace

CEventLog::CEventLog(const char *callerName) {
    snprintf(callerName_, sizeof callerName_, "%s", callerName ? callerName : "");
    nodeName_[0] = '\0';
}

// Sending must come first, as freeAll drops whatever a refusal left in the queue.
CEventLog::~CEventLog() {
    logQueuedMsgs();
    queue_.freeAll();
}

void CEventLog::initNodeName(const char *nodeName) {
    snprintf(nodeName_, sizeof nodeName_, "%s", nodeName ? nodeName : "");
}

short CEventLog::send(unsigned int handle, unsigned int logType, unsigned int severity,
                      const char *text, bool withAppInfo) {
    zpmLogExIn_t in;
    zpmLogExOut_t out;
    // Zeroing leaves the application fields as empty strings when withAppInfo is false.
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    in.stVersion = zpmLogExInVersion;
    in.severity = severity;
    snprintf(in.appMsgID, sizeof in.appMsgID, "%s", kAppMsgId);
    in.logType = logType;
    in.message = const_cast<char *>(text);
    if (withAppInfo) {
        snprintf(in.appName, sizeof in.appName, "%s", kAppName);
        snprintf(in.osPlatform, sizeof in.osPlatform, "%s", kPlatform);
        snprintf(in.appVersion, sizeof in.appVersion, "%d.%d.%d.%d", 7, 1, 3, 0);
    }
    out.stVersion = zpmLogExOutVersion;
    short rc = gZpmApiObjP->dzpmLogEventEx(ZpmApiStatusObjP, handle, &in, &out);
    QEL_TRACE(TR_ORCLEVEL2, " %s: event log type %u, rc = %d: %s\n", callerName_, logType, rc,
              text);
    return rc;
}

// The forms sent: "QEL for Oracle: (pid): =>(node) text" for catalogue
// messages and queued texts, with a blank after "=>" for API codes.
#define QELO_CAT_FORM "QEL for Oracle: (%d): =>(%s) %s"
#define QELO_API_FORM "QEL for Oracle: (%d): => (%s) %s"

// The local text to the local log and the English one to the server, as
// logType asks; the code of the last send.
short CEventLog::sendPair(unsigned int handle, unsigned int logType, unsigned int severity,
                          bool apiForm, const char *locText, const char *engText,
                          bool withAppInfo) {
    const int pid = (int)psqeloGetID();
    // A queued text has at most 1024 characters and the prefix about 100, so it fits; a longer
    // catalogue text is cut at 2199.
    char buf[2200];
    short rc = 0;
    if (logType != logServer) {
        snprintf(buf, sizeof buf, apiForm ? QELO_API_FORM : QELO_CAT_FORM, pid, nodeName_, locText);
        rc = send(handle, logLocal, severity, buf, withAppInfo);
    }
    // With type 2 both blocks run and the server's code replaces the local one, so the caller sees
    // a refusal by the server.
    if (logType != logLocal) {
        snprintf(buf, sizeof buf, apiForm ? QELO_API_FORM : QELO_CAT_FORM, pid, nodeName_, engText);
        rc = send(handle, logServer, severity, buf, withAppInfo);
    }
    return rc;
}

void CEventLog::logOrcMsg(unsigned int handle, unsigned int logType, unsigned int severity,
                          int msgNum, ...) {
    if (msgNum == kRefusedMsg) return;
    if (handle == 0) logType = logLocal;
    va_list ap;
    va_start(ap, msgNum);
    MessageTexts texts(logType, msgNum, ap);
    va_end(ap);
    sendPair(handle, logType, severity, false, texts.local(), texts.english(), true);
}

void CEventLog::queueOrcMsg(unsigned int handle, unsigned int logType, unsigned int severity,
                            int msgNum, ...) {
    if (msgNum == kRefusedMsg) return;
    logMsgInfo_t rec;
    memset(&rec, 0, sizeof rec);
    rec.handle = handle;
    rec.logType = logType;
    rec.severity = severity;
    va_list ap;
    va_start(ap, msgNum);
    MessageTexts texts(logType, msgNum, ap);
    va_end(ap);
    snprintf(rec.locText, sizeof rec.locText, "%s", texts.local());
    snprintf(rec.engText, sizeof rec.engText, "%s", texts.english());
    queue_.addTail(rec);
}

void CEventLog::logApiMsg(unsigned int handle, unsigned int logType, unsigned int severity,
                          short rc) {
    char eng[1025], loc[1025];
    apiTexts(handle, rc, eng, loc);
    if (handle == 0) logType = logLocal;
    sendPair(handle, logType, severity, true, loc, eng, true);
}

void CEventLog::queueApiMsg(unsigned int handle, unsigned int logType, unsigned int severity,
                            short rc) {
    logMsgInfo_t rec;
    memset(&rec, 0, sizeof rec);
    rec.handle = handle;
    rec.logType = logType;
    rec.severity = severity;
    // Looks up both texts whatever logType says, straight into the record's 1025-byte fields.
    apiTexts(handle, rc, rec.engText, rec.locText);
    queue_.addTail(rec);
}

void CEventLog::logQueuedMsgs() {
    for (logMsgInfo_t *rec = queue_.getFirst(); rec;) {
        unsigned int type = rec->handle == 0 ? (unsigned int)logLocal : rec->logType;
        short rc =
            sendPair(rec->handle, type, rec->severity, false, rec->locText, rec->engText, false);
        // A refusal ends the sending; what is left is freed unsent.
        if (rc == kRefusedMsg) break;
        // Reached after any code but 2041, so other failures are not retried. If the second of
        // three records is refused, the first is gone and two stay queued.
        rec = queue_.remove(rec);
    }
}
