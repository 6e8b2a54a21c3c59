// Helpers shared by the message-system sources (not for callers).
#ifndef COMMON_NLS_NLSINTERNAL_H
#define COMMON_NLS_NLSINTERNAL_H

#include <iconv.h>
#include <stdint.h>
#include <stdio.h>

#include "common/cu/cuDate.h"

#include "common/commonlib/trace.h"
#include "common/nls/nlsObject.h"

#define NLS_MAX_REPOS_NAME 1280 /* repository name must be shorter */
#define NLS_MAX_DIR        1025 /* directory must be shorter */
#define NLS_MAX_PATH       1279 /* longest catalogue path */

/* Where a fixed text goes besides the severity-6 or -5 output routine. */
enum { NLS_TO_TRACE = 1, NLS_TO_LOG = 2 };

/* Formats a fixed text (bounded) into the object's first scratch area and
 * hands it to the output routine of severity (when severity >= 0), the
 * trace and the error log as where asks. */
void nlsFixedText(int severity, int where, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* The UTF-8-to-local converter: (iconv_t)-1 unusable, null not needed. */
iconv_t nlsUtf8Converter();

/* Base name of a source path for the "%s(%u)" reports. */
const char *nlsSourceName(const char *path);

/* Reads one record without reporting a missing message; *missing tells
 * that the catalogue has no text for the number. */
nlsMsg *nlsReadRecord(nlsObject_t *obj, uint32_t msgNum, int english, bool *missing);
void nlsReportMissing(uint32_t msgNum, const char *file, unsigned line);
/* The built-in record of a number the object's message table has (a new
 * heap record), or null: for a number the code issues whose text neither
 * catalogue gives (missing, hidden or corrupted). */
nlsMsg *nlsBuiltInRecord(nlsObject_t *obj, uint32_t msgNum);

/* The logging switches of the base library's error and schedule logs
 * (SetMsgLoggingMode); the logs themselves are errorLogFile and
 * schedLogFile (DLogFile.h). No deliverable switches them on or opens them,
 * so every copy returns at once in this system. */
struct nlsLogCopy_t {
    int logging;
};
extern nlsLogCopy_t nlsErrorLogCopy;
extern nlsLogCopy_t nlsSchedLogCopy;

#endif
