// Issuing messages by number, in the manner of sprintf.
//
// The k-th argument after the number is the k-th insert in the order the
// catalogue record of that number expects. Heap texts returned through
// out belong to the caller (free()). Every call here takes nls_mutex
// re-entrantly; without a started message system no text is produced.
//
//   nlsprintf / nlvsprintf / nlMessage   text in the local language
//   nlEngsprintf / nlEngvsprintf         American English text
//   nlprintf / nlvfprintf                through the output routine of the severity
//   nlfprintf                            into the given stream
//   nlLogsprintf / nlLogvsprintf / nlLogMessage  heap text, copy to the error log (W E S L)
//
// nlsText.h has the forms that return an owned text, which frees itself.
#ifndef COMMON_NLS_NLSMESSAGE_H
#define COMMON_NLS_NLSMESSAGE_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include "common/nls/nlsObject.h"

/* Narrow forms: return the text length, 0 (out null) without text. */
int nlsprintf(char *&out, int msgNum, ...);
int nlvsprintf(char *&out, int msgNum, va_list args);
char *nlMessage(char *&out, int msgNum, ...);
int nlEngsprintf(char *&out, int msgNum, ...);
int nlEngvsprintf(char *&out, int msgNum, va_list args);

/* Wide forms: the same, producing wide text. */
int nlsprintf(wchar_t *&out, int msgNum, ...);
int nlvsprintf(wchar_t *&out, int msgNum, va_list args);
wchar_t *nlMessage(wchar_t *&out, int msgNum, ...);
int nlEngsprintf(wchar_t *&out, int msgNum, ...);
int nlEngvsprintf(wchar_t *&out, int msgNum, va_list args);

/* Answer letters of a message (at most 15 + NUL into out): 0, or -1 without
 * the message lock or without the message. */
int nlresponse(int msgNum, char *out);
/* Hands a copy of text (at most 5180 characters) to the output routine of severity. */
void msgOut(int severity, char *text);
/* Identifier followed by the insert pattern of the body ('*' per insert). */
int nlapimsg(int msgNum, char *out, unsigned char english);

/* Engine helpers: every wide character without a multibyte form becomes
 * '_'; a wide text insert laid out in width (right-aligned unless the
 * conversion starts "%-"); a body's insert pattern ('*' per insert). */
void scrubChars(wchar_t *text);
void ParseFmt(const char *conv, wchar_t *out, unsigned width, unsigned precision,
              const wchar_t *value);
int nlAPIOrderInsert(char *out, const char *body);

/* Console and stream output; all return 0. */
int nlprintf(int msgNum, ...);
int nlvfprintf(FILE *stream, int msgNum, va_list args);
int nlfprintf(FILE *stream, int msgNum, ...);

/* Heap text with an error-log copy for severities 5 to 8. */
int nlLogsprintf(char *&out, int msgNum, ...);
int nlLogvsprintf(char *&out, int msgNum, va_list args);
char *nlLogMessage(char *&out, int msgNum, ...);
int nlLogsprintf(wchar_t *&out, int msgNum, ...);
int nlLogvsprintf(wchar_t *&out, int msgNum, va_list args);
wchar_t *nlLogMessage(wchar_t *&out, int msgNum, ...);

/* Base library's error and schedule log lines. LogMsg: characters written,
 * 0 when the log is not switched on, 109 without object/text/lock, 621 on a
 * failed write (wide form: 102 when the narrow copy cannot be made). */
int LogMsg(const char *text);
int LogMsg(const wchar_t *text);
int LogSchedMsg(const char *text);
int LogSchedMsg(const wchar_t *text);
int LogAuditMsg(const char *text);
int LogAuditMsg(const wchar_t *text);
void SetMsgLoggingMode(int on);

/* System-log path; event type 7 goes to syslog at LOG_ERR. */
int psLogNlsMsg(int msgNum, short eventType, int enable, ...);
int psLogMsg(short eventType, const char *text, int enable);

/* Event-log path (kept for the activity-log code; no deliverable uses it).
 * Insert items at the cursor: 2-byte big-endian total length (value + 4),
 * 2-byte big-endian item type, the value. */
enum {
    EV_ADD_NEWLINE = 1,
    EV_TO_STDOUT = 2,
    EV_TO_ERRORLOG = 4,
    EV_INSERT_ITEMS = 8,
    EV_TO_MSGOUT = 32,
    EV_NO_SCHEDLOG = 64
};
enum { EV_ITEM_CHAR = 1, EV_ITEM_INT16 = 2, EV_ITEM_INT32 = 3, EV_ITEM_TEXT = 5 };
struct eventLog_t {
    uint16_t msgNum;
    uint16_t textLen;
    uint8_t eventType; /* from the severity: I 2, W 3, E 4, S 5, T 7, others 0 */
    uint8_t insertCount;
    uint8_t flags; /* EV_* */
};
/* Writes one item (EV_ITEM_*; wide: the value is a wide character or text). */
void nlInsertItem(char **cursor, short itemType, int wide, const void *value);
/* Items (flag 8) and text at cursor within room bytes: bytes written, 0 when
 * there is no text or it does not fit. */
int nlLogPrintf(eventLog_t *ev, char *cursor, uint16_t room, va_list args);

/* Language helpers kept for callers of the old interface. */
struct languagePack;
void getDefaultLangAbbrev(char *out);
char *getDefaultLangRepos(char *out, int size, const char *unused);
int queryRegistryForLanguages(languagePack **packs);

#endif
