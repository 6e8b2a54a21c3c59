// The agent's trace-class, aggregate and test-flag tables and the
// agent-only flags (TR_ORCLEVEL0, TR_MEM, TEST_ORACLEDATA, ...). Flags that
// the base class table also holds (TR_API, TR_PREFIX, ...) are the base
// library's and come from common/commonlib/trTables.h.
#ifndef AGENTS_COMMON_QELCTRACETABLES_H
#define AGENTS_COMMON_QELCTRACETABLES_H

#include "common/commonlib/trTables.h"

#define QEL_TRC_BASE(name, flag)
#define QEL_TRC_OWN(name, flag) extern unsigned char flag;
#include "agents/common/QELCTraceClasses.def"
#undef QEL_TRC_BASE
#undef QEL_TRC_OWN

#define QEL_TEST_BASE(name, record)
#define QEL_TEST_OWN(name, record) extern TestFlag record;
#include "agents/common/QELCTraceTestFlags.def"
#undef QEL_TEST_BASE
#undef QEL_TEST_OWN

extern const TrClass qelTrcClassTable[];     /* 41 rows + terminator */
extern const TrAggrClass qelAgrClassTable[]; /* 3 rows + terminator */
extern const TestClass qelClassTable[];      /* 9 rows + terminator */

#endif
