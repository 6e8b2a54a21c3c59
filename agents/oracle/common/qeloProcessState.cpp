// qeloProcessState.cpp - the process-wide state of the media-management
// library, each field with the lock that guards it.
#include "agents/oracle/common/qeloProcessState.h"

int16_t oracleThrdCtr = 0;      // initMutex
int bZpmSetUp = 0;              // initMutex
int bNlsSetUp = 0;              // initMutex
pthread_mutex_t initMutex;      // created by psqeloInit
QELCTrace *trcClass = nullptr;  // initMutex
