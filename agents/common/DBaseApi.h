// DBaseApi: the abstract base of the server API access classes.
//
// It holds the API's short name and the call timing around every wrapper:
// StartApiCall before the call into the API, EndApiCall after it, which adds
// the call's milliseconds to the status record's total.
//
// Its first four virtual slots are, in this order, Setup, Cleanup, Init and
// Term. Objects are deleted through the concrete access class's pointer
// (DZpmApi*), never through DBaseApi*, hence the protected destructor.
#ifndef AGENTS_COMMON_DBASEAPI_H
#define AGENTS_COMMON_DBASEAPI_H

#include "agents/common/DBaseApiStatus.h"

/* The step at which DZpmApi::Init failed. */
typedef int RC_TYPE;
#define RC_TYPE_PATH_LOOKUP 1 /* an API path could not be found */
#define RC_TYPE_API_SETUP   2 /* the API's process set-up failed */

/* Capacity of DBaseApi::m_szApiName, NUL included. */
#define DBASEAPI_NAME_SIZE 24

class DBaseApi {
public:
    DBaseApi();                             /* name "undefined" */
    explicit DBaseApi(const char *apiName); /* name cut to the field */

    /* Load / unload the API library; 0 or a return code. */
    virtual int Setup() = 0;
    virtual int Cleanup() = 0;
    /* Set up / end the API's process environment; 0 or a return code.
     * rcTypeP (may be null) names the failed step. */
    virtual int Init(DBaseApiStatus *statusP, RC_TYPE *rcTypeP) = 0;
    virtual int Term(DBaseApiStatus *statusP) = 0;

    const char *GetApiName();

    /* Mark the status record as inside a call and start its stopwatch. */
    static void StartApiCall(DBaseApiStatus *statusP);
    /* Clear the in-call mark, stop the stopwatch and add the elapsed
     * milliseconds to the record's total. */
    void EndApiCall(DBaseApiStatus *statusP);
    /* Like EndApiCall, but adds whole seconds and names the API itself. */
    static void EndApiCall(DBaseApiStatus *statusP, const char *apiName);
    /* Trace the record's total time under the performance class. */
    void LogApiStatus(DBaseApiStatus *statusP);

protected:
    ~DBaseApi();

    char m_szApiName[DBASEAPI_NAME_SIZE];
};

/* Answer of a base entry point that was never bound: 419. Nothing calls it. */
int FunctionNotLoaded();

#endif
