// The show commands of qeloconf: environment, client options, session
// options, session information and versions. Each runs after the
// utility's start-up (options read, API library loaded, API environment
// set up) and answers 0 or the failing step's code, which becomes the
// program's result.
#ifndef AGENTS_ORACLE_UTILITY_QELOSHOW_H
#define AGENTS_ORACLE_UTILITY_QELOSHOW_H

#include <stdio.h>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/sbtapi.h"
#include "agents/oracle/utility/qeloCmdLine.h"

// SHOWENVIRONMENT: library, server and node settings, also appended to the
// -OUTfile file when given (6 when it cannot be opened, or the block not
// written or the file not closed: then nothing is shown). Without a session
// the listing goes on from the client options and ends with the session
// start's failure text.
short qeloShowEnv(orcObj_t *ctx, qeloOptionsInfo_t &options);
// SHOWCLIOPTIONS: the client options of the API, paged.
short qeloShowCliOpts(orcObj_t *ctx, qeloOptionsInfo_t &options);
// SHOWSESSOPTIONS: the options of a session, paged.
short qeloShowSessOpts(orcObj_t *ctx, qeloOptionsInfo_t &options);
// SHOWSESSINFO: what the server reports about a session (plain lines).
short qeloShowSessInfo(orcObj_t *ctx, qeloOptionsInfo_t &options);
// SHOWVERSIONS: the media-management library, the API library, the server.
short qeloShowVersions(orcObj_t *ctx, qeloOptionsInfo_t &options);

// The media-management library is linked when the program loads, so there
// is nothing to open: *handle = 0, result 0.
int psOpenLibHandle(int *handle);
// libvel's qeloQueryVersion into version (handle unused); 0.
int pscallQELOQueryVersion(int handle, qeloVersion_t *version);

// One version block into fp: 131, the header message, 131, then version,
// release, level and sublevel (messages 2566 to 2569), each with 131.
void qeloPrintVersionBlock(FILE *fp, int headerMsg, int version, int release, int level,
                           int sublevel);

#endif
