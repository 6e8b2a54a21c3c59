// Piece query: what the server holds for each of RMAN's piece names
// (sbtinfo2). The exported function (sbtinfo.cpp) only calls qeloSbtInfo2.
//
// The answer list has n*10+1 entries of {type, value}; each name gives
// NAME, then NOTFOUND, or METHOD, SHARE, ORDER, CRETIME, EXPTIME, LABEL and
// (when the object has one) MGMTCLASS; END follows the last name. The list
// belongs to the library until the next query or the channel's end
// (qeloInfoList.h).
#ifndef AGENTS_ORACLE_COMMON_QELOQUERY_H
#define AGENTS_ORACLE_COMMON_QELOQUERY_H

#include "agents/oracle/common/sbtapi.h"

struct orcObj_t;

// Answers the null-ended list names in *answer (when answer is not null).
// 0, or -1 with SBT code 7501; a failure past the session start still hands
// out the list built so far. The session is ended before the call returns.
int qeloSbtInfo2(orcObj_t *ctx, char **names, sbtItem_t **answer);

#endif
