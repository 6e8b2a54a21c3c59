// The object send and get of the version 1.1 calls (qeloSbt11Transfer.h).
#include "agents/oracle/common/qeloSbt11Transfer.h"

#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloSbt11Session.h"
#include "agents/oracle/common/qeloSession.h"
#include "qeloMessages.h"

namespace {

// Starts and ends the server side of one piece for the version 1.1 calls, as a send or a get. A
// send goes from the name lookup through filespace, transaction and class binding to the object
// start; closeSend then commits it, or abortSend drops it. A get opens a data get for one object
// id, and closeGet ends it. The session handle ties each set-up to its end.
const char kFsType[] = "ORACLE";

// The node name of the activity-log texts of the open and of regFS.
const char *envNode() {
    // An unset variable gives an empty text, so initNodeName does not get a null. qeloSbt11SetNode
    // puts the entry's node name there.
    const char *n = getenv("ZPMO_NODE");
    return n ? n : "";
}

// The node name of the close's texts: QELO_NODE of the process's context.
const char *ctxNode() {
    qeloSbt11Entry e;
    return qeloSbt11Find(&e) ? ORC_OPT(e.ctx, OPT_QELO_NODE) : "";
}

}  // namespace

short regFS(unsigned int handle, const char *fsName) {
    CEventLog log("regFS()");
    log.initNodeName(envNode());
    S_regFSData reg;
    memset(&reg, 0, sizeof reg);
    reg.stVersion = regFSDataVersion;
    reg.fsName = const_cast<char *>(fsName);
    reg.fsType = const_cast<char *>(kFsType);
    psinitFSAttrib(&reg.fsAttr);
    short rc = gZpmApiObjP->dzpmRegisterFS(ZpmApiStatusObjP, handle, &reg);
    // Each send registers the filespace again, so once the server knows the name this answer is
    // the normal one and must not stop the send.
    if (rc == ZPM_RC_FS_ALREADY_REGED) return 0;
    if (rc != 0) log.logApiMsg(handle, logBoth, logSevere, rc);
    return rc;
}

short prepareSend(unsigned int handle, const char *objInfo, const char *piece, const char *owner,
                  orcObj_t *ctx) {
    static const char fn[] = "prepareSend()";
    CEventLog log(fn);
    log.initNodeName(envNode());
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    S_zpmObjName name;
    // The send needs only to know whether the name is taken, so the copy group, class and object
    // id outputs are left null.
    short rc = qeloSbt11Lookup(handle, ctx, piece, &name, nullptr, nullptr, nullptr);
    if (rc == 0 || rc == MSG_OBJECT_EXISTS) {
        // A lookup that itself answers 2503 has already logged its text; only the single match, rc
        // 0, still needs the message. Both cases return 2503.
        if (rc == 0) qeloReportMsg(nullptr, MSG_OBJECT_EXISTS, name.fs, name.hl, name.ll);
        return MSG_OBJECT_EXISTS;
    }
    // Only "none" lets a send begin: after a failed lookup a second active
    // object of the name could follow.
    if (rc != ZPM_RC_NO_MATCH) return rc;

    rc = regFS(handle, ORC_OPT(ctx, OPT_QELO_FS));
    if (rc != 0) return rc;
    rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, handle);
    if (rc != 0) {
        log.logApiMsg(handle, logBoth, logSevere, rc);
        return rc;
    }
    mcBindKey key;
    memset(&key, 0, sizeof key);
    key.stVersion = mcBindKeyVersion;
    rc = gZpmApiObjP->dzpmBindMC(ZpmApiStatusObjP, handle, &name, stBackup, &key);
    if (rc != 0) {
        log.logApiMsg(handle, logBoth, logSevere, rc);
        UpdateOrcBlock(rc, "ZPMBINDMC");
        return rc;
    }
    ObjAttr attr;
    fillObjAttr(&attr, objInfo, owner,
                (uint32_t)strtoul(ORC_OPT(ctx, OPT_QELO_AVG_SIZE), nullptr, 10));
    rc = gZpmApiObjP->dzpmSendObj(ZpmApiStatusObjP, handle, stBackupMountWait, nullptr, &name,
                                  &attr, nullptr);
    if (rc == 0) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        return 0;
    }
    log.logApiMsg(handle, logBoth, logSevere, rc);
    UpdateOrcBlock(rc, "ZPMSENDOBJ()");
    // Ending the transaction after this answer delivers the reason for it. qeloCommitCode merges
    // that with endRc: a non-zero result is returned in place of rc, while 0 leaves rc, so a
    // failed start is not answered as success.
    if (rc != ZPM_RC_WILL_ABORT) return rc;
    dsUint16_t reason = 0;
    short endRc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, handle, ZPM_VOTE_COMMIT, &reason);
    short end = qeloCommitCode(endRc, reason);
    if (end == 0) return rc;  // nothing was started, whatever the end says
    log.logApiMsg(handle, logBoth, logSevere, end);
    return end;
}

short prepareGet(unsigned int handle, const char *piece, const char *owner, orcObj_t *ctx) {
    static const char fn[] = "prepareGet()";
    CEventLog log(fn);
    log.initNodeName(envNode());
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    (void)owner;  // the lookup takes QELO_OWNER of the context, the same text
    S_zpmObjName name;
    dsStruct64_t id;
    memset(&id, 0, sizeof id);
    short rc = qeloSbt11Lookup(handle, ctx, piece, &name, nullptr, nullptr, &id);
    if (rc != 0) return rc;
    zpmGetList list;
    memset(&list, 0, sizeof list);
    list.stVersion = zpmGetListVersion;
    list.numObjId = 1;
    list.objId = &id;
    rc = gZpmApiObjP->dzpmBeginGetData(ZpmApiStatusObjP, handle, 1, gtBackup, &list);
    if (rc != 0) {
        log.logApiMsg(handle, logBoth, logSevere, rc);
        return rc;
    }
    rc = gZpmApiObjP->dzpmGetObj(ZpmApiStatusObjP, handle, &id, nullptr);
    // No buffer is passed, so a successful start is answered with data waiting and is turned into
    // 0 for the caller.
    if (rc == ZPM_RC_MORE_DATA) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        return 0;
    }
    // The data get was begun above, so it is ended here before the failure is returned. Its own
    // code is dropped in favour of the one from dzpmGetObj.
    gZpmApiObjP->dzpmEndGetData(ZpmApiStatusObjP, handle);
    log.logApiMsg(handle, logBoth, logSevere, rc);
    UpdateOrcBlock(rc, "ZPMGETOBJ()");
    return rc;
}

void abortSend(unsigned int handle) {
    dsUint16_t reason = 0;
    // Both results are dropped: the piece has already failed, and the abort vote discards it. The
    // object send is ended before its transaction.
    gZpmApiObjP->dzpmEndSendObj(ZpmApiStatusObjP, handle);
    gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, handle, ZPM_VOTE_ABORT, &reason);
}

short closeSend(unsigned int handle) {
    static const char fn[] = "closeSend()";
    CEventLog log(fn);
    log.initNodeName(ctxNode());
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    dsUint16_t reason = 0;
    short rc = gZpmApiObjP->dzpmEndSendObj(ZpmApiStatusObjP, handle);
    if (rc != 0) {
        // The object did not end whole on the server: it must not be
        // committed.
        qeloLogApiRc(handle, rc);
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, handle, ZPM_VOTE_ABORT, &reason);
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - object end rc = %d, aborted\n\n", fn, rc);
        return rc;
    }
    // A commit vote is not yet a commit: the server can still refuse and give a reason, so success
    // is judged by the merged code and not by endRc alone.
    short endRc = gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, handle, ZPM_VOTE_COMMIT, &reason);
    short code = qeloCommitCode(endRc, reason);
    if (code == 0) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        return 0;
    }
    log.logApiMsg(handle, logBoth, logSevere, code);
    qeloLogApiRc(handle, code);
    QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - commit rc = %d\n\n", fn, code);
    return code;
}

short closeGet(unsigned int handle) {
    static const char fn[] = "closeGet()";
    CEventLog log(fn);
    log.initNodeName(ctxNode());
    // Ends in the reverse order of prepareGet: first the object, then the data get it was read
    // under.
    short rc = gZpmApiObjP->dzpmEndGetObj(ZpmApiStatusObjP, handle);
    if (rc != 0) {
        log.logApiMsg(handle, logBoth, logSevere, rc);
        return rc;
    }
    rc = gZpmApiObjP->dzpmEndGetData(ZpmApiStatusObjP, handle);
    if (rc != 0) log.logApiMsg(handle, logBoth, logSevere, rc);
    return rc;
}
