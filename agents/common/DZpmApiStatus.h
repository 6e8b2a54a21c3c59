// DZpmApiStatus: the status record of the server API, and the process-wide
// status objects that callers hand to every wrapper.
//
// Process-wide and unguarded: the system calls the API from one thread per
// process.
#ifndef AGENTS_COMMON_DZPMAPISTATUS_H
#define AGENTS_COMMON_DZPMAPISTATUS_H

#include "agents/common/DBaseApiStatus.h"

/* Same layout as its base; a DZpmApiStatus* goes wherever a DBaseApiStatus*
 * is declared. */
class DZpmApiStatus : public DBaseApiStatus {
public:
    DZpmApiStatus() {}
    ~DZpmApiStatus() {}
};

extern DZpmApiStatus qarnApiStatus;      /* the record every call is timed into */
extern DBaseApiStatus qarnBaseApiStatus; /* read by nothing */
extern DZpmApiStatus *ZpmApiStatusObjP;  /* &qarnApiStatus: pass it to every wrapper */
extern DBaseApiStatus *ApiStatusObjP;    /* &qarnBaseApiStatus: read by nothing */

#endif
