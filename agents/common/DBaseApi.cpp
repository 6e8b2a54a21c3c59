// DBaseApi: API name and the timing of each API call.
#include "agents/common/DBaseApi.h"

#include <stdio.h>
#include <string.h>

#include "agents/common/DZpmApiTrace.h"

// Names an API and times the calls made to it. A wrapper passes one status record to StartApiCall
// before the call and to an EndApiCall overload after it; the pair sets and clears the in-call
// mark, takes the two stopwatch marks and adds the difference to the record's total, which
// LogApiStatus traces. The object holds only the name, so totals live as long as the record, and a
// null record simply turns the timing off.
DBaseApi::DBaseApi() {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DBaseApi::DBaseApi()");
    strcpy(m_szApiName, "undefined");
}

DBaseApi::DBaseApi(const char *apiName) {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DBaseApi::DBaseApi(char*)");
    // At most 23 characters are kept, plus the terminator; a null name becomes an empty one.
    snprintf(m_szApiName, sizeof(m_szApiName), "%s", apiName != nullptr ? apiName : "");
}

DBaseApi::~DBaseApi() {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DBaseApi::~DBaseApi()");
}

const char *DBaseApi::GetApiName() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DBaseApi::GetApiName()");
    ZPMAPI_TRACE(TR_API, "Exit %s, returning api name %s\n", "DBaseApi::GetApiName()", m_szApiName);
    // The pointer leads into the object itself and is valid only while the object lives.
    return m_szApiName;
}

void DBaseApi::StartApiCall(DBaseApiStatus *statusP) {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DBaseApi::StartApiCall()");
    if (statusP != nullptr) {
        statusP->m_inApiCall = 1;
        // Calls sharing a record cannot be nested: a second start overwrites the first start mark.
        statusP->startTimer();
    }
    ZPMAPI_TRACE(TR_API, "Exit %s\n", "DBaseApi::StartApiCall()");
}

void DBaseApi::EndApiCall(DBaseApiStatus *statusP) {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DBaseApi::EndApiCall()");
    if (statusP == nullptr) return;
    statusP->m_inApiCall = 0;
    // The end mark must be taken before getElapsedMs, which subtracts the two stored marks.
    statusP->endTimer();
    uint64_t ms = statusP->getElapsedMs();
    // The total is never reset here, so calls of 12 and 30 milliseconds leave 42 in a new record.
    statusP->m_totalMs += static_cast<double>(ms);
    ZPMAPI_TRACE(TR_PERFORMANCE, "Elapsed milliseconds %ld, for %s Api call \n",
                 static_cast<long>(ms), GetApiName());
    ZPMAPI_TRACE(TR_API, "Exit %s, elapsed milliseconds %ld, total time %.0f for %s Apis \n",
                 "DBaseApi::EndApiCall()", static_cast<long>(ms), statusP->m_totalMs, GetApiName());
}

// Being static, this overload has no m_szApiName to read; apiName serves the traces only and may
// be null.
void DBaseApi::EndApiCall(DBaseApiStatus *statusP, const char *apiName) {
    ZPMAPI_TRACE(TR_API, "Enter %s( %s )\n", "DBaseApi::EndApiCall()",
                 apiName ? apiName : "<NULL>");
    if (statusP == nullptr) return;
    statusP->m_inApiCall = 0;
    statusP->endTimer();
    double sec = statusP->getElapsedSec();
    statusP->m_totalMs += sec;
    ZPMAPI_TRACE(TR_API, "Exit %s, elapsed seconds %0.f, total time %.0f for %s Apis \n",
                 "DBaseApi::EndApiCall()", sec, statusP->m_totalMs, apiName ? apiName : "<NULL>");
}

void DBaseApi::LogApiStatus(DBaseApiStatus *statusP) {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DBaseApi::LogApiStatus()");
    if (statusP != nullptr) {
        ZPMAPI_TRACE(TR_PERFORMANCE, "Performance stats: %.0f seconds spent in %s API calls\n",
                     statusP->m_totalMs, GetApiName());
    }
    ZPMAPI_TRACE(TR_API, "Exit %s\n", "DBaseApi::LogApiStatus()");
}

int FunctionNotLoaded() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "FunctionNotLoaded()");
    ZPMAPI_TRACE(TR_API, "Function not loaded\n");
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", "FunctionNotLoaded()", 419);
    return 419;
}
