// Naming, lookup and filespace of the backup objects of pieces.
#include "agents/oracle/common/qeloObjName.h"

#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "qeloMessages.h"

// Builds the API name of a piece, looks up its active backup object, registers and updates the
// filespace, and supplies default node and owner names. psqeloFillObjName stores the name in the
// context, and qeloLookupExact and qeloQueryObj then search for it, so it has to run first. Both
// the context-based and the handle-based query go through lookupExact, which leaves the code of
// each query phase and the number of matches in a qeloLookup_t for its caller to judge. API calls
// are made through gZpmApiObjP, with ZpmApiStatusObjP passed along.
static_assert(sizeof(orcObjName_t) == sizeof(S_zpmObjName), "context name is the API's name");

namespace {

const char kFsType[] = "ORACLE";
const char kFsInfo[] = "QEL for Oracle";
const unsigned kFsUpdMask = 0x200030;

// Compares the three name parts only; the object type plays no role.
bool sameName(const S_zpmObjName &a, const S_zpmObjName &b) {
    return strcmp(a.fs, b.fs) == 0 && strcmp(a.hl, b.hl) == 0 && strcmp(a.ll, b.ll) == 0;
}

// A plain byte copy between two separately declared types, which is why their sizes are asserted
// equal at the top.
void toApiName(const orcObjName_t &from, S_zpmObjName *to) {
    memcpy(to, &from, sizeof *to);
}

// Splits a byte count into the API's two halves: 5368709120 (0x140000000) gives hi 1 and lo
// 0x40000000.
dsStruct64_t split64(uint64_t v) {
    dsStruct64_t r;
    r.hi = (dsUint32_t)(v >> 32);
    r.lo = (dsUint32_t)v;
    return r;
}

// One backup query of active objects for name and owner, counting only the
// answers whose names are exactly the asked ones.
short lookupExact(unsigned int handle, const S_zpmObjName &asked, const char *owner,
                  qeloLookup_t *out) {
    // Cleared first, so that after a refused query matches is 0 and the later codes are 0 too.
    memset(out, 0, sizeof *out);
    // The query record takes a non-const pointer, so it gets a copy and asked stays intact for the
    // comparison below.
    S_zpmObjName name = asked;
    qryBackupData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryBackupDataVersion;
    q.objName = &name;
    q.owner = const_cast<char *>(owner);
    q.objState = ZPM_ACTIVE;
    short rc = gZpmApiObjP->dzpmBeginQuery(ZpmApiStatusObjP, handle, qtBackup, &q);
    out->beginRc = rc;
    // No query was opened, so there is none to end.
    if (rc != 0) return rc;

    qeloBackupAnswer answer;
    while ((rc = answer.next(handle)) == ZPM_RC_MORE_DATA) {
        if (sameName(answer.resp.objName, asked)) {
            ++out->matches;
            // Each match overwrites the one before, so resp identifies an object only when matches
            // is 1.
            out->resp = answer.resp;
        }
    }
    out->endRc = rc;
    // Ended even when fetching failed. Its code is kept apart from rc, and queryObj refuses the
    // answer over it.
    out->endQueryRc = gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, handle);
    // These codes are normal ends of the list. That nothing was found shows in matches being 0,
    // not in the return value.
    if (rc == ZPM_RC_FINISHED || rc == ZPM_RC_NO_MATCH || rc == 0) return 0;
    return rc;
}

}  // namespace

// The block points into this same object, so a copied answer would still have its block aimed at
// the original's buffer.
qeloBackupAnswer::qeloBackupAnswer() {
    memset(&resp, 0, sizeof resp);
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    blk.bufferLen = sizeof resp;
    blk.bufferPtr = reinterpret_cast<char *>(&resp);
}

// Wipes the previous answer, so callers must copy what they need before the next call. The version
// has to be set again because the wipe clears it.
short qeloBackupAnswer::next(unsigned int handle) {
    memset(&resp, 0, sizeof resp);
    resp.stVersion = qryRespBackupDataVersion;
    blk.numBytes = 0;
    return gZpmApiObjP->dzpmGetNextQObj(ZpmApiStatusObjP, handle, &blk, nullptr);
}

// The context's name is overwritten even when the piece name is too long; it is then all zeros, so
// callers must check the result before querying.
short psqeloFillObjName(orcObj_t *ctx, const char *pieceName) {
    S_zpmObjName name;
    short rc = psfillObjName(pieceName, ORC_OPT(ctx, OPT_QELO_FS), &name);
    memcpy(&ctx->objName, &name, sizeof ctx->objName);
    return rc;
}

short qeloLookupExact(orcObj_t *ctx, qeloLookup_t *out) {
    S_zpmObjName asked;
    toApiName(ctx->objName, &asked);
    return lookupExact(ctx->zpmHandle, asked, ORC_OPT(ctx, OPT_QELO_OWNER), out);
}

short qeloQueryObj(orcObj_t *ctx) {
    static const char fn[] = "qeloQueryObj()";
    if (!ctx) {
        qeloReportNullCtx(fn);
        return MSG_NULL_PARAMETER;
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    AgtPtr<qeloLookup_t> look = AGT_OWN(qeloLookup_t, AGT_MALLOC(sizeof(qeloLookup_t)));
    if (!look) {
        qeloReportMsg(ctx, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    short rc = qeloLookupExact(ctx, look.get());
    short result;
    if (look->beginRc == ZPM_RC_FS_NOT_KNOWN) {
        if (ctx->state != ORC_STATE_BACKUP) qeloReportApiRc(ctx, ZPM_RC_FS_NOT_KNOWN);
        result = qeloObjAbsent;
    } else if (look->beginRc != 0) {
        qeloReportApiRc(ctx, look->beginRc);
        result = -1;
    } else if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        result = rc;
    } else if (look->matches > 1) {
        // Several active objects of exactly this name: none of them is known
        // to be the piece, so none is used.
        qeloReportMsg(ctx, MSG_OBJECT_EXISTS, ctx->objName.fs, ctx->objName.hl, ctx->objName.ll);
        result = qeloObjAmbiguous;
    } else if (look->matches == 1) {
        ctx->objId = look->resp.objId;
        if (ctx->state == ORC_STATE_BACKUP)
            qeloReportMsg(ctx, MSG_OBJECT_EXISTS, ctx->objName.fs, ctx->objName.hl,
                          ctx->objName.ll);
        result = qeloObjFound;
    } else {
        if (ctx->state == ORC_STATE_RESTORE) qeloReportApiRc(ctx, ZPM_RC_NO_MATCH);
        result = qeloObjAbsent;
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - rc = %d, matches = %u\n", fn, result, look->matches);
    return result;
}

void psqeloInitFSAttrib(zpmFSAttr *attr) {
    memset(attr, 0, sizeof *attr);
    snprintf(attr->fsInfo, sizeof attr->fsInfo, "%s", kFsInfo);
    // The length leaves out the terminator: 14 for this text.
    attr->fsInfoLength = (dsUint16_t)strlen(kFsInfo);
}

void psinitFSAttrib(zpmFSAttr *attr) {
    psqeloInitFSAttrib(attr);
}

// An already registered filespace is not reported, but its code is still returned, so callers must
// accept ZPM_RC_FS_ALREADY_REGED as well as 0.
short qeloRegFS(orcObj_t *ctx) {
    S_regFSData reg;
    memset(&reg, 0, sizeof reg);
    reg.stVersion = regFSDataVersion;
    reg.fsName = ORC_OPT(ctx, OPT_QELO_FS);
    reg.fsType = const_cast<char *>(kFsType);
    psqeloInitFSAttrib(&reg.fsAttr);
    short rc = gZpmApiObjP->dzpmRegisterFS(ZpmApiStatusObjP, ctx->zpmHandle, &reg);
    if (rc != 0 && rc != ZPM_RC_FS_ALREADY_REGED) qeloReportApiRc(ctx, rc);
    QEL_TRACE(TR_ORCLEVEL2, " %s: filespace '%s', rc = %d\n", "qeloRegFS()", reg.fsName, rc);
    return rc;
}

static void fillUpdate(S_zpmFSUpd *upd, uint64_t occupancy, uint64_t dbSize) {
    memset(upd, 0, sizeof *upd);
    upd->stVersion = zpmFSUpdVersion;
    upd->fsType = const_cast<char *>(kFsType);
    upd->occupancy = split64(occupancy);
    psqeloInitFSAttrib(&upd->fsAttr);
    upd->dbSize = split64(dbSize);
}

// Takes the occupancy from the context's objBytes, whereas psUpdateFS takes it from the block
// table.
short psqeloUpdateFS(orcObj_t *ctx) {
    S_zpmFSUpd upd;
    fillUpdate(&upd, ctx->objBytes, ctx->dbSizeBytes);
    short rc = gZpmApiObjP->dzpmUpdateFS(ZpmApiStatusObjP, ctx->zpmHandle,
                                         ORC_OPT(ctx, OPT_QELO_FS), &upd, kFsUpdMask);
    if (rc != 0) qeloReportApiRc(ctx, rc);
    QEL_TRACE(TR_ORCLEVEL2, " %s: occupancy %llu, database size %llu, rc = %d\n",
              "psqeloUpdateFS()", (unsigned long long)ctx->objBytes,
              (unsigned long long)ctx->dbSizeBytes, rc);
    return rc;
}

// Piece "bk_01" gives the high-level name "/" and the low-level name "/bk_01". A null piece counts
// as empty and gives "/". A piece name that is too long is refused rather than cut, leaving
// objName zeroed.
short psfillObjName(const char *pieceName, const char *fsName, S_zpmObjName *objName) {
    memset(objName, 0, sizeof *objName);
    const char *piece = pieceName ? pieceName : "";
    // A slash, the piece name and the terminator must fit the low-level name.
    if (strlen(piece) > sizeof objName->ll - 2) return qeloObjNameTooLong;
    // Unlike the piece name, a long filespace name is cut to fit.
    snprintf(objName->fs, sizeof objName->fs, "%s", fsName ? fsName : "");
    strcpy(objName->hl, "/");
    objName->ll[0] = '/';
    strcpy(objName->ll + 1, piece);
    objName->objType = ZPM_OBJ_FILE;
    return 0;
}

short queryObj(unsigned int handle, S_zpmObjName *objName, const char *owner,
               unsigned int *copyGroup, char *mcName, dsStruct64_t *objId, int trace) {
    AgtPtr<qeloLookup_t> look = AGT_OWN(qeloLookup_t, AGT_MALLOC(sizeof(qeloLookup_t)));
    if (!look) return 102;
    // The output arguments are written only for one match from a query that ended cleanly; each
    // may be null if it is not wanted.
    short rc = lookupExact(handle, *objName, owner, look.get());
    short result = 0;
    if (look->beginRc != 0) {
        if (trace)
            QEL_TRACE(TR_ORCLEVEL0, " %s: begin query rc = %d\n", "queryObj()", look->beginRc);
        // An unknown filespace is folded into the no-match code, so callers have one code for an
        // absent object.
        result = look->beginRc == ZPM_RC_FS_NOT_KNOWN ? (short)ZPM_RC_NO_MATCH : look->beginRc;
    } else if (rc != 0) {
        qeloLogApiRc(handle, rc);
        result = rc;
    } else if (look->matches == 0) {
        result = ZPM_RC_NO_MATCH;
    } else if (look->matches > 1) {
        // Several active objects carry exactly this name: none is known to be
        // the piece, and the name is not free either.
        result = qeloObjAmbiguous;
    } else if (look->endQueryRc != 0) {
        // Found, but the query did not end cleanly: the answer is not used.
        qeloLogApiRc(handle, look->endQueryRc);
        result = look->endQueryRc;
    } else {
        if (copyGroup) *copyGroup = look->resp.copyGroup;
        if (mcName) strcpy(mcName, look->resp.mcName);
        if (objId) *objId = look->resp.objId;
    }
    return result;
}

short psUpdateFS(unsigned int handle, int blockIndex, orcObj_t *ctx) {
    CEventLog log("psUpdateFS()");
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));
    uint64_t bytes = 0;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    // Without a usable block the update is still sent, with occupancy 0.
    if (pOrcBlock && blockIndex >= 0 && (uint32_t)blockIndex < arraySize)
        bytes = pOrcBlock[blockIndex].byteCount;
    S_zpmFSUpd upd;
    fillUpdate(&upd, bytes, ctx->dbSizeBytes);
    short rc = gZpmApiObjP->dzpmUpdateFS(ZpmApiStatusObjP, handle, ORC_OPT(ctx, OPT_QELO_FS), &upd,
                                         kFsUpdMask);
    if (rc != 0) log.logApiMsg(handle, logBoth, logSevere, rc);
    return rc;
}

// node must hold ZPM_MAX_NODE_LENGTH + 1 bytes. If the host name cannot be read, node becomes
// empty and the result is still 0.
short psqeloGetNodeName(char *node) {
    char host[256];
    if (gethostname(host, sizeof host) != 0) host[0] = '\0';
    // Longer host names are cut to the node-name length.
    size_t len = strnlen(host, ZPM_MAX_NODE_LENGTH);
    memcpy(node, host, len);
    node[len] = '\0';
    return 0;
}

// The owner stays empty for root and for a user id without a password entry; otherwise it is the
// login name of the real user id.
short psqeloGetOwnerName(char *owner) {
    owner[0] = '\0';
    struct passwd *pw = getpwuid(getuid());
    if (pw && pw->pw_name && strcmp(pw->pw_name, "root") != 0)
        snprintf(owner, ZPM_MAX_OWNER_LENGTH + 1, "%s", pw->pw_name);
    return 0;
}

// ZPMO_NODE takes precedence over the host name. A value that is too long is refused and node is
// left untouched, whereas a long host name is cut.
short psfillNodeName(char *node) {
    const char *env = getenv("ZPMO_NODE");
    if (env && env[0]) {
        if (strlen(env) > ZPM_MAX_NODE_LENGTH) {
            qeloLogApiRc(0, ZPM_RC_NAME_TOO_LONG);
            return ZPM_RC_NAME_TOO_LONG;
        }
        strcpy(node, env);
        return 0;
    }
    return psqeloGetNodeName(node);
}
