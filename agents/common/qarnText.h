// Text helpers shared by the server-object utilities (internal to
// agents/common): the API's text for a return code and the True/False of
// their trace lines.
#ifndef AGENTS_COMMON_QARNTEXT_H
#define AGENTS_COMMON_QARNTEXT_H

#include "agents/common/DBaseApiStatus.h"
#include "agents/common/zpmapi.h"

// The API's text for rc into msg (at most 1024 characters and the end),
// traced as the utilities trace each text they fetch.
void qarnApiText(DBaseApiStatus *statusP, dsUint32_t zpmHandle, int rc, char *msg);

// "True" for a non-zero value, else "False".
const char *qarnTruth(int value);

#endif
