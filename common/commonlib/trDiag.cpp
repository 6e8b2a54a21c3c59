// Diagnostics and catalogue messages into the trace and the error log.
#include "common/commonlib/traceObject.h"

#include <stdlib.h>
#include <string.h>

#include "common/commonlib/trMessageText.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/ut/GlobalRC.h"
#include "qeloMessages.h"

// Classes 0 and 2 reach the trace only while TR_ERROR is on; any other class goes there
// regardless.
static int classWanted(unsigned char classFlag) {
    return TR_ERROR || (classFlag != 0 && classFlag != 2);
}

static int finishDiag(char *buf, unsigned char classFlag, int skipLog) {
    if (!skipLog) {
        nlsText header = nlText(MSG_DIAG_HEADER);
        size_t hlen = header.length();
        char *entry = static_cast<char *>(malloc(hlen + strlen(buf) + 1));
        if (entry != NULL) {
            memcpy(entry, header.str(), hlen);
            strcpy(entry + hlen, buf);
            LogMsg(entry);
            free(entry);
        }
    }
    int rc = 0;
    if (trCanOutPut()) {
        rc = (int)strlen(buf);
        if (classWanted(classFlag)) trOutTSTrMessage(buf);
    }
    return rc;
}

/* One body for narrow and wide formats: the source prefix and the message
 * in a line buffer, then the error-log copy and the trace line. */
template <typename Ch>
static int logDiag(const char *file, unsigned line, unsigned char classFlag, const Ch *fmt,
                   va_list args) {
    TrErrnoKeeper keep;
    int skipLog = TEST_DISABLE_DIAG_LOGMSGS.set != 0;
    if (skipLog && !trCanOutPut()) return 0;
    char *buf = static_cast<char *>(calloc(TR_LINE_BUFFER, 1));
    if (buf == NULL) return TR_RC_NO_MEMORY;
    int plen = TR_PREFIX ? trFormatSourcePrefix(buf, TR_LINE_BUFFER, file, line) : 0;
    if (fmt != NULL) trFormatMessage(buf + plen, (size_t)(TR_LINE_BUFFER - plen), fmt, args);
    int rc = finishDiag(buf, classFlag, skipLog);
    free(buf);
    return rc;
}

int trLogDiagMsg(const char *file, unsigned line, unsigned char classFlag, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = logDiag(file, line, classFlag, fmt, ap);
    va_end(ap);
    return rc;
}

int trLogDiagMsg(const char *file, unsigned line, unsigned char classFlag, const wchar_t *fmt,
                 ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = logDiag(file, line, classFlag, fmt, ap);
    va_end(ap);
    return rc;
}

int trNlsPrintf(const char *file, unsigned line, unsigned msgNum, ...) {
    if (traceObj == NULL || traceObj->stream == NULL || !trCanOutPut()) return 0;
    TrErrnoKeeper keep;
    GlobalRC::Instance()->set((int)msgNum);
    char buf[TR_LINE_BUFFER];
    int plen = TR_PREFIX ? trFormatSourcePrefix(buf, sizeof buf, file, line) : 0;
    buf[plen] = '\0';
    va_list ap;
    va_start(ap, msgNum);
    nlsText text = nlLogvText((int)msgNum, ap);
    va_end(ap);
    if (text) snprintf(buf + plen, sizeof buf - 1 - plen, "%s", text.get());
    return trOutTSTrMessage(buf);
}

int trNlsLogPrintf(const char *file, unsigned line, unsigned char classFlag, unsigned msgNum, ...) {
    TrErrnoKeeper keep;
    GlobalRC::Instance()->set((int)msgNum);
    va_list ap;
    va_start(ap, msgNum);
    if (msgNum < 10000) {
        nlsText text = nlLogvText((int)msgNum, ap);
        va_end(ap);
        if (text) {
            if (classWanted(classFlag) && trCanOutPut()) trOutTSTrMessage(text.get());
            if (traceObj != NULL && traceObj->errRoute != NULL)
                fputs(text.get(), traceObj->errRoute);
        }
        return (int)text.length();
    }
    nlsText text = nlvText((int)msgNum, ap);
    va_end(ap);
    int n = (int)text.length();
    if (!text) return trCanOutPut() ? n : 0;
    char prefix[64] = "";
    if (TR_PREFIX) trFormatSourcePrefix(prefix, sizeof prefix, file, line);
    char *entry = static_cast<char *>(malloc(strlen(prefix) + text.length() + 1));
    int logRc = 0;
    if (entry != NULL) {
        strcpy(entry, prefix);
        strcat(entry, text.get());
        logRc = LogMsg(entry);
    }
    int rc = 0;
    if (trCanOutPut()) {
        if (classWanted(classFlag) && entry != NULL) trOutTSTrMessage(entry);
        rc = logRc != 0 ? -logRc : n;
    }
    free(entry);
    return rc;
}
