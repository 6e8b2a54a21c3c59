// SHOWVERSIONS: the versions of the media-management library, the server
// API library and the server.
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/utility/qeloShow.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

void qeloPrintVersionBlock(FILE *fp, int headerMsg, int version, int release, int level,
                           int sublevel) {
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, headerMsg);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_VERSION, version);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_RELEASE, release);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_LEVEL, level);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_SUBLEVEL, sublevel);
    nlfprintf(fp, MSG_BLANK_LINE);
}

short qeloShowVersions(orcObj_t *ctx, qeloOptionsInfo_t &options) {
    static const char fn[] = "qeloShowVersions()";
    (void)options;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    qeloVersion_t lib;
    memset(&lib, 0, sizeof lib);
    int handle = 0;
    psOpenLibHandle(&handle);
    pscallQELOQueryVersion(handle, &lib);
    qeloPrintVersionBlock(stdout, MSG_SHOW_LIBRARY_HEADER, lib.version, lib.release, lib.level,
                          lib.sublevel);

    short rc = qeloCommandSession(ctx, fn);
    if (rc != 0) return rc;

    zpmApiVersionEx api;
    memset(&api, 0, sizeof api);
    api.stVersion = zpmApiVersionExVersion;
    gZpmApiObjP->dzpmQueryApiVersionEx(ZpmApiStatusObjP, &api);
    qeloPrintVersionBlock(stdout, MSG_SHOW_API_HEADER, api.version, api.release, api.level,
                          api.subLevel);

    ApiSessInfo info;  // zeros after a failure
    const short result = qeloCommandSessInfo(ctx, fn, &info);
    qeloPrintVersionBlock(stdout, MSG_SHOW_SERVER_HEADER, info.serverVer, info.serverRel,
                          info.serverLev, info.serverSubLev);

    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
    qeloEndSession(ctx);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - rc = %d\n\n", fn, result);
    return result;
}
