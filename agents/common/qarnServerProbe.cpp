// qarnUtilIsWQFServer: tells whether the configured server is the maker's
// snapshot-management variant.
//
// The API library and its environment are process-wide: the probe loads the
// library and sets the environment up only when nothing has yet, and undoes
// exactly that, so the access objects and sessions of the rest of the
// process are left as they were.
#include <string.h>
#include <strings.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiTrace.h"
#include "agents/common/qarnutil.h"

int qarnUtilIsWQFServer(const char *node, const char *password, const char *optionsFile,
                        char **programArguments) {
    static const char fn[] = "qarnUtilIsWQFServer()";
    ZPMAPI_TRACE(TR_GENERAL, "Enter %s\n", fn);
    DBaseApiStatus *statusP = ZpmApiStatusObjP;
    const bool wasLoaded = DZpmApiDL::m_hQarnDll != nullptr;
    DZpmApiDL probe(node, password, optionsFile, nullptr);
    int result = 0;
    bool setUpHere = false;
    optStruct opts;
    memset(&opts, 0, sizeof opts);

    if (probe.Setup() != 0) {
        ZPMAPI_TRACE(TR_GENERAL, "Exit %s, the API cannot be loaded\n", fn);
        return 0;
    }
    zpmApiVersionEx level;
    bool ready = probe.checkCompatibility(statusP, &level) == 0;
    // An environment that is up already (set up by whoever loaded the
    // library) is used as it is.
    bool environmentUp = ready && wasLoaded && probe.dzpmQueryCliOptions(statusP, &opts) == 0;
    if (ready && !environmentUp) {
        ZpmApiSetupInfo_t *previous = DZpmApi::m_ZpmApiSetupInfoP;
        ZpmApiSetupInfo_t setup = {0, programArguments};
        DZpmApi::SetSetupData(&setup);
        const bool doneBefore = DZpmApi::m_bzpmSetUpDone == 1;
        RC_TYPE failedStep = 0;
        ready = probe.Init(statusP, &failedStep) == 0;
        setUpHere = ready && !doneBefore;
        DZpmApi::SetSetupData(previous);  // the local record ends with this call
        ready = ready && probe.dzpmQueryCliOptions(statusP, &opts) == 0;
    }
    if (ready || environmentUp) {
        opts.serverAddress[sizeof opts.serverAddress - 1] = '\0';
        result = strcasecmp(opts.serverAddress, QARN_WQF_SERVER_ADDRESS) == 0 ? 1 : 0;
    }

    if (setUpHere) {
        int rc = probe.Term(statusP);
        if (rc != 0) ZPMAPI_TRACE(TR_GENERAL, "%s: Term() failed, rc = %d\n", fn, rc);
    }
    if (!wasLoaded) {
        int rc = probe.Cleanup();
        if (rc != 0) ZPMAPI_TRACE(TR_GENERAL, "%s: Cleanup() failed, rc = %d\n", fn, rc);
    }
    ZPMAPI_TRACE(TR_GENERAL, "Exit %s, rc = %d\n", fn, result);
    return result;
}
