// qeloErrorLog.h - error reporting and the error log "qeloerror.log".
//
// Two writers: qeloErrorMsg (once the options are known; directory from
// ZPMI_LOG, re-read for every line, locked append) and the fixed-text
// writer psNonNlsErrorMsg (installation directory, before the options are
// read and for options-file and message-system failures).
//
// Reporting conventions for the SBT functions (helpers below do them):
//  - a catalogue message: format by number, copy into ctx->errText, append
//    to the error log (qeloReportMsg);
//  - an API failure: fetch the API's text for the code into ctx->errText,
//    append it (qeloReportApiRc);
//  - then the SBT function stores the SBT code (qeloSetSbtError) and
//    returns -1; QELO_SBT_FAIL (qeloPieceCall.h) does both and writes the
//    call's own SBT trace line.
#ifndef AGENTS_ORACLE_COMMON_QELOERRORLOG_H
#define AGENTS_ORACLE_COMMON_QELOERRORLOG_H

#include <stddef.h>
#include <stdint.h>

#include "agents/common/agentRcMessage.h"
#include "agents/oracle/common/orcObj.h"

#define QELO_ERRORLOG_NAME "qeloerror.log"
#define QELO_ERRLINE_MAX   1024

/* Writers (also the message system's output routines). */
void qeloErrorMsg(char *text);
void psNonNlsErrorMsg(char *text);

int getErrorLog(char *path); /* 1025 bytes; 0 */

/* Where one line of the error log went: the log of the directory it belongs
 * in, the working directory's log instead, or nowhere. */
enum qeloLogPlace { QELO_LOG_IN_PLACE, QELO_LOG_MOVED, QELO_LOG_LOST };
/* Both writers tell it for every line; dir is the directory the line
 * belongs in (ZPMI_LOG, or the installation directory). */
void qeloNoteErrorLogPlace(const char *dir, qeloLogPlace place);
/* The utilities' screen: while on, a line that is moved or lost is told on
 * standard output through the message system, once for each directory and
 * outcome, with message 2670 (moved, naming the working directory's log) or
 * 2671 (lost). Switched off before the message system ends. libvel has no
 * screen and never switches it on. */
void qeloTellErrorLogDetours(bool on);
/* Locked append; false when the line could not be written. Both writers
 * create a missing log with mode 0600 whatever the umask, and never write
 * through a symbolic link or into a file with a second name. */
bool psWriteError(const char *path, const char *text);
void qeloGetCurTime(char *buf, size_t size);                          /* "date time" */
void qeloGetApiMsg(uint32_t handle, int flag, int16_t rc, char *buf); /* buf >= 1025 */
void writeToConsole(void);
void psgetMsgFileName(char *unused, char *out);

/* Formats a message by number into a heap text (caller frees), or null. */
char *qeloFormatMsg(int msgNum, ...);

/* Convention 1: message by number; with a context the text is also kept in
 * errText. Goes to the error log. */
void qeloReportMsg(orcObj_t *ctx, int msgNum, ...);

/* Convention 2: the API's text for rc (session handle of ctx, or 0) into
 * errText (or a local buffer without context), then the error log. */
void qeloReportApiRc(orcObj_t *ctx, int16_t rc);

/* The API's text for rc on the session handle (0: none) to the error log
 * only, for calls that keep no error text. */
void qeloLogApiRc(uint32_t handle, int16_t rc);

/* Store the SBT code of a failing version 2.0 call (text already kept). */
void qeloSetSbtError(orcObj_t *ctx, uint64_t sbtCode);

/* Null context of an SBT function: message 2539 ("<func>", "ctx"). */
void qeloReportNullCtx(const char *funcName);
/* The same report; returns -1, the SBT function's answer. */
int qeloRefuseNullCtx(const char *funcName);

#endif
