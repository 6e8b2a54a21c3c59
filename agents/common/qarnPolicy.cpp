// The management classes of the node's active policy set, and the policy
// manager that turns simple policies into administration commands.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/CLog.h"
#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/qarnutil.h"
#include "agents/common/zpmResponseBlock.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "qeloMessages.h"

namespace {

enum { kCommandSize = 1501, kNoLimitAbove = 9999 };
const char kWqfPrefix[] = "*WQF*";

// Null and empty input both give null, so complete() can treat an empty ID or password as not
// given. A failed allocation looks the same. The result belongs to the caller and is released with
// free().
char *dupGiven(const char *text) {
    return text != nullptr && text[0] != '\0' ? strdup(text) : nullptr;
}

utSecretHeap secretGiven(const char *text) {
    return utSecretDup(text != nullptr && text[0] != '\0' ? text : nullptr);
}

// A count as shown in the policy messages: the number, or the text for no
// limit above 9999.
void countText(int count, char *out, size_t size) {
    if (count <= kNoLimitAbove) {
        snprintf(out, size, "%d", count);
        return;
    }
    nlsText text = nlText(MSG_WORD_NO_LIMIT);
    snprintf(out, size, "%s", text ? text.get() : "No Limit");
}

void logActivity(unsigned msgNum, ...) {
    if (logClass == nullptr) return;
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(static_cast<int>(msgNum), args);
    va_end(args);
    if (text) logClass->LogActivityLog(static_cast<const char *>(text.get()));
}

// A create or update message: the class and its counts as shown.
void logPolicy(unsigned msgNum, const S_rvkSimplePolicy &policy) {
    // 32 bytes hold any int in decimal; only a long no-limit text could be cut.
    char versions[32], extra[32];
    // Just these two of the policy's four counts are given to the message, after the class name.
    countText(policy.m_iVerExists, versions, sizeof versions);
    countText(policy.m_iRetExtra, extra, sizeof extra);
    logActivity(msgNum, policy.m_szMgmtClassName, versions, extra);
}

// The administration command into command (never sent): 419, or 102 when
// the manager lacks what a command needs.
int buildCommand(bool complete, char *command, const char *fn, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int buildCommand(bool complete, char *command, const char *fn, const char *format, ...) {
    // Tested before the buffer is used, because one of the things complete() checks is whether
    // that buffer could be allocated at all.
    if (!complete) {
        ZPMAPI_TRACE(TR_GENERAL, "%s: Bad constructor values.\n", fn);
        return QARN_RC_NO_MEMORY;
    }
    va_list args;
    va_start(args, format);
    // A command longer than 1500 characters is cut, and the result is still null-terminated.
    vsnprintf(command, kCommandSize, format, args);
    va_end(args);
    ZPMAPI_TRACE(TR_GENERAL, "%s: m_szAdminCommand = '%s'\n", fn, command);
    return QARN_RC_INVALID;
}

// The cast narrows the code to the 16-bit type that the API call takes.
void apiText(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int rc, char *buffer) {
    gZpmApiObjP->dzpmRCMsg(statusP, zpmHandle, static_cast<dsInt16_t>(rc), buffer);
}

}  // namespace

// Works in two stages: the session information supplies the domain, policy set and default class
// names, then a query reads the classes. The three name outputs are optional. Records are appended
// to classes without clearing it, and those added before a failure stay there.
int getManagementClassDetails(DBaseApiStatus *statusP, dsUint32_t zpmHandle, char *domainOut,
                              char *policySetOut, char *defaultClassOut,
                              CLinkedList<S_qryRespMCDetailData> &classes, char *messageBuffer) {
    static const char fn[] = "getManagementClassDetails()";
    ZPMAPI_TRACE(TR_GENERAL, "Enter %s\n", fn);
    if (statusP == nullptr || messageBuffer == nullptr) {
        ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, QARN_RC_INVALID);
        return QARN_RC_INVALID;
    }
    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    int rc = gZpmApiObjP->dzpmQuerySessInfo(statusP, zpmHandle, &info);
    if (rc != 0) {
        apiText(statusP, zpmHandle, rc, messageBuffer);
        ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, QARN_RC_API_FAILED);
        return QARN_RC_API_FAILED;
    }
    // The length limit comes from the session field, not from the caller's buffer, so each name
    // buffer passed in must be at least as large as the matching field.
    if (domainOut != nullptr) snprintf(domainOut, sizeof info.domainName, "%s", info.domainName);
    if (policySetOut != nullptr)
        snprintf(policySetOut, sizeof info.policySetName, "%s", info.policySetName);
    if (defaultClassOut != nullptr)
        snprintf(defaultClassOut, sizeof info.dfltMCName, "%s", info.dfltMCName);

    qryMCData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryMCDataVersion;
    q.mcName = const_cast<char *>("");
    // Asks for the detailed form, which has to match the response record prepared below.
    q.mcDetail = 1;
    rc = gZpmApiObjP->dzpmBeginQuery(statusP, zpmHandle, qtMC, &q);
    // A query that did not begin must not be ended, so this path returns directly instead of going
    // through dzpmEndQuery.
    if (rc != 0) {
        apiText(statusP, zpmHandle, rc, messageBuffer);
        ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, QARN_RC_API_FAILED);
        return QARN_RC_API_FAILED;
    }
    S_qryRespMCDetailData resp;
    DataBlk blk;
    // Ties the block to resp once; each next call then delivers into that same record, so it has
    // to be added to the list before the following call.
    prepareResponseBlock(blk, resp, qryRespMCDetailDataVersion);
    int result = 0;
    while ((rc = gZpmApiObjP->dzpmGetNextQObj(statusP, zpmHandle, &blk, nullptr)) ==
           ZPM_RC_MORE_DATA) {
        if (classes.addTail(resp) != 0) {
            result = QARN_RC_NO_MEMORY;
            break;
        }
    }
    // If the list failed, rc still says that more data is waiting. Testing result first keeps that
    // from being taken for an API error and replacing QARN_RC_NO_MEMORY.
    if (result == 0 && rc != ZPM_RC_FINISHED) {
        apiText(statusP, zpmHandle, rc, messageBuffer);
        result = QARN_RC_API_FAILED;
    }
    // The query was begun, so it is ended, also after a failure.
    int endRc = gZpmApiObjP->dzpmEndQuery(statusP, zpmHandle);
    // The first failure wins: an error from ending the query is reported only when reading went
    // well.
    if (endRc != 0 && result == 0) {
        apiText(statusP, zpmHandle, endRc, messageBuffer);
        result = QARN_RC_API_FAILED;
    }
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, result);
    return result;
}

rvkPolicyManager::rvkPolicyManager(DBaseApiStatus *statusP, dsUint32_t zpmHandle,
                                   char *messageBuffer, const char *adminID, const char *adminPW,
                                   const char *adminOptFile)
    : m_ZpmApiStatusObjP(statusP),
      m_zpmHandle(zpmHandle),
      m_szMessageBuffer(messageBuffer),
      m_szAdminID(dupGiven(adminID)),
      m_szAdminPW(secretGiven(adminPW)),
      m_szAdminOptFile(dupGiven(adminOptFile)),
      m_szAdminCommand(static_cast<char *>(calloc(1, kCommandSize))) {
    m_szDefaultMC[0] = '\0';
    ZPMAPI_TRACE(TR_GENERAL, "rvkPolicyManager: admin %s, password %s, options file %s\n",
                 getNullString(m_szAdminID), m_szAdminPW ? "(not displayed)" : "<NULL>",
                 getNullString(m_szAdminOptFile));
}

rvkPolicyManager::~rvkPolicyManager() {
    free(m_szAdminID);
    free(m_szAdminOptFile);
    free(m_szAdminCommand);
}

// The options file is not required. A null command buffer means that its allocation failed in the
// constructor.
bool rvkPolicyManager::complete() const {
    return m_ZpmApiStatusObjP != nullptr && m_zpmHandle != 0 && m_szMessageBuffer != nullptr &&
           m_szAdminID != nullptr && m_szAdminPW != nullptr && m_szAdminCommand != nullptr;
}

int rvkPolicyManager::CreatePolicy(S_rvkSimplePolicy policy, int quiet) {
    if (!quiet) logPolicy(MSG_POLICY_CREATE, policy);
    int rc = buildCommand(complete(), m_szAdminCommand, "rvkPolicyManager::CreatePolicy()",
                          "%s DEFINE DOMAIN %s ", kWqfPrefix, policy.m_szDomainName);
    if (!quiet) logActivity(MSG_POLICY_CREATED, rc);
    return rc;
}

int rvkPolicyManager::UpdatePolicy(S_rvkSimplePolicy policy, int quiet) {
    if (!quiet) logPolicy(MSG_POLICY_UPDATE, policy);
    int rc = buildCommand(complete(), m_szAdminCommand, "rvkPolicyManager::UpdatePolicy()",
                          "%s UPDATE COPYGROUP %s %s %s %s VEREXISTS=%d VERDELETED=%d "
                          "RETEXTRA=%d RETONLY=%d ",
                          kWqfPrefix, policy.m_szDomainName, policy.m_szPolicySetName,
                          policy.m_szMgmtClassName, policy.m_szCGName, policy.m_iVerExists,
                          policy.m_iVerDeleted, policy.m_iRetExtra, policy.m_iRetOnly);
    if (!quiet) logActivity(MSG_POLICY_UPDATED, rc);
    return rc;
}

int rvkPolicyManager::DeletePolicy(S_rvkSimplePolicy policy, int quiet) {
    if (!quiet) logActivity(MSG_POLICY_DELETE, policy.m_szMgmtClassName);
    int rc = buildCommand(complete(), m_szAdminCommand, "rvkPolicyManager::DeletePolicy()",
                          "%s DELETE COPYGROUP %s %s %s %s ", kWqfPrefix, policy.m_szDomainName,
                          policy.m_szPolicySetName, policy.m_szMgmtClassName, policy.m_szCGName);
    if (!quiet) logActivity(MSG_POLICY_DELETED, rc);
    return rc;
}

int rvkPolicyManager::QueryAllPolicy(CLinkedList<S_rvkSimplePolicy> &out, int quiet) {
    static const char fn[] = "rvkPolicyManager::QueryAllPolicy()";
    if (m_ZpmApiStatusObjP == nullptr || m_zpmHandle == 0 || m_szMessageBuffer == nullptr) {
        ZPMAPI_TRACE(TR_GENERAL, "%s: Bad constructor values.\n", fn);
        return QARN_RC_NO_MEMORY;
    }
    if (!quiet) logActivity(MSG_POLICY_QUERY_ALL);
    char domain[ZPM_MAX_DOMAIN_LENGTH + 1] = "", policySet[ZPM_MAX_PS_NAME_LENGTH + 1] = "";
    CLinkedList<S_qryRespMCDetailData> classes;
    int rc = getManagementClassDetails(m_ZpmApiStatusObjP, m_zpmHandle, domain, policySet,
                                       m_szDefaultMC, classes, m_szMessageBuffer);
    if (rc != 0) return rc;
    for (S_qryRespMCDetailData *c = classes.getFirst(); c != nullptr; c = classes.getNext(c)) {
        S_rvkSimplePolicy p;
        memset(&p, 0, sizeof p);
        snprintf(p.m_szDomainName, sizeof p.m_szDomainName, "%s", domain);
        snprintf(p.m_szPolicySetName, sizeof p.m_szPolicySetName, "%s", policySet);
        snprintf(p.m_szMgmtClassName, sizeof p.m_szMgmtClassName, "%s", c->mcName);
        snprintf(p.m_szCGName, sizeof p.m_szCGName, "%s", c->bcgName);
        p.m_iVerExists = c->bcgVerDataExst;
        p.m_iVerDeleted = c->bcgVerDataDltd;
        p.m_iRetExtra = c->bcgRetXtraVers;
        p.m_iRetOnly = c->bcgRetOnlyVers;
        if (out.addTail(p) != 0) return QARN_RC_NO_MEMORY;
    }
    return 0;
}
