// Server session start and the set-up of an object send or get.
#include "agents/oracle/common/qeloSession.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/CLinkedList.h"
#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/CEventLog.h"
#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloObjName.h"
#include "agents/oracle/common/qeloPieceCall.h"
#include "agents/oracle/common/qeloPswdFile.h"
#include "common/ut/utSecret.h"
#include "qeloMessages.h"

namespace {

// Opens a server session for a context and starts the send or get of its object on it. qeloSession
// readies the password, retries the start and stores the handle that qeloPrepSend, qeloPrepGet and
// qeloEndSession then use, so it has to run first. For copies 2 to 4 a send confirms the
// management class through qeloQueryMCDetail before its transaction begins. Failures are reported
// on the context and returned as codes.
const char kAppType[] = "QEL Oracle SUN";
const int kInitCalls = 5;  // session start calls while the server answers -50
const unsigned short kSessInitFlags = 3;

void toApiName(const orcObj_t *ctx, S_zpmObjName *name) {
    // Copies raw bytes, so the context's name record must match the layout of S_zpmObjName.
    memcpy(name, &ctx->objName, sizeof *name);
}

// The management class of copies 2 to 4, confirmed by a class query.
short confirmClass(orcObj_t *ctx, CEventLog &log, const char *mcName) {
    qeloMCQueryRc q = qeloQueryMCDetail(ctx->zpmHandle, mcName, nullptr, 0);
    // The begin code is tested first because fetchRc is still 0 after a failed begin and would
    // look like success.
    short rc = q.beginRc != 0 ? q.beginRc : q.fetchRc;
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
    }
    return rc;
}

}  // namespace

void qeloInitRecords(orcObj_t *ctx, char *password, zpmApiVersionEx *ver, zpmInitExIn_t *in,
                     zpmInitExOut_t *out) {
    memset(ver, 0, sizeof *ver);
    ver->stVersion = zpmApiVersionExVersion;
    ver->version = 7;
    ver->release = 1;
    ver->level = 3;
    ver->subLevel = 0;
    memset(in, 0, sizeof *in);
    memset(out, 0, sizeof *out);
    in->stVersion = zpmInitExInVersion;
    in->apiVersionExP = ver;
    in->clientNodeNameP = ORC_OPT(ctx, OPT_QELO_NODE);
    in->clientOwnerNameP = ORC_OPT(ctx, OPT_QELO_OWNER);
    in->clientPasswordP = password;
    in->applicationTypeP = const_cast<char *>(kAppType);
    in->configfile = ORC_OPT(ctx, OPT_ZPMI_ORC_CONFIG);
    out->stVersion = zpmInitExOutVersion;
}

short qeloSession(orcObj_t *ctx) {
    static const char fn[] = "qeloSession()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    utSecret<char[qeloPswdBuf]> pswd;
    if (ctx->bUsePwGenerate) {
        // The options text is never empty in generate mode.
        size_t len = strlen(ctx->sessOptions);
        // A text without a blank gets one at its end: "-x" grows from 2 to 3 characters plus the
        // NUL. The length test leaves room for both bytes; a text that already fills the field
        // stays as it is.
        if (!strchr(ctx->sessOptions, ' ') && len < sizeof ctx->sessOptions - 1) {
            ctx->sessOptions[len] = ' ';
            ctx->sessOptions[len + 1] = '\0';
        }
    } else {
        short rc = psqeloReadPswd(pswd.get(), ctx);
        if (rc != 0) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - password file, rc = %d\n\n", fn, rc);
            return rc;
        }
    }

    zpmApiVersionEx ver;
    zpmInitExIn_t in;
    zpmInitExOut_t out;
    qeloInitRecords(ctx, pswd.get(), &ver, &in, &out);
    if (ctx->bUsePwGenerate) {
        // qeloInitRecords has set node and owner from the options; in generate mode both are
        // cleared again, so the session start gets neither.
        in.clientNodeNameP = nullptr;
        in.clientOwnerNameP = nullptr;
    }
    in.options = ctx->sessOptions;
    in.sessInitFlags = kSessInitFlags;

    unsigned int handle = 0;
    short rc = 0;
    // Only the -50 answer is retried, without a pause. Success or another code leaves the loop at
    // once; after five such answers rc still holds -50 and takes the failure path below.
    for (int call = 1; call <= kInitCalls; ++call) {
        rc = gZpmApiObjP->dzpmInitEx(ZpmApiStatusObjP, &handle, &in, &out);
        if (rc != ZPM_RC_SERVER_DOWN) break;
    }
    // Wiped only now because each retry needs the password again, and before rc is tested so that
    // success and failure both pass here.
    pswd.wipe();
    if (rc != 0) {
        ctx->state = ORC_STATE_READY;
        qeloReportApiRc(ctx, rc);
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - zpmInitEx() failed, rc = %d\n\n", fn, rc);
        return rc;
    }
    // Stored before the queries, so that qeloEndSession can still end the session when one of them
    // fails.
    ctx->zpmHandle = handle;

    optStruct opts;
    memset(&opts, 0, sizeof opts);
    // Kept apart from rc: a failure here is reported but does not fail the session start, unlike
    // the session-information query below.
    short orc = gZpmApiObjP->dzpmQuerySessOptions(ZpmApiStatusObjP, handle, &opts);
    if (orc != 0) qeloReportApiRc(ctx, orc);

    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    rc = gZpmApiObjP->dzpmQuerySessInfo(ZpmApiStatusObjP, handle, &info);
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - zpmQuerySessInfo() failed, rc = %d\n\n", fn, rc);
        return rc;
    }
    ctx->maxObjPerTxn = info.maxObjPerTxn;
    QEL_TRACE(TR_ORCLEVEL2,
              " %s: Server host %s, port %u, type %s, level %u.%u.%u.%u, delete allowed %s,"
              " max objects per transaction %u, domain %s, policy set %s\n",
              fn, info.serverHost, info.serverPort, info.serverType, info.serverVer, info.serverRel,
              info.serverLev, info.serverSubLev, info.backDel ? "YES" : "NO", info.maxObjPerTxn,
              info.domainName, info.policySetName);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

short qeloPrepSend(orcObj_t *ctx) {
    static const char fn[] = "qeloPrepSend()";
    CEventLog log(fn);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    CLinkedList<objMCInfo_t> classes;
    short rc = qeloRegFS(ctx);
    if (rc != 0 && rc != ZPM_RC_FS_ALREADY_REGED) return rc;
    log.initNodeName(ORC_OPT(ctx, OPT_QELO_NODE));

    S_zpmObjName name;
    toApiName(ctx, &name);
    mcBindKey key;
    memset(&key, 0, sizeof key);
    key.stVersion = mcBindKeyVersion;
    rc = gZpmApiObjP->dzpmBindMC(ZpmApiStatusObjP, ctx->zpmHandle, &name, stBackup, &key);
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
        return rc;
    }

    // Copy 1 takes the class that the binding returned. mcName points into key, which therefore
    // has to live until the object start.
    const char *mcName = key.mcName;
    if (ctx->copyNumber > 1) {
        switch (ctx->copyNumber) {
            case 2: mcName = ORC_OPT(ctx, OPT_QELO_MGMT_CLASS_2); break;
            case 3: mcName = ORC_OPT(ctx, OPT_QELO_MGMT_CLASS_3); break;
            case 4: mcName = ORC_OPT(ctx, OPT_QELO_MGMT_CLASS_4); break;
            default:
                // Reached for copy numbers above 4, since 1 and below skip the switch. No
                // transaction is open yet, so the exits up to dzpmBeginTxn have none to end.
                qeloReportMsg(ctx, MSG_BAD_COPY_NUMBER);
                log.logOrcMsg(ctx->zpmHandle, logBoth, logSevere, MSG_BAD_COPY_NUMBER);
                return 11;
        }
        if (!mcName[0]) {
            qeloReportApiRc(ctx, ZPM_RC_MC_NOT_FOUND);
            log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, ZPM_RC_MC_NOT_FOUND);
            return -1;
        }
        rc = confirmClass(ctx, log, mcName);
        if (rc != 0) return rc;
    }

    rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, ctx->zpmHandle);
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
        return rc;
    }

    uint32_t mb = (uint32_t)strtoul(ORC_OPT(ctx, OPT_QELO_AVG_SIZE), nullptr, 10);
    // Only an option value of exactly 50 gives way to the context's size: 50 with maxSize 200
    // yields 200, while 100 stays 100.
    if (mb == 50 && ctx->maxSize != 0) mb = (uint32_t)ctx->maxSize;

    ObjAttr attr;
    fillObjAttr(&attr, ctx->objInfo, ORC_OPT(ctx, OPT_QELO_OWNER), mb);
    attr.objInfoLength = sizeof ctx->objInfo;  // the whole field, zero bytes too
    attr.mcNameP = const_cast<char *>(mcName);
    rc = gZpmApiObjP->dzpmSendObj(ZpmApiStatusObjP, ctx->zpmHandle, stBackupMountWait, nullptr,
                                  &name, &attr, nullptr);
    if (rc == 0) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
        return 0;
    }

    qeloReportApiRc(ctx, rc);
    log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, rc);
    dsUint16_t reason = 0;
    // The transaction is open here, so it is ended although the object did not start. If the end
    // itself fails, the merged code replaces rc; if it returns 0, the caller gets the code of the
    // object start.
    short endRc =
        gZpmApiObjP->dzpmEndTxn(ZpmApiStatusObjP, ctx->zpmHandle, ZPM_VOTE_COMMIT, &reason);
    if (endRc != 0 || reason != 0) {
        qeloReportApiRc(ctx, endRc);
        log.logApiMsg(ctx->zpmHandle, logBoth, logSevere, endRc);
        if (endRc == ZPM_RC_CHECK_REASON_CODE && reason != 0) qeloReportApiRc(ctx, (short)reason);
    }
    QEL_TRACE(TR_ORCLEVEL0,
              " %s: Exit - zpmSendObj() failed, rc = %d, end rc = %d, reason = %u\n\n", fn, rc,
              endRc, reason);
    if (endRc != 0) return qeloCommitCode(endRc, reason);
    return rc;
}

qeloMCQueryRc qeloQueryMCDetail(unsigned int handle, const char *mcName, char *pool,
                                size_t poolSize) {
    qeloMCQueryRc out = {0, 0, 0};
    qryMCData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryMCDataVersion;
    q.mcName = const_cast<char *>(mcName);
    q.mcDetail = 1;
    out.beginRc = gZpmApiObjP->dzpmBeginQuery(ZpmApiStatusObjP, handle, qtMC, &q);
    if (out.beginRc != 0) return out;
    S_qryRespMCDetailData resp;
    DataBlk blk;
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    blk.bufferLen = sizeof resp;
    blk.bufferPtr = reinterpret_cast<char *>(&resp);
    short rc;
    for (;;) {
        memset(&resp, 0, sizeof resp);
        // The record is cleared for each answer, so its version must be set again; nothing of the
        // previous answer remains.
        resp.stVersion = qryRespMCDetailDataVersion;
        blk.numBytes = 0;
        rc = gZpmApiObjP->dzpmGetNextQObj(ZpmApiStatusObjP, handle, &blk, nullptr);
        if (rc != ZPM_RC_MORE_DATA) break;
        // The precision keeps the read inside the field even without a NUL. Each answer overwrites
        // the one before, and with no answer pool is left untouched.
        if (pool) snprintf(pool, poolSize, "%.*s", (int)sizeof resp.bcgDestName, resp.bcgDestName);
    }
    // Running out of answers is the normal end and leaves fetchRc 0; the query is ended below
    // either way.
    if (rc != ZPM_RC_FINISHED) out.fetchRc = rc;
    out.endRc = gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, handle);
    return out;
}

void fillObjAttr(ObjAttr *attr, const char *objInfo, const char *owner, uint32_t sizeMb) {
    memset(attr, 0, sizeof *attr);
    attr->stVersion = ObjAttrVersion;
    // Copies at most one byte less than the field holds, so the NUL from the memset stays; a
    // longer owner is cut.
    memcpy(attr->owner, owner, strnlen(owner, sizeof attr->owner - 1));
    // Widened before the multiplication, which would overflow 32 bits from 4096 MB on: 4096 gives
    // 4294967296, stored as hi 1 and lo 0.
    uint64_t estimate = (uint64_t)sizeMb * 1048576u;
    attr->sizeEstimate.hi = (dsUint32_t)(estimate >> 32);
    attr->sizeEstimate.lo = (dsUint32_t)estimate;
    attr->objCompressed = 0;
    // Only the pointer is kept, so objInfo must stay valid for as long as attr is used.
    attr->objInfo = const_cast<char *>(objInfo);
    attr->objInfoLength = (dsUint16_t)strlen(objInfo);
}

short qeloPrepGet(orcObj_t *ctx) {
    static const char fn[] = "qeloPrepGet()";
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    dsStruct64_t id = ctx->objId;
    zpmGetList list;
    memset(&list, 0, sizeof list);
    list.stVersion = zpmGetListVersion;
    list.numObjId = 1;
    list.objId = &id;
    short rc = gZpmApiObjP->dzpmBeginGetData(ZpmApiStatusObjP, ctx->zpmHandle, 1, gtBackup, &list);
    if (rc != 0) {
        qeloReportApiRc(ctx, rc);
        return rc;
    }
    rc = gZpmApiObjP->dzpmGetObj(ZpmApiStatusObjP, ctx->zpmHandle, &id, nullptr);
    // As in prepareGet, waiting data is the sign of a started object.
    if (rc != ZPM_RC_MORE_DATA) {
        qeloReportApiRc(ctx, rc);
        return rc;
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}

void qeloEndSession(orcObj_t *ctx) {
    // Handle 0 stands for no session, so a repeated call does nothing.
    if (ctx && ctx->zpmHandle != 0) {
        gZpmApiObjP->dzpmTerminate(ZpmApiStatusObjP, ctx->zpmHandle);
        ctx->zpmHandle = 0;
    }
}
