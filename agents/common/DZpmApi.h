/* DZpmApi: access to the Vaultrix client API library.
 *
 * Every call into the API goes through one wrapper, named dzpm and the API
 * function's name without its prefix (dzpmBeginTxn wraps zpmBeginTxn). A
 * wrapper traces the call under TR_API, times it into the status record
 * (pass ZpmApiStatusObjP), calls the class-wide entry point with the
 * arguments unchanged and returns the API's code unchanged:
 *
 *     short rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, handle);
 *
 * The entry points are class-wide: DZpmApiDL::Setup on any object binds them
 * for all. While they are not bound (before Setup, after a failed Setup or
 * after Cleanup) every wrapper answers 104 without calling anything; the
 * wrappers without a return code then do nothing, and the text look-ups
 * (dzpmRCMsg, dzpmRCMsgEx) hand back ZPMAPI_NOT_LOADED_TEXT.
 *
 * Not thread-safe: entry points and status records are process-wide and
 * unguarded; the system calls the API from one thread per process. */
#ifndef AGENTS_COMMON_DZPMAPI_H
#define AGENTS_COMMON_DZPMAPI_H

#include "agents/common/DBaseApi.h"
#include "agents/common/DZpmApiFunctionList.h"
#include "agents/common/zpmapi.h"

/* Return code of a call while the library is not loaded or incomplete. */
#define ZPMAPI_RC_NOT_LOADED 104
/* Return code of dzpmGetNextQObj when the record conversion fails. */
#define ZPMAPI_RC_NO_MEMORY 102
/* Text of dzpmRCMsg / dzpmRCMsgEx while the library is not loaded. */
#define ZPMAPI_NOT_LOADED_TEXT "RVK API is not loaded"

/* Field capacities of DZpmApi, NUL included. */
#define DZPMAPI_OPTFILE_SIZE  1280
#define DZPMAPI_NODE_SIZE     65
#define DZPMAPI_PASSWORD_SIZE 65
#define DZPMAPI_LOGDIR_SIZE   1280
#define DZPMAPI_OVERRIDE_SIZE 1025

/* Password callback: (return code, password-access mode, current password,
 * node name, buffer for the returned password, its size, the password held
 * by the access object); 101 means the user cancelled. */
typedef int (*DZpmPwCallback_t)(short rc, int pwAccess, char *curPassword, char *nodeName,
                                char *newPasswordBuf, unsigned int bufSize, char *heldPassword);

/* Set-up data of SetSetupData; argv is the program's argument vector. */
struct ZpmApiSetupInfo_t {
    int argc;
    char **argv;
};

/* Program-side copy of a backup-query response (defined with its
 * converters). */
struct QELS_qryRespBackupData;

/* The initial answer of every entry point that is not bound: traces under
 * TR_API and returns 104 (it never stops the process). */
int QarnFunctionNotLoaded();

class DZpmApi : public DBaseApi {
public:
    DZpmApi(const char *nodeName, const char *password, const char *optFile,
            DZpmPwCallback_t pwCallbackP);
    DZpmApi(const char *apiLogDir, const char *nodeName, const char *password, const char *optFile,
            DZpmPwCallback_t pwCallbackP);

    /* Setup and Cleanup stay pure: the loading class supplies them. */
    int Init(DBaseApiStatus *statusP, RC_TYPE *rcTypeP) override;
    int Term(DBaseApiStatus *statusP) override;
    virtual const char *GetApiName();
    virtual ~DZpmApi();

    const char *getRvkNode();
    const char *getRvkOptFile();

    /* Null every entry point, m_fnzpmLogMessageP included. */
    static void ClearPointers();

    /* ---- wrappers ---- */
#define ZPM_API_FN(name, ret, params, args) \
    ZPMW_IF_PLAIN_DECL(name)(ret d##name ZPMW_WITH_STATUS params;)
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN

    /* Builds the API's records (structure version 1) and copies out the
     * reason code and the LAN-free byte count. */
    short dzpmEndGetDataEx(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint16_t *reasonP,
                           dsStruct64_t *totalLFBytesRecvP);
    /* Builds the API's records (in 1, out 3) and copies the seven results
     * out in this order. */
    short dzpmEndSendObjEx(DBaseApiStatus *statusP, dsUint32_t zpmHandle,
                           dsStruct64_t *totalBytesSentP, dsStruct64_t *totalCompressSizeP,
                           dsStruct64_t *totalLFBytesSentP, int *objCompressedP,
                           unsigned char *encryptionTypeP, int *objDeduplicatedP,
                           dsStruct64_t *totalDedupSizeP);
    /* Builds the API's records (structure version 1, handle, vote) and
     * copies out the reason code and the group leader's object id. */
    short dzpmEndTxnEx(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t vote,
                       dsUint16_t *reasonP, dsStruct64_t *groupLeaderObjIdP);
    /* With respP not null, a delivered record (2200) is converted into it;
     * 102 when that fails. Every caller in the system passes null. */
    short dzpmGetNextQObj(DBaseApiStatus *statusP, dsUint32_t zpmHandle, DataBlk *dataBlkPtr,
                          QELS_qryRespBackupData *respP);
    /* Calls m_fnzpmLogMessageP, which Setup never binds: 104. */
    short dzpmLogMessage(DBaseApiStatus *statusP, zpmLogMessageIn_t *inP, zpmLogMessageOut_t *outP);

    /* ---- class-wide entry points: null or the bound address ---- */
#define ZPM_API_FN(name, ret, params, args) static name##_t m_fn##name##P;
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    /* No row in the name table: never bound. */
    static zpmLogMessage_t m_fnzpmLogMessageP;

    static int m_bzpmSetUpDone;                   /* 1 after a good Init */
    static ZpmApiSetupInfo_t *m_ZpmApiSetupInfoP; /* null until SetSetupData */
    static char m_szOptionsOverride[DZPMAPI_OVERRIDE_SIZE];

protected:
    char m_szOptFile[DZPMAPI_OPTFILE_SIZE];
    char m_szNodeName[DZPMAPI_NODE_SIZE];
    char m_szPassword[DZPMAPI_PASSWORD_SIZE];
    char m_szApiLogDir[DZPMAPI_LOGDIR_SIZE];
    DZpmPwCallback_t m_pwCallbackP; /* may be null */
};

/* Number of rows of the entry-point name table. */
#define DZPMAPI_NAME_ROWS ZPM_API_FUNCTION_COUNT
/* Bytes per row of the name table (NUL-padded). */
#define DZPMAPI_NAME_ROW_SIZE 35
/* The names that Setup binds, in binding order. */
extern const char zpmApiNameTable[DZPMAPI_NAME_ROWS][DZPMAPI_NAME_ROW_SIZE];

#endif
