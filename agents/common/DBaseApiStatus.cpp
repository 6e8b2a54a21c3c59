// DBaseApiStatus: zero-initialised call-status record.
#include "agents/common/DBaseApiStatus.h"

DBaseApiStatus::DBaseApiStatus() : m_totalMs(0.0), m_reserved1(0), m_reserved2(0), m_inApiCall(0) {}
