// qeloApiCalls.h - the few server API calls of channel start-up, clean-up
// and error reporting, made through the process's API access object
// (gZpmApiObjP) and status record.
//
// Every call answers "not loaded" (104) when the access object or the
// library is missing, so that reporting works at any stage of start-up.
#ifndef AGENTS_ORACLE_COMMON_QELOAPICALLS_H
#define AGENTS_ORACLE_COMMON_QELOAPICALLS_H

#include <stdint.h>

#include "agents/common/zpmapi.h"

#define QELO_RC_API_NOT_LOADED 104

/* Access object: create (0 or 2522) and load the library (the Setup code),
 * unload and delete. */
int qeloApiCreate(void);
int qeloApiLoad(void);
void qeloApiDestroy(void);
bool qeloApiExists(void);

int16_t qeloApiSetUp(S_envSetUp *env); /* multithreading on */
int16_t qeloApiCleanUp(void);          /* multithreading on */
int16_t qeloApiQueryCliOptions(optStruct *opt);
bool qeloApiVersion(zpmApiVersionEx *v); /* false when not loaded */
int16_t qeloApiTerminate(uint32_t handle);
/* API text for rc into buf (size bytes): the extended form / the plain one.
 * Without the library a short fixed text names the code. */
void qeloApiRcText(uint32_t handle, int16_t rc, char *buf, size_t size);
void qeloApiRcTextPlain(uint32_t handle, int16_t rc, char *buf, size_t size);

#endif
