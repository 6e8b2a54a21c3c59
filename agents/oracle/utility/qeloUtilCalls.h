// Server calls of the utilities' commands and how a failing one is
// reported: the API's text for its code, appended to the error log and,
// where the command shows it, printed.
#ifndef AGENTS_ORACLE_UTILITY_QELOUTILCALLS_H
#define AGENTS_ORACLE_UTILITY_QELOUTILCALLS_H

#include "agents/common/zpmapi.h"
#include "agents/oracle/common/orcObj.h"

enum { QELO_API_TEXT_SIZE = 1025 };

// The API's text for rc (with the context's session handle) into text
// (QELO_API_TEXT_SIZE bytes), then into the error log.
void qeloTakeApiText(const orcObj_t *ctx, short rc, char *text);

// The text of a failed session start (qeloSession), which the start has
// already put into the error log: the API's text, or the password file's
// message when the password could not be read. An open session is ended.
void qeloTakeSessionText(orcObj_t *ctx, char *text);

// Message msgNum (no inserts) on the screen and, without the final line
// feed that ends the utility's output, in the error log.
void qeloShowAndLogMsg(int msgNum);

// qeloTakeApiText, then the text on the screen after a blank line
// (messages 131 and 2).
void qeloReportApiFailure(const orcObj_t *ctx, short rc);

// A session for the command fn; on failure the start's text is shown after
// a blank line. 0 or the start's code.
short qeloCommandSession(orcObj_t *ctx, const char *fn);

// The session information into info (zeroed first); on failure its text
// is reported as by qeloReportApiFailure and info stays zeroed. 0 or the
// API code.
short qeloCommandSessInfo(orcObj_t *ctx, const char *fn, ApiSessInfo *info);

#endif
