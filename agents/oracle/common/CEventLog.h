// Sender of messages to the server's activity log and the API's local log.
// One object lives on the stack of one operation; what it queued is sent
// when it is destroyed.
#ifndef AGENTS_ORACLE_COMMON_CEVENTLOG_H
#define AGENTS_ORACLE_COMMON_CEVENTLOG_H

#include "agents/common/CLinkedList.h"
#include "agents/common/zpmapi.h"

// One queued message (2064 bytes).
struct logMsgInfo_t {
    unsigned int handle;    // session handle; 0 sends to the local log only
    unsigned int logType;   // zpmLogType: 0 server, 1 local, 2 both
    char engText[1025];     // text for the server, American English
    char locText[1025];     // text for the local log, local language
    unsigned int severity;  // zpmLogSeverity
};

class CEventLog {
public:
    explicit CEventLog(const char *callerName);
    ~CEventLog();
    void initNodeName(const char *nodeName);
    // Catalogue message number msgNum with printf-style inserts.
    void logOrcMsg(unsigned int handle, unsigned int logType, unsigned int severity, int msgNum,
                   ...);
    void queueOrcMsg(unsigned int handle, unsigned int logType, unsigned int severity, int msgNum,
                     ...);
    void logApiMsg(unsigned int handle, unsigned int logType, unsigned int severity, short rc);
    void queueApiMsg(unsigned int handle, unsigned int logType, unsigned int severity, short rc);
    void logQueuedMsgs();

private:
    CEventLog(const CEventLog &) = delete;
    CEventLog &operator=(const CEventLog &) = delete;
    short send(unsigned int handle, unsigned int logType, unsigned int severity, const char *text,
               bool withAppInfo);
    short sendPair(unsigned int handle, unsigned int logType, unsigned int severity, bool apiForm,
                   const char *locText, const char *engText, bool withAppInfo);
    char callerName_[31];
    char nodeName_[65];
    CLinkedList<logMsgInfo_t> queue_;
};

#endif
