// DZpmApi: filespace registration, writers for the server's activity log,
// and the texts of API return codes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/CLog.h"
#include "agents/common/DZpmApi.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/agtMemory.h"

namespace {

// Registers filespaces and turns API return codes into text for the activity log and the trace. An
// error travels from LogApiError to GetApiError, which gets the text from AgtZpmRCMsg and also
// sends it to the server through writeQarnServerLog. The lengths passed back are those of the
// uncut text, which is how LogApiError learns that its fixed buffer was too small. The log writers
// return nothing, so a failed write shows only in the trace.
enum { kApiErrorBuffer = 5182, kMaxLogInserts = 9 };

}  // namespace

int DZpmApi::registerFilespace(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_regFSData *regP) {
    static const char fn[] = "DZpmApi::registerFilespace()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    int rc = dzpmRegisterFS(statusP, zpmHandle, regP);
    // A filespace that is already registered counts as success, so callers may register it again.
    if (rc == ZPM_RC_FS_ALREADY_REGED) rc = 0;
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

void DZpmApi::writeQarnServerLog(DBaseApiStatus *statusP, dsUint32_t zpmHandle,
                                 zpmLogSeverity severity, const char *message,
                                 const char *appMsgId) {
    static const char fn[] = "DZpmApi::writeQarnServerLog()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    zpmLogExIn_t in;
    zpmLogExOut_t out;
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    in.severity = static_cast<dsUint32_t>(severity);
    snprintf(in.appMsgID, sizeof in.appMsgID, "%s", appMsgId ? appMsgId : "");
    in.logType = logServer;
    in.message = const_cast<char *>(message ? message : "");
    int rc = dzpmLogEventEx(statusP, zpmHandle, &in, &out);
    ZPMAPI_TRACE(TR_API, "Exit %s, zpmLogEventEx rc = %d\n", fn, rc);
}

void DZpmApi::writeLogMessage(DBaseApiStatus *statusP, dsUint32_t zpmHandle, zpmLogType logType,
                              unsigned int msgNum, unsigned char insertCount, char **inserts) {
    static const char fn[] = "DZpmApi::writeLogMessage()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    static const zpmLogMessageIn_t kTemplate = {};
    zpmLogMessageIn_t in = kTemplate;
    zpmLogMessageOut_t out = {};
    in.zpmHandle = zpmHandle;
    in.msgNum = msgNum;
    in.logType = logType;
    // Extra inserts are dropped without an error: a count of 12 is sent as 9.
    unsigned char n =
        insertCount > kMaxLogInserts ? static_cast<unsigned char>(kMaxLogInserts) : insertCount;
    in.numInserts = n;
    for (unsigned char i = 0; i < n && inserts != nullptr; ++i) {
        in.insertArray[i] = inserts[i];
        ZPMAPI_TRACE(TR_API, "logMessageInData.insertArray[%d] = %s\n", i,
                     getNullString(inserts[i]));
    }
    int rc = dzpmLogMessage(statusP, &in, &out);
    ZPMAPI_TRACE(TR_API, "Exit %s, zpmLogMessage rc = %d\n", fn, rc);
}

// Fetches into a local buffer of the maximum message size and then cuts to the caller's size.
// *fullLenP gets the length before the cut, so a 200-character text in a 100-byte buffer reports
// 200. A null buf is allowed and yields just the length; on failure the text is empty and the
// length 0.
short DZpmApi::AgtZpmRCMsg(DBaseApiStatus *statusP, dsUint32_t zpmHandle, short code, char *buf,
                           unsigned int size, unsigned int *fullLenP) {
    static const char fn[] = "DZpmApi::AgtZpmRCMsg()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    char text[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
    short rc = dzpmRCMsg(statusP, zpmHandle, code, text);
    text[sizeof text - 1] = '\0';
    unsigned int full = 0;
    if (rc == 0) {
        full = static_cast<unsigned int>(strlen(text));
        if (buf != nullptr && size > 0) snprintf(buf, size, "%s", text);
    } else if (buf != nullptr && size > 0) {
        buf[0] = '\0';
    }
    if (fullLenP != nullptr) *fullLenP = full;
    ZPMAPI_TRACE(TR_API, "Exit %s rc = %d\n", fn, rc);
    return rc;
}

short DZpmApi::GetApiError(DBaseApiStatus *statusP, dsUint32_t zpmHandle, short code, char *buf,
                           unsigned int size, unsigned int *lenP, unsigned int *) {
    static const char fn[] = "DZpmApi::GetApiError()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    unsigned int len = 0;
    short rc = 0;
    if (buf != nullptr && size > 0) buf[0] = '\0';
    if (code != 0 && buf != nullptr && size > 0) {
        rc = AgtZpmRCMsg(statusP, zpmHandle, code, buf, size, &len);
        if (rc != 0 || buf[0] == '\0') {
            // snprintf returns the length the text would need, so len stays the uncut length on
            // this path as well.
            int n = snprintf(buf, size, "no text returned for QARN Api error %d", code);
            len = n > 0 ? static_cast<unsigned int>(n) : 0;
        }
        size_t used = strlen(buf);
        // The newline is added only if it and the terminator both fit, but it is counted in len
        // either way. That lets the caller see that even the newline was lost.
        if (used + 1 < size) strcpy(buf + used, "\n");
        ++len;
        writeQarnServerLog(statusP, zpmHandle, logInfo, buf, "MSG");
    }
    if (lenP != nullptr) *lenP = len;
    ZPMAPI_TRACE(TR_API, "Exit %s AgtZpmRCMsg rc = %d\n", fn, rc);
    return rc;
}

void DZpmApi::LogApiError(DBaseApiStatus *statusP, dsUint32_t zpmHandle, short code,
                          const char *function) {
    static const char fn[] = "DZpmApi::LogApiError()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    if (code == 0) {
        ZPMAPI_TRACE(TR_API, "Exit %s\n", fn);
        return;
    }
    char local[kApiErrorBuffer];
    int prefix = snprintf(local, sizeof local, "error %d returned from %s: ", code,
                          function ? function : "<NULL>");
    // If the prefix was cut or failed, it is given up and the error text is written from the start
    // of the buffer.
    if (prefix < 0 || static_cast<size_t>(prefix) >= sizeof local) prefix = 0;
    char *text = local;
    char *heap = nullptr;
    unsigned int full = 0;
    unsigned int room = static_cast<unsigned int>(sizeof local) - static_cast<unsigned int>(prefix);
    GetApiError(statusP, zpmHandle, code, local + prefix, room, &full, nullptr);
    // full includes the newline, and the + 1 is for the terminator. With a prefix of 40, room is
    // 5182 - 40 = 5142, so a full of 5141 still fits and 5142 goes to the heap with 40 + 5142 + 2
    // = 5184 bytes. If that allocation fails, the cut text in local is logged instead.
    if (full + 1 > room) {
        ZPMAPI_TRACE(TR_API, "message was truncated, trying again\n");
        unsigned long need = static_cast<unsigned long>(prefix) + full + 2;
        heap = static_cast<char *>(AGT_MALLOC(need));
        if (heap != nullptr) {
            memcpy(heap, local, static_cast<size_t>(prefix));
            GetApiError(statusP, zpmHandle, code, heap + prefix,
                        static_cast<unsigned int>(need - static_cast<unsigned long>(prefix)), &full,
                        nullptr);
            text = heap;
        }
    }
    if (logClass != nullptr) logClass->LogActivityLog(static_cast<const char *>(text));
    // The text goes in as an argument and not as the format, since a message may contain percent
    // signs.
    ZPMAPI_TRACE(TR_API, "%s", text);
    if (heap != nullptr) AGT_FREE(heap);
    ZPMAPI_TRACE(TR_API, "Exit %s\n", fn);
}
