// Trace statements of the API access layer (internal to agents/common).
//
// ZPMAPI_TRACE(flag, format, ...) writes one product trace line through the
// agent trace facade when the one-byte class flag is on; tracing never
// changes errno.
#ifndef AGENTS_COMMON_DZPMAPITRACE_H
#define AGENTS_COMMON_DZPMAPITRACE_H

#include "agents/common/QELCTrace.h"
#include "agents/common/QELCTraceTables.h"
#include "common/commonlib/trTables.h"

#define ZPMAPI_TRACE(flag, ...) QEL_TRACE(flag, __VA_ARGS__)

#endif
