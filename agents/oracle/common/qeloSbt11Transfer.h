// The object send and get of the version 1.1 calls: their set-up at the
// open and their end at the close. Each answers 0 or the failing code and
// sends its failures to both activity logs.
#ifndef AGENTS_ORACLE_COMMON_QELOSBT11TRANSFER_H
#define AGENTS_ORACLE_COMMON_QELOSBT11TRANSFER_H

#include "agents/common/zpmapi.h"

struct orcObj_t;

// Starts the send of a new object for the piece: 2503 when an active object
// of the name exists, the lookup's code when it failed (only "none" lets
// the send begin), or the first failing API code of the filespace
// registration, transaction, class binding and object start.
short prepareSend(unsigned int handle, const char *objInfo, const char *piece, const char *owner,
                  orcObj_t *ctx);

// Starts the get of the piece's object: 2 when there is none, or the
// failing code.
short prepareGet(unsigned int handle, const char *piece, const char *owner, orcObj_t *ctx);

// Registers the filespace: 0 (also when it is known already) or the API
// code.
short regFS(unsigned int handle, const char *fsName);

// Ends the object send and commits it: 0 only when both succeeded. After
// a failed object end the transaction is aborted.
short closeSend(unsigned int handle);

// Ends the object get and the data get: 0 or the failing code.
short closeGet(unsigned int handle);

// Aborts the transaction of a piece whose block send failed.
void abortSend(unsigned int handle);

#endif
