// The pick-and-delete loop of DELETE and SYNCdb, and the deletion of the
// picked objects in transactions of the size the server allows.
#ifndef AGENTS_ORACLE_UTILITY_QELOSYNCDELETE_H
#define AGENTS_ORACLE_UTILITY_QELOSYNCDELETE_H

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/qeloSyncObjects.h"

// The pick list and the deletion of what was picked, in turns, until the
// user leaves the list: its result (300), or the code of a failed deletion.
short utProcessPickList(orcObj_t *ctx, utRvkList_t *list);

// After the yes/no question, deletes the picked objects by id, at most
// ctx->maxObjPerTxn per transaction (0: no limit). An object leaves the
// list once its transaction has committed; after an abort or a failed
// commit the objects of that transaction stay in the list. 0 (also when
// the answer is no), or the code of the failed call, which has been
// reported: in the error log, and on the screen too unless it ended or
// began a transaction between two deletions.
short utDeleteFiles(utRvkList_t *list, orcObj_t *ctx);

#endif
