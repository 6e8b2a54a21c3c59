// DZpmApi: fields, class-wide entry points and the entry-point name table.
#include "agents/common/DZpmApi.h"

#include <stdio.h>

#include "agents/common/DZpmApiTrace.h"

namespace {

// A null src becomes an empty text and a text that is too long is cut without notice. A node name
// of 70 characters in the 65-byte field keeps its first 64 plus the NUL.
void copyCut(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

}  // namespace

/* Null until Setup binds them: a wrapper answers 104 for a null entry point.
 * (A single untyped "not loaded" function cannot sit in 45 differently typed
 * pointers without a call through the wrong type.) */
#define ZPM_API_FN(name, ret, params, args) name##_t DZpmApi::m_fn##name##P = nullptr;
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
// Defined by hand because it has no row in the function list. Code that expands the list over the
// entry points misses it, so ClearPointers has to name it too.
zpmLogMessage_t DZpmApi::m_fnzpmLogMessageP = nullptr;

int DZpmApi::m_bzpmSetUpDone = 0;
ZpmApiSetupInfo_t *DZpmApi::m_ZpmApiSetupInfoP = nullptr;
char DZpmApi::m_szOptionsOverride[DZPMAPI_OVERRIDE_SIZE] = "";

// The rows follow the order of the function list, and Setup relies on that order when it stores
// the addresses. A name may have at most 34 characters, as a longer one leaves no room for its NUL
// and does not compile.
const char zpmApiNameTable[DZPMAPI_NAME_ROWS][DZPMAPI_NAME_ROW_SIZE] = {
#define ZPM_API_FN(name, ret, params, args) #name,
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
};

int QarnFunctionNotLoaded() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "QarnFunctionNotLoaded()");
    ZPMAPI_TRACE(TR_API, "Qarn function not loaded\n");
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", "QarnFunctionNotLoaded()", ZPMAPI_RC_NOT_LOADED);
    return ZPMAPI_RC_NOT_LOADED;
}

DZpmApi::DZpmApi(const char *nodeName, const char *password, const char *optFile,
                 DZpmPwCallback_t pwCallbackP)
    : DBaseApi("RVK"), m_pwCallbackP(pwCallbackP) {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DZpmApi::DZpmApi()");
    copyCut(m_szOptFile, sizeof(m_szOptFile), optFile);
    copyCut(m_szNodeName, sizeof(m_szNodeName), nodeName);
    copyCut(m_szPassword.get(), sizeof(m_szPassword.get()), password);
    m_szApiLogDir[0] = '\0';
}

DZpmApi::DZpmApi(const char *apiLogDir, const char *nodeName, const char *password,
                 const char *optFile, DZpmPwCallback_t pwCallbackP)
    : DBaseApi("RVK"), m_pwCallbackP(pwCallbackP) {
    ZPMAPI_TRACE(TR_API, "Enter & Exit %s\n", "DZpmApi::DZpmApi()");
    copyCut(m_szOptFile, sizeof(m_szOptFile), optFile);
    copyCut(m_szNodeName, sizeof(m_szNodeName), nodeName);
    copyCut(m_szPassword.get(), sizeof(m_szPassword.get()), password);
    copyCut(m_szApiLogDir, sizeof(m_szApiLogDir), apiLogDir);
}

// Leaves the entry points bound, because they belong to the class and other objects may still call
// through them.
DZpmApi::~DZpmApi() {
    ZPMAPI_TRACE(TR_API, "Enter &  Exit %s\n", "DZpmApi::~DZpmApi()");
}

const char *DZpmApi::GetApiName() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DZpmApi::GetApiName()");
    ZPMAPI_TRACE(TR_API, "Exit %s, returning api name %s\n", "DZpmApi::GetApiName()", m_szApiName);
    return m_szApiName;
}

// The pointer leads into the object's own array, so it must not be used after the object is
// deleted.
const char *DZpmApi::getRvkNode() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DZpmApi::getRvkNode()");
    ZPMAPI_TRACE(TR_API, "Exit %s, returning node %s\n", "DZpmApi::getRvkNode()", m_szNodeName);
    return m_szNodeName;
}

const char *DZpmApi::getRvkOptFile() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DZpmApi::getRvkOptFile()");
    ZPMAPI_TRACE(TR_API, "Exit %s, returning opt file %s\n", "DZpmApi::getRvkOptFile()",
                 m_szOptFile);
    return m_szOptFile;
}

// Does not close the library. DZpmApiDL::Cleanup calls this together with dlclose, so that no
// pointer into the closed library remains.
void DZpmApi::ClearPointers() {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", "DZpmApi::ClearPointers()");
#define ZPM_API_FN(name, ret, params, args) m_fn##name##P = nullptr;
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    m_fnzpmLogMessageP = nullptr;
    ZPMAPI_TRACE(TR_API, "Exit %s\n", "DZpmApi::ClearPointers()");
}
