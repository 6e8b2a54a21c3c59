// DBaseApiStatus: the call-status record that every API wrapper is timed
// into. One record serves one thread at a time: each call overwrites the
// stopwatch marks and the in-call mark.
#ifndef AGENTS_COMMON_DBASEAPISTATUS_H
#define AGENTS_COMMON_DBASEAPISTATUS_H

#include "agents/common/DIfcTimeUtil.h"

class DBaseApiStatus : public DIfcTimeUtil {
public:
    DBaseApiStatus();
    ~DBaseApiStatus() {}

    double m_totalMs; /* running total of milliseconds inside API calls */
    int m_reserved1;  /* set to 0 by the constructor, used by nothing */
    int m_reserved2;  /* set to 0 by the constructor, used by nothing */
    int m_inApiCall;  /* 1 between StartApiCall and EndApiCall */
};

#endif
