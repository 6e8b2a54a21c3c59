// The server objects that qelosync shows and deletes: the node's active
// backup objects in the filespace QELO_FS (libvel's naming: high-level
// name "/", low-level name "/" and the piece handle) stored in a date
// range, optionally leaving out those whose handle a catalogue knows; and
// the Query listing. The deletion of the objects picked in the pick list
// is in qeloSyncDelete.h.
#ifndef AGENTS_ORACLE_UTILITY_QELOSYNCOBJECTS_H
#define AGENTS_ORACLE_UTILITY_QELOSYNCOBJECTS_H

#include <stdint.h>

#include "agents/common/CLinkedList.h"
#include "agents/common/zpmapi.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/qeloCmdLine.h"
#include "common/cu/cuDate.h"

class dsBPlusTree;

// One server object offered to the user. The texts hold the API's fields
// whole: name is filespace, high-level and low-level name joined.
struct utRvkObj_s {
    char name[ZPM_MAX_FSNAME_LENGTH + ZPM_MAX_HL_LENGTH + ZPM_MAX_LL_LENGTH + 1];
    char node[ZPM_MAX_ID_LENGTH + 1];      // sign-in node of the session
    char owner[ZPM_MAX_OWNER_LENGTH + 1];  // owner of the session
    dsStruct64_t objId;
    dsDate_t insDate;  // when the object was stored
    uint32_t sizeHi;   // the size estimate stored with the object
    uint32_t sizeLo;
    int32_t picked;         // 1 when marked for deletion
    int32_t compressed;     // 1 when the server holds it compressed
    uint8_t encryption;     // ZPM_ENCRYPT_* bits
    uint32_t deduplicated;  // 1 when deduplicated by the client
};

typedef CLinkedList<utRvkObj_s> utRvkList_t;

// Fills list (empty) with the active objects stored from the from-date's
// day up to the to-date's end, in the server's order, leaving out those
// whose handle tree holds (tree may be null). 0, also when nothing is left
// (message 2599 then); otherwise the failure has been reported (a failed
// session information in the error log only), the list is empty and the
// result is the API's code, or 102 when memory ran out.
// With TR_ORCLEVEL2 on, the handles in the range are also written to a
// list file "RVKO..." in the temporary directory.
short utGetFileList(const nfDate *fromDate, const nfDate *toDate, orcObj_t *ctx, utRvkList_t *list,
                    dsBPlusTree *tree);

// Prints one object (messages 2608 and 2609, then 131).
void utPrintBackupItem(const utRvkObj_s *item);

// The Query and DELETE commands on the date range. Query prints each
// object as the server answers it and keeps none, so a listing that breaks
// off has printed the objects read before its failure is reported.
short utQueryRvk(orcObj_t *ctx, qeloOptionsInfo_t &options, const nfDate *toDate,
                 const nfDate *fromDate);
short utDeleteFromRvk(orcObj_t *ctx, qeloOptionsInfo_t &options, const nfDate *toDate,
                      const nfDate *fromDate);

// Blanks, tabs, carriage returns and line feeds dropped at both ends of
// text, in place; the trimmed text's start. The SQL tool's lines lose
// their blanks this way, so both sides of the catalogue comparison do.
char *utTrimHandle(char *text);

// The piece handle of a server object's low-level name: without its
// leading '/', trimmed. out holds ZPM_MAX_LL_LENGTH + 1 bytes.
void utPieceHandle(const char *lowLevelName, char *out);

#endif
