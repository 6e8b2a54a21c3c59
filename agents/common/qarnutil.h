// Server-object utilities of the API access layer: queries that collect
// every matching server object into a caller's list, batched inactivation
// and deletion, filespace registration and update, server-log messages,
// management classes and policies, the server-type probe and the re-logon
// after a lost session.
//
// All work on an open session whose handle the caller passes, through
// gZpmApiObjP, and hand the caller's status record to every API call. msg
// is the caller's buffer of at least 1025 bytes: "" on entry, the API's text
// after an API failure (code 418). A cancel flag (cancelledP, may be null)
// is only read; the caller sets it to 1 to cancel.
#ifndef AGENTS_COMMON_QARNUTIL_H
#define AGENTS_COMMON_QARNUTIL_H

#include "agents/common/CLinkedList.h"
#include "agents/common/DZpmApi.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELSRecords.h"
#include "agents/common/zpmapi.h"
#include "common/cu/cuDate.h"
#include "common/ut/utSecret.h"

enum {
    QARN_RC_NO_MEMORY = 102,
    QARN_RC_NO_OBJECT = 112,      // no backup object matched
    QARN_RC_NO_FILESPACE = 113,   // no filespace matched
    QARN_RC_CANCELLED = 415,      // the cancel flag was 1 at the end
    QARN_RC_API_FAILED = 418,     // msg holds the API's text
    QARN_RC_INVALID = 419,        // invalid update mask, missing arguments, every policy command
    QARN_RC_TXN_NOT_BEGUN = 1304  // a transaction did not begin: the API answered 157
};
enum { QARN_MSG_SIZE = 1025 };

// ---- queries: 0 when at least one record was appended; the list only
// grows (records already in it stay) ----

// Active backup objects of the name (query type 2).
int qryActiveBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, S_zpmObjName objName,
                           int *cancelledP, CLinkedList<S_qryARespBackupData> &qarnInfoList,
                           char *msg);
// Backup objects of a state (ZPM_ACTIVE, ZPM_INACTIVE, ZPM_ANY_MATCH), an
// owner and a point in time (all zero: now) that match the name (type 1).
int qryBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                     nfDate queryPit, S_zpmObjName objName, const char *owner, int *cancelledP,
                     CLinkedList<S_qryRespBackupData> &qarnInfoList, char *msg);
// The same into program-side copies; the list's free routine becomes
// Free_qel_qryRespBackupData.
int qryBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                     nfDate queryPit, S_zpmObjName objName, const char *owner, int *cancelledP,
                     CLinkedList<QELS_qryRespBackupData> &qarnInfoList, char *msg);
// Filespaces whose type equals fsType and whose name matches the pattern
// fsName ('*' wildcard), in upper case unless caseSensitive is 1 (type 3).
int qryFilespaces(DBaseApiStatus *statusP, dsUint32_t zpmHandle, dsUint8_t objState,
                  const char *fsName, const char *fsType, int *cancelledP,
                  CLinkedList<S_qryRespFSData> &qarnInfoList, char *msg, int caseSensitive);

// Restore order (ascending): -1, 0 or 1 by the five unsigned words of the
// restore-order key, the first most significant.
int compareRestoreOrder(const S_qryRespBackupData *a, const S_qryRespBackupData *b);
int compareRestoreOrder(const QELS_qryRespBackupData *a, const QELS_qryRespBackupData *b);
int compareRestoreOrderP(const S_qryRespBackupData **a, const S_qryRespBackupData **b);
int compareRestoreOrderP(const QELS_qryRespBackupData **a, const QELS_qryRespBackupData **b);

// ---- batched inactivation and deletion ----
// Transactions of the session's maximum objects per transaction minus one;
// numDone counts only objects of committed transactions; the list is never
// changed. A transaction that was begun is always ended. 0, 415, 418 or
// 1304.
int inactivateBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                            CLinkedList<S_qryRespBackupData> &qarnInfoList,
                            dsUint32_t &numInactivated, char *msg, int bDoBackwards);
int inactivateBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                            CLinkedList<QELS_qryRespBackupData> &qarnInfoList,
                            dsUint32_t &numInactivated, char *msg, int bDoBackwards);
int deleteBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                        CLinkedList<S_qryRespBackupData> &qarnInfoList, dsUint32_t &numDeleted,
                        char *msg);
int deleteBackupObjects(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int *cancelledP,
                        CLinkedList<QELS_qryRespBackupData> &qarnInfoList, dsUint32_t &numDeleted,
                        char *msg);
// -1, 0 or 1 by the object ids as unsigned 64-bit numbers.
int compareObjId(const S_qryRespBackupData *a, const S_qryRespBackupData *b);
int compareObjId(const QELS_qryRespBackupData *a, const QELS_qryRespBackupData *b);

// ---- filespaces and server-log messages ----

// 0 (also when it exists already) or 418.
int registerFs(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, const char *fsName,
               const char *fsType, zpmFSAttr attributes);
// fsUpdateAction 8 (backup start date) or 16 (backup completion date), else
// 419 without an API call; 0 or 418.
int updateFsBackupDate(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, const char *fsName,
                       zpmFSAttr attributes, dsUint32_t fsUpdateAction);

// One queued server-log message: the formatted text and its number.
enum { QARN_MSG_TEXT_SIZE = 2624 };
struct s_qarnMsgList {
    char text[QARN_MSG_TEXT_SIZE];
    int32_t msgNum;
};
// The catalogue message with its inserts to the server's activity log at
// once: 0 or 418.
int writeQarnServerLog(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle, int msgNum, ...);
// Formats the message into a new element at the queue's tail: 0, or 102
// when it cannot be queued (no memory, or the text does not fit).
int cacheMsgForQarnServerLog(CLinkedList<s_qarnMsgList> *queue, int msgNum, ...);
// Sends the queued messages in order, removing each sent one: 0, or 418
// with the failed message and the later ones still queued.
int writeCachedMsgs(DBaseApiStatus *statusP, char *msg, dsUint32_t zpmHandle,
                    CLinkedList<s_qarnMsgList> *queue);

// ---- management classes, policies, probe, re-logon ----

// Session's policy domain, policy set and default class into the three
// outputs (31 bytes each), every class of the active policy set appended
// to classes. 0, 418 (messageBuffer holds the API's text) or 419.
int getManagementClassDetails(DBaseApiStatus *statusP, dsUint32_t zpmHandle, char *domainOut,
                              char *policySetOut, char *defaultClassOut,
                              CLinkedList<S_qryRespMCDetailData> &classes, char *messageBuffer);

struct S_rvkSimplePolicy {
    char m_szDomainName[ZPM_MAX_DOMAIN_LENGTH + 1];
    char m_szPolicySetName[ZPM_MAX_PS_NAME_LENGTH + 1];
    char m_szMgmtClassName[ZPM_MAX_MC_NAME_LENGTH + 1];
    char m_szCGName[ZPM_MAX_CG_NAME_LENGTH + 1];
    int m_iVerExists;
    int m_iVerDeleted;
    int m_iRetExtra;
    int m_iRetOnly;
};

// Turns simple policies into server administration commands (built, not
// sent) and lists the policies of the active policy set.
class rvkPolicyManager {
public:
    rvkPolicyManager(DBaseApiStatus *statusP, dsUint32_t zpmHandle, char *messageBuffer,
                     const char *adminID, const char *adminPW, const char *adminOptFile);
    ~rvkPolicyManager();
    // 102 when the object lacks status, handle, buffer, administrator name
    // or password; else 419 with the command in GetAdminCommand().
    int CreatePolicy(S_rvkSimplePolicy policy, int quiet);
    int UpdatePolicy(S_rvkSimplePolicy policy, int quiet);
    int DeletePolicy(S_rvkSimplePolicy policy, int quiet);
    // 0, 102, or the result of getManagementClassDetails.
    int QueryAllPolicy(CLinkedList<S_rvkSimplePolicy> &out, int quiet);

    const char *GetAdminCommand() const { return m_szAdminCommand; }
    const char *GetDefaultClass() const { return m_szDefaultMC; }

    rvkPolicyManager(const rvkPolicyManager &) = delete;
    rvkPolicyManager &operator=(const rvkPolicyManager &) = delete;

private:
    bool complete() const;

    char m_szDefaultMC[32];
    DBaseApiStatus *m_ZpmApiStatusObjP;
    dsUint32_t m_zpmHandle;
    char *m_szMessageBuffer;
    char *m_szAdminID;
    utSecretHeap m_szAdminPW;  // null when none was given
    char *m_szAdminOptFile;
    char *m_szAdminCommand;
};

// The server address by which the snapshot-management variant is
// configured, compared without regard to case.
#define QARN_WQF_SERVER_ADDRESS "*WQF*"
// 1 when the configured server is the snapshot-management variant, else 0.
// Loads and sets up the API for the probe when nothing has yet, and undoes
// only what it set up itself.
int qarnUtilIsWQFServer(const char *node, const char *password, const char *optionsFile,
                        char **programArguments);

// After a lost session: ends the old one and logs on again, trying for
// retryMinutes with waitSeconds between tries. The new session's handle,
// or 0 (cancelled, or no logon succeeded in time).
dsUint32_t handleQarnCommFailure(DZpmApiStatus *statusP, dsUint32_t zpmHandle,
                                 unsigned retryMinutes, unsigned waitSeconds, int *cancelled);

#endif
