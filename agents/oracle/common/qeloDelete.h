// Piece deletion (sbtremove2): every name is looked up before anything is
// deleted; each found object is then deleted by its id in a transaction of
// its own, and the names without an object are reported. The exported
// function (sbtremove.cpp) only calls qeloSbtRemove2.
#ifndef AGENTS_ORACLE_COMMON_QELODELETE_H
#define AGENTS_ORACLE_COMMON_QELODELETE_H

#include "agents/common/zpmapi.h"

struct orcObj_t;

// One object found for deletion.
struct objFileInfo_t {
    S_zpmObjName objName;
    dsUint32_t copyGroup;
    dsStruct64_t objId;
};

// Deletes the pieces of the null-ended list names. 0 when every found
// object was deleted (names without one are reported and skipped), or -1
// with SBT code 7501; nothing is deleted when a lookup fails, and the first
// failed deletion ends the call. The session is ended before it returns.
int qeloSbtRemove2(orcObj_t *ctx, char **names);

// Deletes one object by id: 0 when deleted and committed, else the code
// (SBT code 7501 and the error text kept).
short qeloDelBackObj(orcObj_t *ctx, const objFileInfo_t *rec);

#endif
