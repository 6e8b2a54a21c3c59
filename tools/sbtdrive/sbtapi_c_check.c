// sbtapi_c_check.c - the SBT interface header is plain C: a C host can
// include it. Built into sbtdrive; holds nothing else.
#include "agents/oracle/common/sbtapi.h"

typedef char sbtItemIs16Bytes[sizeof(sbtItem_t) == 16 ? 1 : -1];
typedef char bsercIs8Bytes[sizeof(bserc) == 8 ? 1 : -1];
typedef char tableHas21Slots[sizeof(sbt_mms_fptr) == SBT_FPTR_SLOTS * sizeof(void *) ? 1 : -1];
