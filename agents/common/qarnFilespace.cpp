// Filespace registration and backup-date update, and catalogue messages
// for the server's activity log, sent at once or queued and sent later.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/qarnText.h"
#include "agents/common/qarnutil.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

namespace {

const char kNoCatalogueText[] = "Unable to  retrieve message from catalog\n";

// "KWU" and the four digits that catalogue message 6 makes of the number;
// "KWU" alone when that text is missing. Always fits the record's field.
void messageId(int msgNum, char *out, size_t size) {
    snprintf(out, size, "KWU%.4s", nlText(MSG_ID_DIGITS, msgNum & 0xFFFF).str());
}

// The record's text and severity: what follows the first blank-delimited
// word and the delimiter after it, the word's last letter giving the
// severity (the catalogue's identifier); the whole text at severity 0 when
// it holds no word or is the fallback text.
const char *logTextOf(const char *text, dsUint32_t &severity) {
    // Set before the early returns, so the caller's field has a defined severity on every path.
    severity = logInfo;
    // Compared by content, not by address: a queued message carries its own copy of the fallback
    // text, and that copy must be recognised too.
    if (strcmp(text, kNoCatalogueText) == 0) return text;
    const char *word = text;
    while (*word == ' ') ++word;
    // Text that is empty or all blanks is returned as it came. This also guarantees that the word
    // below has at least one character, which end[-1] relies on.
    if (*word == '\0') return text;
    const char *end = word;
    while (*end != '\0' && *end != ' ') ++end;
    // For "KWU1234E Disk full", end stands on the blank after the identifier, end[-1] is 'E', the
    // severity becomes logError and "Disk full" is returned. Only a blank ends the word; a tab or
    // newline counts as part of it.
    switch (end[-1]) {
        case 'S': severity = logSevere; break;
        case 'E': severity = logError; break;
        case 'W': severity = logWarning; break;
        default: severity = logInfo; break;
    }
    // Skips exactly one blank, so further blanks stay in the message. A text that is one word only
    // yields an empty string, not a null pointer.
    return *end == ' ' ? end + 1 : end;
}

// One message to the server's activity log: 0 or 418.
int sendLogText(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, int msgNum,
                const char *text) {
    zpmLogExIn_t in;
    zpmLogExOut_t out;
    // Both records are cleared first, so fields not assigned below reach the API as zero.
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    messageId(msgNum, in.appMsgID, sizeof in.appMsgID);
    in.logType = logServer;
    // Sets two fields at once: the severity goes in by reference and the result goes into message.
    // That pointer leads into text itself, so the caller must keep text alive until the API call
    // has returned.
    in.message = const_cast<char *>(logTextOf(text, in.severity));
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMLOGEVENTEX()\n");
    int rc = gZpmApiObjP->dzpmLogEventEx(statusP, zpmHandle, &in, &out);
    if (rc != 0) {
        // msg is written on failure only; after a success it still holds whatever the caller had
        // there.
        qarnApiText(statusP, zpmHandle, rc, msg);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMLOGEVENTEX() failed, rc = %d, msg = %s\n", rc, msg);
        return QARN_RC_API_FAILED;
    }
    ZPMAPI_TRACE(TR_GENERAL, "ZPMLOGEVENTEX() was successful.\n");
    return 0;
}

}  // namespace

// Can be repeated for the same filespace, because an existing registration counts as success. API
// codes are not passed on: the caller gets 0 or QARN_RC_API_FAILED, with the explanation in msg.
int registerFs(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, const char *fsName,
               const char *fsType, zpmFSAttr attributes) {
    static const char fn[] = "registerFs()";
    ZPMAPI_TRACE(TR_GENERAL, "Enter %s\n  zpmHandle: %#x\n  fsName   : %s\n  fsType   : %s\n", fn,
                 zpmHandle, getNullString(fsName), getNullString(fsType));
    S_regFSData reg;
    memset(&reg, 0, sizeof reg);
    reg.stVersion = regFSDataVersion;
    // The record borrows the caller's strings, and the casts only satisfy its non-const fields.
    reg.fsName = const_cast<char *>(fsName);
    reg.fsType = const_cast<char *>(fsType);
    reg.fsAttr = attributes;
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMREGISTERFS()\n");
    int rc = gZpmApiObjP->dzpmRegisterFS(statusP, zpmHandle, &reg);
    int result = 0;
    if (rc == 0) {
        ZPMAPI_TRACE(TR_GENERAL, "ZPMREGISTERFS() was successful.\n");
    } else if (rc == ZPM_RC_FS_ALREADY_REGED) {
        ZPMAPI_TRACE(TR_GENERAL,
                     "ZPMREGISTERFS() was successful, the filespace is already registered.\n");
    } else {
        qarnApiText(statusP, zpmHandle, rc, msg);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMREGISTERFS() failed, rc = %d, msg = %s\n", rc, msg);
        result = QARN_RC_API_FAILED;
    }
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, result);
    return result;
}

// The action code alone tells the server which date is meant; no date is filled in here. The
// result is QARN_RC_INVALID for another action, otherwise 0 or QARN_RC_API_FAILED.
int updateFsBackupDate(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, const char *fsName,
                       zpmFSAttr attributes, dsUint32_t fsUpdateAction) {
    static const char fn[] = "updateFsBackupDate()";
    ZPMAPI_TRACE(TR_GENERAL,
                 "Enter %s\n  fsUpdateAction: %#x\n  zpmHandle     : %#x\n  fsName        : %s\n",
                 fn, fsUpdateAction, zpmHandle, getNullString(fsName));
    // Checked before the API is touched, so a refused action leaves msg and the status object
    // unchanged.
    if (fsUpdateAction != ZPM_FSUPD_BACKSTARTDATE && fsUpdateAction != ZPM_FSUPD_BACKCOMPLETEDATE) {
        ZPMAPI_TRACE(TR_GENERAL, "An invalid filespace update action was passed.\n");
        ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, QARN_RC_INVALID);
        return QARN_RC_INVALID;
    }
    S_zpmFSUpd upd;
    memset(&upd, 0, sizeof upd);
    upd.stVersion = zpmFSUpdVersion;
    upd.fsAttr = attributes;
    ZPMAPI_TRACE(TR_GENERAL, "Calling ZPMUPDATEFS()\n");
    int rc = gZpmApiObjP->dzpmUpdateFS(statusP, zpmHandle, const_cast<char *>(fsName), &upd,
                                       fsUpdateAction);
    int result = 0;
    if (rc == 0) {
        ZPMAPI_TRACE(TR_GENERAL, "ZPMUPDATEFS() was successful.\n");
    } else {
        qarnApiText(statusP, zpmHandle, rc, msg);
        ZPMAPI_TRACE(TR_GENERAL, "ZPMUPDATEFS() failed, rc = %d, msg = %s\n", rc, msg);
        result = QARN_RC_API_FAILED;
    }
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, result);
    return result;
}

int writeQarnServerLog(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, int msgNum, ...) {
    static const char fn[] = "writeQarnServerLog()";
    ZPMAPI_TRACE(TR_GENERAL, "Enter %s\n  zpmHandle: %#x\n", fn, zpmHandle);
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(msgNum, args);
    va_end(args);
    if (!text) ZPMAPI_TRACE(TR_GENERAL, "Unable to retrieve message from catalog.\n");
    int result = sendLogText(statusP, msg, zpmHandle, msgNum, text ? text.get() : kNoCatalogueText);
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, result);
    return result;
}

int cacheMsgForQarnServerLog(CLinkedList<s_qarnMsgList> *queue, int msgNum, ...) {
    if (queue == nullptr) return QARN_RC_INVALID;
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(msgNum, args);
    va_end(args);
    const char *shown = text ? text.get() : kNoCatalogueText;
    // A text the element cannot hold is refused, not cut.
    if (strlen(shown) >= QARN_MSG_TEXT_SIZE) return QARN_RC_NO_MEMORY;
    s_qarnMsgList element;
    memset(&element, 0, sizeof element);
    strcpy(element.text, shown);
    element.msgNum = msgNum;
    return queue->addTail(element) == 0 ? 0 : static_cast<int>(QARN_RC_NO_MEMORY);
}

int writeCachedMsgs(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle,
                    CLinkedList<s_qarnMsgList> *queue) {
    // No queue means nothing to send, which is a success here, while cacheMsgForQarnServerLog
    // rejects a null queue.
    if (queue == nullptr) return 0;
    // The element's text is only read: a message that failed goes out
    // whole when the queue is sent again.
    for (s_qarnMsgList *e = queue->getFirst(); e != nullptr;) {
        int rc = sendLogText(statusP, msg, zpmHandle, e->msgNum, e->text);
        // Stops at the first failure to keep the order. With three messages queued and the second
        // failing, the first is gone and the second and third remain for the next call.
        if (rc != 0) return rc;
        // An element leaves the queue only after it was sent, and the loop goes on with the
        // element that remove returns.
        e = queue->remove(e);
    }
    return 0;
}
