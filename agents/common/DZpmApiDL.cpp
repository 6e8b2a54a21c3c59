// DZpmApiDL: run-time loading and binding of the API library.
#include "agents/common/DZpmApiDL.h"

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <stdio.h>

#include "agents/common/DZpmApiTrace.h"

// One handle serves all objects and nothing counts its users, so a Cleanup on one object unloads
// the library for the others as well.
void *DZpmApiDL::m_hQarnDll = nullptr;
DZpmApi *gZpmApiObjP = nullptr;

namespace {

// The cause of the last failed Setup; one channel per process loads it.
char gFailurePath[1025];
char gFailureReason[1025];

// Path of a loaded library as the loader found it.
const char *loadedPath(void *handle) {
    // Falls back to the bare library name when the loader gives no link map or an empty path, so
    // the caller gets a printable text in either case. The returned path belongs to the loader and
    // must be copied before the library is closed.
    struct link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] == '\0')
        return ZPMAPI_LIBRARY_NAME;
    return map->l_name;
}

}  // namespace

// Copies both texts, cut to 1024 characters, because the loader's own strings do not outlast its
// next calls. Null counts as empty.
void DZpmApiDL::noteLoadFailure(const char *path, const char *reason) {
    snprintf(gFailurePath, sizeof gFailurePath, "%s", path ? path : "");
    snprintf(gFailureReason, sizeof gFailureReason, "%s", reason ? reason : "");
}

const char *DZpmApiDL::LoadFailurePath() {
    return gFailurePath;
}

const char *DZpmApiDL::LoadFailureReason() {
    return gFailureReason;
}

DZpmApiDL::DZpmApiDL() : DZpmApi("", "", "", nullptr) {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DZpmApiDL::DZpmApiDL()");
}

DZpmApiDL::DZpmApiDL(const char *nodeName, const char *password, const char *optFile,
                     DZpmPwCallback_t pwCallbackP)
    : DZpmApi(nodeName, password, optFile, pwCallbackP) {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DZpmApiDL::DZpmApiDL()");
}

DZpmApiDL::DZpmApiDL(const char *apiLogDir, const char *nodeName, const char *password,
                     const char *optFile, DZpmPwCallback_t pwCallbackP)
    : DZpmApi(apiLogDir, nodeName, password, optFile, pwCallbackP) {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DZpmApiDL::DZpmApiDL()");
}

DZpmApiDL::~DZpmApiDL() {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DZpmApiDL::~DZpmApiDL()");
}

int DZpmApiDL::Setup() {
    static const char fn[] = "DZpmApiDL::Setup()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    // A handle that is set means an earlier Setup got through, since each failure below runs
    // Cleanup, which nulls it again.
    if (m_hQarnDll != nullptr) {
        ZPMAPI_TRACE(TR_API, "RVK API already loaded\n");
        return 0;
    }

    noteLoadFailure("", "");
    errno = 0;
    ZPMAPI_TRACE(TR_API, "Calling dlopen()\n");
    m_hQarnDll = dlopen(ZPMAPI_LIBRARY_NAME, RTLD_NOW);
    if (m_hQarnDll == nullptr) {
        // Saved before dlerror and the trace run, as either may change errno.
        int err = errno;
        noteLoadFailure(ZPMAPI_LIBRARY_NAME, dlerror());
        // Prints the saved copy because a second dlerror call would return null: the first one
        // already cleared the error.
        ZPMAPI_TRACE(TR_API,
                     "ERROR: could not load the RVK API.\nerrno = %d, dlerror() returned\n %s", err,
                     gFailureReason);
        Cleanup();
        return ZPMAPI_RC_NOT_LOADED;
    }
    ZPMAPI_TRACE(TR_API, "RVK API loaded successfully\n");

    // All or none: nothing is stored before every name was found.
    void *found[DZPMAPI_NAME_ROWS];
    for (int row = 0; row < DZPMAPI_NAME_ROWS; ++row) {
        // Drops any older loader error, so that the text read after a failed look-up belongs to
        // this name.
        dlerror();
        found[row] = dlsym(m_hQarnDll, zpmApiNameTable[row]);
        if (found[row] == nullptr) {
            // The loader's text lives only until its next call.
            noteLoadFailure("", dlerror());
            // The path is fetched while the handle is still open, and only after the reason was
            // saved, because dlinfo is itself a loader call.
            snprintf(gFailurePath, sizeof gFailurePath, "%s", loadedPath(m_hQarnDll));
            ZPMAPI_TRACE(TR_API, "ERROR: %s not found in the RVK API\n", zpmApiNameTable[row]);
            Cleanup();
            return ZPMAPI_RC_NOT_LOADED;
        }
    }
    // Expands the same list that built the name table, so found[0] goes to the first function's
    // pointer, found[1] to the second and so on. The two stay in step only while both come from
    // that list.
    int row = 0;
#define ZPM_API_FN(name, ret, params, args) \
    m_fn##name##P = reinterpret_cast<name##_t>(found[row++]);
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN

    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, 0);
    return 0;
}

int DZpmApiDL::Cleanup() {
    static const char fn[] = "DZpmApiDL::Cleanup()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    if (m_hQarnDll != nullptr) {
        dlclose(m_hQarnDll);
        m_hQarnDll = nullptr;
    } else {
        ZPMAPI_TRACE(TR_API, "RVK API is not loaded\n");
    }
    // Runs even when no library was open, so a failed dlopen also ends with null entry points.
    ClearPointers();
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, 0);
    return 0;
}
