// DZpmApi::Init / Term: the API's process environment from the API path
// settings. No deliverable runs these; the channel and the utilities set the
// environment up with their own steps.
#include "agents/common/DZpmApi.h"

#include <stdio.h>
#include <string.h>

#include "agents/common/DZpmApiTrace.h"
#include "agents/common/unx/psSettings.h"

namespace {

// Removes one slash at most: "/opt/api/" becomes "/opt/api", "/opt/api//" keeps one slash, and "/"
// alone becomes empty. The length test keeps an empty path from being read before its start.
void dropTrailingSlash(char *path) {
    size_t len = strlen(path);
    if (len > 0 && path[len - 1] == '/') path[len - 1] = '\0';
}

void copyCut(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src);
}

}  // namespace

int DZpmApi::Init(DBaseApiStatus *statusP, RC_TYPE *rcTypeP) {
    static const char fn[] = "DZpmApi::Init()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    // The flag is class-wide, so a second object's Init returns 0 without applying its own log
    // directory or options file.
    if (m_bzpmSetUpDone == 1) {
        ZPMAPI_TRACE(TR_API, "zpmSetUp already done\n");
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, 0);
        return 0;
    }

    S_envSetUp env;
    // Members that are not set below reach the API as zero.
    memset(&env, 0, sizeof(env));
    env.stVersion = envSetUpVersion;

    const int pathSize = static_cast<int>(sizeof(env.zpmiDir));
    int rc = psGetQARNAPIDir(env.zpmiDir, pathSize);
    if (rc != 0) {
        ZPMAPI_TRACE(TR_API, "leaving %s with psGetQARNAPIDir() rc=%ld\n", fn,
                     static_cast<long>(rc));
        if (rcTypeP != nullptr) *rcTypeP = RC_TYPE_PATH_LOOKUP;
        return rc;
    }
    dropTrailingSlash(env.zpmiDir);

    // A log directory given to the constructor wins over the configured one, and then a missing
    // setting cannot make Init fail.
    if (m_szApiLogDir[0] != '\0') {
        copyCut(env.zpmiLog, sizeof(env.zpmiLog), m_szApiLogDir);
    } else {
        rc = psGetQARNAPILog(env.zpmiLog, pathSize);
        if (rc != 0) {
            ZPMAPI_TRACE(TR_API, "leaving %s with psGetQARNAPILog() rc=%ld\n", fn,
                         static_cast<long>(rc));
            if (rcTypeP != nullptr) *rcTypeP = RC_TYPE_PATH_LOOKUP;
            return rc;
        }
    }
    dropTrailingSlash(env.zpmiLog);

    // The object's own options file comes first. Unlike the two directory look-ups, a failed
    // look-up here does not end Init.
    if (m_szOptFile[0] != '\0')
        copyCut(env.zpmiConfig, sizeof(env.zpmiConfig), m_szOptFile);
    else if (psGetQARNAPIConfig(env.zpmiConfig, pathSize) != 0)
        env.zpmiConfig[0] = '\0';  // the API falls back to its own setting

    // Stays null when SetSetupData was not called, which is why the trace below tests both argv
    // and argv[0].
    env.argv = m_ZpmApiSetupInfoP != nullptr ? m_ZpmApiSetupInfoP->argv : nullptr;
    env.setUpFlags = 1;

    ZPMAPI_TRACE(TR_API,
                 "ZpmEnvSetUp values:\n   zpmiDir    : %s\n   zpmiLog    : %s\n"
                 "   zpmiConfig : %s\n   argv[0]    : %s\n",
                 env.zpmiDir, env.zpmiLog, env.zpmiConfig,
                 env.argv != nullptr && env.argv[0] != nullptr ? env.argv[0] : "NULL");

    // On failure the flag stays 0, so a later Init tries again. That includes the 104 a wrapper
    // answers while the library is not loaded.
    rc = dzpmSetUp(statusP, 1, &env);
    if (rc != 0) {
        if (rcTypeP != nullptr) *rcTypeP = RC_TYPE_API_SETUP;
    } else {
        m_bzpmSetUpDone = 1;
    }
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

// Must run before DZpmApiDL::Cleanup. With the entry points nulled, dzpmCleanUp answers 104
// without reaching the API.
int DZpmApi::Term(DBaseApiStatus *statusP) {
    static const char fn[] = "DZpmApi::Term()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    if (m_bzpmSetUpDone == 0) {
        ZPMAPI_TRACE(TR_API, "zpmSetup not done, zpmCleanUp will not be done\n");
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, 0);
        return 0;
    }
    int rc = dzpmCleanUp(statusP, 1);
    // Cleared whatever dzpmCleanUp returned, so the next Init does a full set-up again and a
    // second Term does nothing.
    m_bzpmSetUpDone = 0;
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}
