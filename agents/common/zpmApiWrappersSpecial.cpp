// The API wrappers that do more than the plain frame: those that build the
// API's records themselves, the session start and end with their argument
// rules, and the text look-ups with their answer while the library is not
// loaded.
#include <string.h>

#include "agents/common/QELSRecords.h"
#include "agents/common/zpmApiWrappersFrame.h"

namespace {

/* The application level this product reports to the API at session start. */
const dsUint16_t kQelVersion = 7;
// dzpmInitEx copies these four into a zpmAppVersion record and traces them as 7/1/3/0, so a change
// of level touches only this block.
const dsUint16_t kQelRelease = 1;
const dsUint16_t kQelLevel = 3;
const dsUint16_t kQelSubLevel = 0;

/* From this structure version on, zpmInitExIn_t carries appVersionP. */
const dsUint16_t kInitExInWithAppVersion = 5;

}  // namespace

// Builds the API's in and out records itself, so the caller passes plain values. Each result
// pointer may be null and is then skipped. The results are copied whatever the return code says;
// when the entry point is not bound, the caller gets 104 and zeros.
short DZpmApi::dzpmEndGetDataEx(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint16_t *reasonP,
                                dsStruct64_t *totalLFBytesRecvP) {
    static const char fn[] = "DZpmApi::dzpmEndGetDataEx()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    zpmEndGetDataExIn_t in;
    zpmEndGetDataExOut_t out;
    // Clearing comes before the version and handle are set, as it would wipe them. It also gives
    // the out record defined contents when no call is made.
    memset(&in, 0, sizeof(in));
    memset(&out, 0, sizeof(out));
    in.stVersion = zpmEndGetDataExInVersion;
    in.zpmHandle = zpmHandle;
    out.stVersion = zpmEndGetDataExOutVersion;
    short rc = zpmwTimedCall(*this, statusP, m_fnzpmEndGetDataExP, &in, &out);
    if (reasonP != nullptr) *reasonP = out.reason;
    if (totalLFBytesRecvP != nullptr) *totalLFBytesRecvP = out.totalLFBytesRecv;
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Works like dzpmEndGetDataEx, with seven optional results. The byte totals are split values, high
// half first: hi 1 and lo 0 mean 4294967296 bytes. encryptionTypeP receives the ZPM_ENCRYPT_*
// bits, for example 0x10 for AES 256.
short DZpmApi::dzpmEndSendObjEx(DBaseApiStatus *statusP, dsUint32_t zpmHandle,
                                dsStruct64_t *totalBytesSentP, dsStruct64_t *totalCompressSizeP,
                                dsStruct64_t *totalLFBytesSentP, int *objCompressedP,
                                unsigned char *encryptionTypeP, int *objDeduplicatedP,
                                dsStruct64_t *totalDedupSizeP) {
    static const char fn[] = "DZpmApi::dzpmEndSendObjEx()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    zpmEndSendObjExIn_t in;
    zpmEndSendObjExOut_t out;
    memset(&in, 0, sizeof(in));
    memset(&out, 0, sizeof(out));
    in.stVersion = zpmEndSendObjExInVersion;
    in.zpmHandle = zpmHandle;
    // The two records are versioned separately: the in record is at 1, the out record at 3.
    out.stVersion = zpmEndSendObjExOutVersion;
    short rc = zpmwTimedCall(*this, statusP, m_fnzpmEndSendObjExP, &in, &out);
    if (totalBytesSentP != nullptr) *totalBytesSentP = out.totalBytesSent;
    if (totalCompressSizeP != nullptr) *totalCompressSizeP = out.totalCompressSize;
    if (totalLFBytesSentP != nullptr) *totalLFBytesSentP = out.totalLFBytesSent;
    if (objCompressedP != nullptr) *objCompressedP = out.objCompressed;
    if (encryptionTypeP != nullptr) *encryptionTypeP = out.encryptionType;
    if (objDeduplicatedP != nullptr) *objDeduplicatedP = out.objDeduplicated;
    if (totalDedupSizeP != nullptr) *totalDedupSizeP = out.totalDedupSize;
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// The vote is passed on unchecked: 1 commits, 2 aborts.
short DZpmApi::dzpmEndTxnEx(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t vote,
                            dsUint16_t *reasonP, dsStruct64_t *groupLeaderObjIdP) {
    static const char fn[] = "DZpmApi::dzpmEndTxnEx()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    zpmEndTxnExIn_t in;
    zpmEndTxnExOut_t out;
    memset(&in, 0, sizeof(in));
    memset(&out, 0, sizeof(out));
    in.stVersion = zpmEndTxnExInVersion;
    in.zpmHandle = zpmHandle;
    in.vote = vote;
    out.stVersion = zpmEndTxnExOutVersion;
    short rc = zpmwTimedCall(*this, statusP, m_fnzpmEndTxnExP, &in, &out);
    // Not tied to rc 0: a commit answered 2302 is exactly the case where the caller needs the
    // reason.
    if (reasonP != nullptr) *reasonP = out.reason;
    if (groupLeaderObjIdP != nullptr) *groupLeaderObjIdP = out.groupLeaderObjId;
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Fetches the next query response into the caller's block and, if respP is given, also converts it
// to the agent's own record. Pass respP only for queries that answer with S_qryRespBackupData; for
// others pass null and read the block directly. On any code but ZPM_RC_MORE_DATA, respP is left as
// it was.
short DZpmApi::dzpmGetNextQObj(DBaseApiStatus *statusP, dsUint32_t zpmHandle, DataBlk *dataBlkPtr,
                               QELS_qryRespBackupData *respP) {
    static const char fn[] = "DZpmApi::dzpmGetNextQObj()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    // The conversion below runs after EndApiCall, so it is not part of the timed call.
    short rc = zpmwTimedCall(*this, statusP, m_fnzpmGetNextQObjP, zpmHandle, dataBlkPtr);
    if (respP != nullptr && rc == ZPM_RC_MORE_DATA) {
        // Only a whole backup-query record can be converted.
        const S_qryRespBackupData *apiRecord =
            dataBlkPtr != nullptr && dataBlkPtr->bufferLen >= sizeof(S_qryRespBackupData)
                ? reinterpret_cast<const S_qryRespBackupData *>(dataBlkPtr->bufferPtr)
                : nullptr;
        // The size test above needs a bufferLen of at least 3064; a block sized for a filespace
        // response (1672) yields a null record here. Any result but 1 replaces the API's code, so
        // the caller does not take respP as filled.
        if (CopyApiQryRespBackupData(respP, apiRecord) != 1) rc = ZPMAPI_RC_NO_MEMORY;
    }
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// zpmapi.h states that this library level has no entry point of this name. While the pointer is
// null, the frame answers 104 and outP is not written.
short DZpmApi::dzpmLogMessage(DBaseApiStatus *statusP, zpmLogMessageIn_t *inP,
                              zpmLogMessageOut_t *outP) {
    return zpmwFramedCall(*this, "DZpmApi::dzpmLogMessage()", statusP, m_fnzpmLogMessageP, inP,
                          outP);
}

dsInt16_t DZpmApi::dzpmInit(DBaseApiStatus *statusP, dsUint32_t *zpmHandleP,
                            zpmApiVersion *apiVersionP, char *clientNodeNameP,
                            char *clientOwnerNameP, char *clientPasswordP, char *applicationType,
                            char *configfile, char *options) {
    static const char fn[] = "DZpmApi::dzpmInit()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    // Only the local pointer changes, not the caller's buffer. dzpmInitEx, in contrast, hands on
    // its record's password pointer as given.
    if (clientPasswordP != nullptr && clientPasswordP[0] == '\0')
        clientPasswordP = nullptr;  // the API takes null as "no password given"
    dsInt16_t rc =
        zpmwTimedCall(*this, statusP, m_fnzpmInitP, zpmHandleP, apiVersionP, clientNodeNameP,
                      clientOwnerNameP, clientPasswordP, applicationType, configfile, options);
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Lends the caller's record a pointer to the product's level for the length of the call, then puts
// the old pointer back. The record is therefore modified meanwhile and must not be shared with a
// concurrent call.
dsInt16_t DZpmApi::dzpmInitEx(DBaseApiStatus *statusP, dsUint32_t *zpmHandleP,
                              zpmInitExIn_t *initInP, zpmInitExOut_t *initOutP) {
    static const char fn[] = "DZpmApi::dzpmInitEx()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    // Lives on this frame, so it stays valid for the whole call.
    zpmAppVersion qelVersion;
    memset(&qelVersion, 0, sizeof(qelVersion));
    zpmAppVersion *callersVersionP = initInP != nullptr ? initInP->appVersionP : nullptr;
    // A version 4 record goes out unchanged. From version 5 on, the product's level takes the
    // place of whatever appVersionP the caller had set.
    if (initInP != nullptr && initInP->stVersion >= kInitExInWithAppVersion) {
        qelVersion.stVersion = zpmAppVersionVersion;
        qelVersion.applicationVersion = kQelVersion;
        qelVersion.applicationRelease = kQelRelease;
        qelVersion.applicationLevel = kQelLevel;
        qelVersion.applicationSubLevel = kQelSubLevel;
        initInP->appVersionP = &qelVersion;
        ZPMAPI_TRACE(TR_API, "%s: qelVersion = %d/%d/%d/%d\n", fn, kQelVersion, kQelRelease,
                     kQelLevel, kQelSubLevel);
    }
    dsInt16_t rc = zpmwTimedCall(*this, statusP, m_fnzpmInitExP, zpmHandleP, initInP, initOutP);
    // The address comparison serves as the flag that the swap was made; for a null or older record
    // nothing is restored.
    if (initInP != nullptr && initInP->appVersionP == &qelVersion)
        initInP->appVersionP = callersVersionP;  // leave no pointer into this frame
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Handle 0 returns 0 even when the library is not loaded, and statusP is not touched. The handle
// comes by value, so the caller must clear its own copy after ending the session.
dsInt16_t DZpmApi::dzpmTerminate(DBaseApiStatus *statusP, dsUint32_t zpmHandle) {
    static const char fn[] = "DZpmApi::dzpmTerminate()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    dsInt16_t rc = 0;
    if (zpmHandle != 0)  // no session: nothing to end, nothing to time
        rc = zpmwTimedCall(*this, statusP, m_fnzpmTerminateP, zpmHandle);
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

dsInt16_t DZpmApi::dzpmRCMsg(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsInt16_t zpmRC,
                             char *msg) {
    static const char fn[] = "DZpmApi::dzpmRCMsg()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    dsInt16_t rc = zpmwTimedCall(*this, statusP, m_fnzpmRCMsgP, zpmHandle, zpmRC, msg);
    // Tests the pointer rather than rc, so text written by a bound function is never replaced. The
    // return code stays 104. No length is passed, so msg must have room for the whole text and its
    // terminator.
    if (m_fnzpmRCMsgP == nullptr && msg != nullptr)
        strcpy(msg, ZPMAPI_NOT_LOADED_TEXT);  // the API's buffers hold far more
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Same fallback as dzpmRCMsg, but the text goes into the out record's msg field of 1025
// characters. Both records are passed on as given, so the caller sets their structure versions.
dsInt16_t DZpmApi::dzpmRCMsgEx(DBaseApiStatus *statusP, zpmRCMsgIn_t *inP, zpmRCMsgOut_t *outP) {
    static const char fn[] = "DZpmApi::dzpmRCMsgEx()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    dsInt16_t rc = zpmwTimedCall(*this, statusP, m_fnzpmRCMsgExP, inP, outP);
    if (m_fnzpmRCMsgExP == nullptr && outP != nullptr) strcpy(outP->msg, ZPMAPI_NOT_LOADED_TEXT);
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}
