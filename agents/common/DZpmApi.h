// DZpmApi: access to the Vaultrix client API library.
//
// Every call into the API goes through one wrapper, named dzpm and the API
// function's name without its prefix (dzpmBeginTxn wraps zpmBeginTxn). A
// wrapper traces the call under TR_API, times it into the status record
// (pass ZpmApiStatusObjP), calls the class-wide entry point with the
// arguments unchanged and returns the API's code unchanged:
//
//     short rc = gZpmApiObjP->dzpmBeginTxn(ZpmApiStatusObjP, handle);
//
// The entry points are class-wide: DZpmApiDL::Setup on any object binds them
// for all. While they are not bound (before Setup, after a failed Setup or
// after Cleanup) every wrapper answers 104 without calling anything; the
// wrappers without a return code then do nothing, and the text look-ups
// (dzpmRCMsg, dzpmRCMsgEx) hand back ZPMAPI_NOT_LOADED_TEXT.
//
// Not thread-safe: entry points and status records are process-wide and
// unguarded; the system calls the API from one thread per process.
#ifndef AGENTS_COMMON_DZPMAPI_H
#define AGENTS_COMMON_DZPMAPI_H

#include "agents/common/DBaseApi.h"
#include "agents/common/DZpmApiFunctionList.h"
#include "agents/common/zpmapi.h"
#include "common/ut/utSecret.h"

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

/* The logon data of the record forms of Logon; every member may be null. */
struct ZpmApiLogonInfo_t {
    char *nodeName;
    char *password;
    char *newPassword;
    char *optFile;
    DZpmPwCallback_t pwCallbackP;
};

/* Codes made by the logon and version members themselves. */
#define ZPMAPI_RC_CANCELLED     101 /* the password callback was cancelled */
#define ZPMAPI_RC_LEVEL_TOO_LOW 107 /* checkCompatibility: API below 7.1.3 */
#define ZPMAPI_RC_OPEN_GROUPS   116 /* groupOpen: open group leaders exist */
/* The lowest API level the product works with, as v*10000+r*1000+l*100. */
#define ZPMAPI_COMPILE_LEVEL 71300

/* Program-side copy of a backup-query response (QELSRecords.h). */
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
    // One access object per process holds the node's password: never copied.
    DZpmApi(const DZpmApi &) = delete;
    DZpmApi &operator=(const DZpmApi &) = delete;

    const char *getRvkNode();
    const char *getRvkOptFile();

    /* Null every entry point, m_fnzpmLogMessageP included. */
    static void ClearPointers();

    /* ---- API environment and session (no deliverable uses these) ---- */
    static void SetSetupData(ZpmApiSetupInfo_t *setupInfoP);
    /* Texts of up to 1024 characters; a longer one is refused (traced). */
    static void SetOptionsOverride(const char *text);

    /* The complete logon: password from the callback when none is given or
     * the first one is refused (generate mode), an expired password
     * changed, session information on request. 0 or the failing code (also
     * 101 cancelled, 137 no password, 69 cancelled session); on success the
     * handle and the logon data are kept, on failure no session is left
     * open. ownerName and the last argument are not used. */
    int Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
              const char *nodeName, const char *asNodeName, const char *ownerName,
              const char *password, const char *newPassword, const char *optFile,
              DZpmPwCallback_t pwCallbackP, short unused);
    int Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
              ZpmApiLogonInfo_t *infoP);
    /* With the object's own node, password, options file and callback. */
    int Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP);
    /* The record's node, new password, options file and callback, the
     * object's password, and the as-node. */
    int Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
              ZpmApiLogonInfo_t *infoP, const char *asNodeName);
    int Logoff(DBaseApiStatus *statusP, dsUint32_t zpmHandle);

    /* ---- filespace, activity log and texts ---- */
    /* 2062 (already registered) is 0. */
    int registerFilespace(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_regFSData *regP);
    /* One message to the server's activity log; the result is only traced. */
    void writeQarnServerLog(DBaseApiStatus *statusP, dsUint32_t zpmHandle, zpmLogSeverity severity,
                            const char *message, const char *appMsgId);
    /* Numbered message through dzpmLogMessage (never bound); traced only. */
    void writeLogMessage(DBaseApiStatus *statusP, dsUint32_t zpmHandle, zpmLogType logType,
                         unsigned int msgNum, unsigned char insertCount, char **inserts);
    /* The API's text for code into buf (cut to size - 1), its full length
     * into *fullLenP; on failure an empty text and 0. The API's code. */
    short AgtZpmRCMsg(DBaseApiStatus *statusP, dsUint32_t zpmHandle, short code, char *buf,
                      unsigned int size, unsigned int *fullLenP);
    /* The text for code with a newline (a fixed text when the API has
     * none), sent to the server's activity log as well. Code 0: empty. */
    short GetApiError(DBaseApiStatus *statusP, dsUint32_t zpmHandle, short code, char *buf,
                      unsigned int size, unsigned int *lenP, unsigned int *unused);
    /* "error <code> returned from <function>: <text>" to the activity log
     * (when logClass is set) and the trace. */
    void LogApiError(DBaseApiStatus *statusP, dsUint32_t zpmHandle, short code,
                     const char *function);
    /* 107 when the loaded API is below 7.1.3, else 0. */
    int checkCompatibility(DBaseApiStatus *statusP, zpmApiVersionEx *versionP);

    static int isAuthFailure(int code); /* 137, 168, 169 */
    /* A callback that hands back an empty password: 0. */
    static int defaultPWCallback(short rc, int pwAccess, char *curPassword, char *nodeName,
                                 char *newPasswordBuf, unsigned int bufSize, char *heldPassword);

    /* ---- object groups (one transaction per member call) ---- */
    /* 116 when open group leaders of the name exist and deleteExisting is
     * 0; else the leader's id into *leaderIdP on success. */
    int groupOpen(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                  ObjAttr *objAttrP, const char *owner, dsStruct64_t *leaderIdP,
                  int deleteExisting);
    int groupAdd(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                 ObjAttr *objAttrP, dsStruct64_t leaderId, unsigned char memberType);
    int groupClose(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                   unsigned short *reasonP);
    int groupRemove(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                    dsStruct64_t leaderId, unsigned char memberType, zpmGetList *members);
    int groupAssign(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName *objNameP,
                    dsStruct64_t leaderId, unsigned char memberType, zpmGetList *members);
    int groupDelete(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsStruct64_t leaderId);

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
    /* With respP not null, a delivered record (2200) is converted into it
     * (CopyApiQryRespBackupData; the caller frees its texts); 102 when that
     * fails. Every caller in the system passes null. */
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
    utSecret<char[DZPMAPI_PASSWORD_SIZE]> m_szPassword; /* wiped when the object goes */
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
