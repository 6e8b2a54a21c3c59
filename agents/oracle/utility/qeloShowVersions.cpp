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

namespace {

// Prints three version blocks in a fixed order: the linked library, the API library and the
// server. The library block needs no session and comes first, so it appears even when the session
// start then fails and ends the command. All three go through one block printer, which
// SHOWENVIRONMENT uses as well.
const int kMsgLibrary = 2565;
const int kMsgApi = 2574;
const int kMsgServer = 2545;

}  // namespace

void qeloPrintVersionBlock(FILE *fp, int headerMsg, int version, int release, int level,
                           int sublevel) {
    nlfprintf(fp, 131);
    nlfprintf(fp, headerMsg);
    nlfprintf(fp, 131);
    nlfprintf(fp, 2566, version);
    nlfprintf(fp, 131);
    nlfprintf(fp, 2567, release);
    nlfprintf(fp, 131);
    nlfprintf(fp, 2568, level);
    nlfprintf(fp, 131);
    nlfprintf(fp, 2569, sublevel);
    nlfprintf(fp, 131);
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
    qeloPrintVersionBlock(stdout, kMsgLibrary, lib.version, lib.release, lib.level, lib.sublevel);

    short rc = qeloCommandSession(ctx, fn);
    if (rc != 0) return rc;

    zpmApiVersionEx api;
    memset(&api, 0, sizeof api);
    // Must follow the memset, which would otherwise clear it again.
    api.stVersion = zpmApiVersionExVersion;
    gZpmApiObjP->dzpmQueryApiVersionEx(ZpmApiStatusObjP, &api);
    qeloPrintVersionBlock(stdout, kMsgApi, api.version, api.release, api.level, api.subLevel);

    ApiSessInfo info;  // zeros after a failure
    // Kept rather than returned at once: the server block is still printed and the session ended
    // before a failure becomes the command's result.
    const short result = qeloCommandSessInfo(ctx, fn, &info);
    qeloPrintVersionBlock(stdout, kMsgServer, info.serverVer, info.serverRel, info.serverLev,
                          info.serverSubLev);

    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
    qeloEndSession(ctx);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - rc = %d\n\n", fn, result);
    return result;
}
