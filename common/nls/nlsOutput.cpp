// Issuing messages to the console, a stream or the error log, and the
// line writers of the base library's error and schedule logs.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <wchar.h>

#include "common/cu/cuDate.h"
#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/thrd/ScopedLock.h"
#include "common/thrd/pkMutex.h"
#include "common/unx/psLocale.h"
#include "common/ut/DLogFile.h"
#include "common/ut/GlobalRC.h"
#include "common/ut/pkStdio.h"

// Both switches are zero from static initialisation, so neither log writer produces a line until
// SetMsgLoggingMode turns them on.
nlsLogCopy_t nlsErrorLogCopy;
nlsLogCopy_t nlsSchedLogCopy;

namespace {

bool isConsole(FILE *stream) {
    return stream == stdout || stream == stderr;
}
// Relies on W, E, S and L being consecutive severity codes, 5 to 8; informational messages (4) and
// those below get neither a log copy nor a time stamp.
bool logSeverity(unsigned char sev) {
    return sev >= nlsSevW && sev <= nlsSevL;
}

/* Date and time texts: of the error log's last line when it is open, else of now. */
template <typename Ch>
void stampTexts(Ch *date, Ch *time) {
    nfDate now;
    // After LogMsg has written a line, this reuses the time it stored, so the console stamp and
    // the log line agree even if the clock has moved on between them.
    if (errorLogFile.stream)
        now = errorLogFile.GetTimeOfLastMsg();
    else
        dateLocal(&now);
    dateFmt(&now, date, time);
}

void consoleStamp(FILE *stream) {
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    stampTexts(date, time);
    fprintf(stream, "%s %s ", date, time);
}

size_t textLength(const char *text) {
    return strlen(text);
}
size_t textLength(const wchar_t *text) {
    return wcslen(text);
}

void joinStamp(char *out, size_t size, const char *date, const char *time, const char *text) {
    snprintf(out, size, "%s %s %s", date, time, text);
}

void joinStamp(wchar_t *out, size_t size, const wchar_t *date, const wchar_t *time,
               const wchar_t *text) {
    swprintf(out, size, L"%ls %ls %ls", date, time, text);
}

/* The formatting with an error-log copy, narrow or wide. */
template <typename Ch>
int logFormat(Ch *&out, int msgNum, va_list args) {
    nlsObject_t *obj = &nlsGlobalObject;
    // The number is recorded before formatting, so it is set even when no text results; nlvfprintf
    // records it only once it has a text.
    if (gRC) gRC->set(msgNum);
    unsigned char sev = 0;
    obj->nlVmessage(msgNum, out, args, &sev);
    if (out == nullptr) return 0;
    if (logSeverity(sev)) {
        // The copy is logged before out is stamped, because LogMsg puts its own date and time in
        // front and the line would otherwise carry them twice.
        if (errorLogFile.stream) LogMsg(out);
        if (obj->consoleTimestamps == 1) {
            Ch date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
            stampTexts(date, time);
            // The 3 covers two blanks and the terminator: a 10-character date, an 8-character time
            // and a 20-character text need 41 characters.
            size_t size = textLength(date) + textLength(time) + textLength(out) + 3;
            Ch *stamped = static_cast<Ch *>(malloc(size * sizeof(Ch)));
            // Without memory the unstamped text stays in out and is still returned; otherwise the
            // old text is freed and the caller owns the stamped one.
            if (stamped) {
                joinStamp(stamped, size, date, time, out);
                free(out);
                out = stamped;
            }
        }
    }
    return static_cast<int>(textLength(out));
}

}  // namespace

int nlvfprintf(FILE *stream, int msgNum, va_list args) {
    nlsObject_t *obj = &nlsGlobalObject;
    unsigned char sev = 0;
    nlsText text = nlvText(msgNum, args, &sev);
    if (!text) return 0;
    if (gRC) gRC->set(msgNum);
    if (ScheduleMode == 1 && nlsSchedLogCopy.logging == 1) LogSchedMsg(text.get());
    if (logSeverity(sev)) {
        if (errorLogFile.stream) LogMsg(text.get());
        if (obj->consoleTimestamps == 1 && isConsole(stream)) consoleStamp(stream);
    }
    // The text goes to the output routine of its severity, not to stream, which here only decides
    // whether a console stamp is printed.
    if (obj->cliType != ctCLAPI) msgOut(sev, text.get());
    return 0;
}

int nlprintf(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlvfprintf(stdout, msgNum, args);
    va_end(args);
    return 0;
}

int nlfprintf(FILE *stream, int msgNum, ...) {
    nlsObject_t *obj = &nlsGlobalObject;
    if (gRC) gRC->set(msgNum);
    va_list args;
    va_start(args, msgNum);
    unsigned char sev = 0;
    nlsText text = nlvText(msgNum, args, &sev);
    va_end(args);
    if (!text) return 0;
    if (ScheduleMode == 1 && nlsSchedLogCopy.logging == 1) LogSchedMsg(text.get());
    if (logSeverity(sev)) {
        if (errorLogFile.stream) LogMsg(text.get());
        if (obj->consoleTimestamps == 1 && isConsole(stream)) consoleStamp(stream);
    }
    // Unlike nlvfprintf this writes to the stream itself. An API client gets nothing on stdout or
    // stderr, but its other streams are still written.
    if (stream && !(obj->cliType == ctCLAPI && isConsole(stream))) pkFputs(text.get(), stream);
    return 0;
}

int nlLogvsprintf(char *&out, int msgNum, va_list args) {
    return logFormat(out, msgNum, args);
}

int nlLogsprintf(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = nlLogvsprintf(out, msgNum, args);
    va_end(args);
    return len;
}

char *nlLogMessage(char *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlLogvsprintf(out, msgNum, args);
    va_end(args);
    return out;
}

int nlLogvsprintf(wchar_t *&out, int msgNum, va_list args) {
    return logFormat(out, msgNum, args);
}

int nlLogsprintf(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    int len = nlLogvsprintf(out, msgNum, args);
    va_end(args);
    return len;
}

wchar_t *nlLogMessage(wchar_t *&out, int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlLogvsprintf(out, msgNum, args);
    va_end(args);
    return out;
}

int LogMsg(const char *text) {
    if (text == nullptr) return 109;
    // This test precedes the one for the lock, so with logging off the result is 0 even when no
    // message lock exists.
    if (nlsErrorLogCopy.logging == 0) return 0;
    if (nls_mutex == nullptr) return 109;
    if (errorLogFile.stream == nullptr) return 0;
    ScopedNestedLock hold(nls_mutex);
    nfDate now;
    dateLocal(&now);
    errorLogFile.SetTimeOfLastMsg(now);
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&now, date, time);
    size_t len = strlen(text);
    // An empty text counts as unterminated, so it still produces a complete line holding just the
    // date and time.
    bool newline = len == 0 || text[len - 1] != '\n';
    // Announces the exact length of the coming line: date 10, time 8, text 5 without a newline,
    // two blanks and the added newline make 26.
    errorLogFile.utCheckWrap(strlen(date) + strlen(time) + len + 2 + (newline ? 1 : 0));
    int put = fprintf(errorLogFile.stream, "%s %s %s%s", date, time, text, newline ? "\n" : "");
    int rc = put;
    // A failed flush counts as a failed write too, since buffered output may only meet the error
    // there; errno is saved before any later call can change it.
    if (put < 0 || fflush(errorLogFile.stream) != 0) {
        errorLogFile.lastError = static_cast<uint32_t>(errno);
        rc = 621;
    }
    errorLogFile.utSetNextWrite();
    return rc;
}

int LogMsg(const wchar_t *text) {
    if (text == nullptr) return 109;
    size_t n = wcstombs(nullptr, text, 0);
    // A character that cannot be converted makes the measuring call fail, so the buffer takes the
    // largest possible size instead. The zeros from calloc terminate the text wherever the second
    // conversion stops.
    if (n == static_cast<size_t>(-1)) n = wcslen(text) * MB_CUR_MAX;
    char *narrow = static_cast<char *>(calloc(1, n + 1));
    if (narrow == nullptr) return 102;
    wcstombs(narrow, text, n);
    int rc = LogMsg(narrow);
    free(narrow);
    return rc;
}

int LogSchedMsg(const char *text) {
    nlsObject_t *obj = &nlsGlobalObject;
    if (text == nullptr || nlsSchedLogCopy.logging == 0 || schedLogFile.stream == nullptr) return 0;
    // The test looks at the head of the local cache, the message used most recently, and not at
    // the text passed in, so its result depends on what was looked up last.
    if (obj->localCache && obj->localCache->msgNum == 370) return 0;
    nfDate now;
    dateLocal(&now);
    char date[DATE_TEXT_SIZE], time[DATE_TEXT_SIZE];
    dateFmt(&now, date, time);
    size_t len = strlen(text);
    bool lineStart = obj->schedLineStart == 1;
    schedLogFile.utCheckWrap(len + (lineStart ? strlen(date) + strlen(time) + 2 : 0));
    int put = lineStart ? fprintf(schedLogFile.stream, "%s %s %s", date, time, text)
                        : fprintf(schedLogFile.stream, "%s", text);
    if (put < 0) schedLogFile.lastError = static_cast<uint32_t>(errno);
    // Carries the line state to the next call: "Part 1, " followed by "done\n" forms one line
    // without a second stamp, and the call after that starts with a new one.
    obj->schedLineStart = len > 0 && text[len - 1] == '\n';
    fflush(schedLogFile.stream);
    schedLogFile.utSetNextWrite();
    return 0;
}

int LogSchedMsg(const wchar_t *text) {
    if (text == nullptr) return 0;
    size_t n = wcstombs(nullptr, text, 0);
    // Here an unconvertible text is dropped with 0, whereas the wide LogMsg goes on with a buffer
    // of the largest size.
    if (n == static_cast<size_t>(-1)) return 0;
    char *narrow = static_cast<char *>(calloc(1, n + 1));
    if (narrow == nullptr) return 0;
    wcstombs(narrow, text, n);
    int rc = LogSchedMsg(narrow);
    free(narrow);
    return rc;
}

int LogAuditMsg(const char *) {
    return 0;
}
int LogAuditMsg(const wchar_t *) {
    return 0;
}

// Switching on opens nothing: both writers also need an open stream before they write.
void SetMsgLoggingMode(int on) {
    nlsErrorLogCopy.logging = on;
    nlsSchedLogCopy.logging = on;
}

int psLogMsg(short eventType, const char *text, int enable) {
    // The text is passed as an argument and not as the format, so a percent sign in a message is
    // logged as it stands. Other event types are ignored, still with 0.
    if (enable && eventType == 7 && text) syslog(LOG_ERR, "%s", text);
    return 0;
}

int psLogNlsMsg(int msgNum, short eventType, int enable, ...) {
    if (!enable) return -1;
    va_list args;
    va_start(args, enable);
    nlsText text = nlLogvText(msgNum, args);
    va_end(args);
    // Tells a message without text (-1) from one handed on; 0 does not mean that syslog was
    // written, since psLogMsg passes on only type 7.
    if (text.length() == 0) return -1;
    psLogMsg(eventType, text.get(), enable);
    return 0;
}

void getDefaultLangAbbrev(char *out) {
    // The caller's buffer must hold at least 4 bytes, as no size is passed.
    if (out) strcpy(out, "enu");
}

char *getDefaultLangRepos(char *out, int size, const char *) {
    if (out == nullptr || size <= 0) return out;
    char lang[PS_LOCALE_NAME_SIZE];
    snprintf(lang, sizeof lang, "%s", Language);
    // Only ASCII letters are raised, independent of the locale's own case rules: "en_US" becomes
    // "EN_US", and the result is "EN_US/zpmclientV3.cat", cut to size - 1 characters if the buffer
    // is shorter.
    for (char *p = lang; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    snprintf(out, static_cast<size_t>(size), "%s/%s", lang, NLS_DEFAULT_CATALOGUE);
    return out;
}

// Reports no languages and leaves the caller's pointer unset, so packs must not be read after the
// call unless the caller initialised it.
int queryRegistryForLanguages(languagePack **) {
    return 0;
}
