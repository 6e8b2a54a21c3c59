// qeloEntry.h - the SBT entry frame: process-wide data of sbtinit and the
// bodies of sbtinit, sbtinit2, sbtcommand, sbterror and qeloQueryVersion.
// The exported extern "C" functions (sbtinit.cpp) only call these.
#ifndef AGENTS_ORACLE_COMMON_QELOENTRY_H
#define AGENTS_ORACLE_COMMON_QELOENTRY_H

#include <stdint.h>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/sbtapi.h"

/* Process-wide data of the entry frame. */
extern char traceFile[1025];     /* SBT trace file name from sbtinit */
extern char qeloDesc[513];       /* library description */
extern sbtItem_t output[10];     /* output list of sbtinit */
extern sbt_mms_fptr funcPStruct; /* function table handed to RMAN */
extern uint64_t apivsn;          /* 0x0200, or 0x0101 with QEL_ORACLE=2.1.10 */
extern uint64_t traceLevel;      /* RMAN's trace level from sbtinit2 */
extern uint64_t clientApiVsn;    /* RMAN's client API version */
extern int32_t OpNotify;

/* own: the library's version 2.0 functions for slots 0 to 10. */
int qeloSbtInit(bserc *se, sbtItem_t *in, sbtItem_t **out, const sbt_mms_fptr *own);
int qeloSbtInit2(orcObj_t *ctx, sbtItem_t *in);
int qeloSbtCommand(orcObj_t *ctx, const char *command);
int qeloSbtError(orcObj_t *ctx, uint64_t *code, char **nativeText, char **utf8Text);
void qeloFillVersion(qeloVersion_t *v);

/* Fills slots 0 to 10 from own and asks the proxy-copy loader for 11 to 20. */
void loadFuncPs(const sbt_mms_fptr *own);

/* Proxy-copy loader: 0 when the library at QELO_PROXY_COPY_LIB is loaded
 * and complete (slots and desc filled), -1 otherwise (slots untouched or
 * to be cleared by the caller). desc holds 513 bytes. */
int psLoadPCFunctions(sbt_mms_fptr *table, char *desc);

/* 1 after a good psLoadPCFunctions of the last sbtinit. */
extern int bProxyLoaded;

#endif
