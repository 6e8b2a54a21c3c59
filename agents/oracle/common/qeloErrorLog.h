// qeloErrorLog.h - error reporting and the error log "qeloerror.log".
//
// Two writers: qeloErrorMsg (once the options are known; directory from
// ZPMI_LOG, re-read for every line, locked append) and the fixed-text
// writer psNonNlsErrorMsg (installation directory, before the options are
// read and for options-file and message-system failures).
//
// This header gives the whole error log. The parts below qeloErrorMsg have
// headers of their own (the platform writers psqeloErrorLog.h, the time
// stamp qeloCurTime.h, where a line went qeloErrorLogPlace.h, message texts
// qeloMessageText.h): the options reader and the platform writers include
// those alone, since qeloErrorMsg reads the log's directory from the
// options.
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
#include "agents/oracle/common/qeloCurTime.h"
#include "agents/oracle/common/qeloErrorLogPlace.h"
#include "agents/oracle/common/qeloMessageText.h"
#include "agents/oracle/unx/psqeloErrorLog.h"

#define QELO_ERRLINE_MAX 1024

/* The error-log writer (also the message system's output routines once
 * the options are read). */
void qeloErrorMsg(char *text);

int getErrorLog(char *path); /* 1025 bytes; 0 */

void qeloGetApiMsg(uint32_t handle, int flag, int16_t rc, char *buf); /* buf >= 1025 */
void writeToConsole(void);
void psgetMsgFileName(char *unused, char *out);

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
