// A test-only API library: every function answers 0 without doing anything,
// except the few that let a test see which library answered. Built once per
// variant by the CMakeLists.txt beside it; a variant that lacks a function gets
// that function's name renamed away at compile time.
#include <stdio.h>
#include <string.h>

#include <type_traits>

#include "agents/common/zpmapi.h"

namespace {

// Every argument is taken and ignored.
template <class R, class... A>
R answer(A...) {
    if constexpr (!std::is_void_v<R>) return 0;
}

}  // namespace

extern "C" {

#define ZPM_API_FN(name, ret, params, args) \
    ZPM_API_EXPORT ret name params {        \
        return answer<ret> args;            \
    }
// The functions that identify this library are defined below; their
// generated answers are renamed out of the way.
#define zpmQueryApiVersionEx fake_identified_zpmQueryApiVersionEx
#define zpmRCMsg             fake_identified_zpmRCMsg
void zpmQueryApiVersionEx(zpmApiVersionEx *apiVersionP);
dsInt16_t zpmRCMsg(dsUint32_t, dsInt16_t zpmRC, char *msg);
#include "agents/common/zpmApiFunctions.def"
#undef zpmQueryApiVersionEx
#undef zpmRCMsg
#undef ZPM_API_FN

ZPM_API_EXPORT void zpmQueryApiVersionEx(zpmApiVersionEx *apiVersionP) {
    apiVersionP->version = 9;
    apiVersionP->release = 8;
    apiVersionP->level = 7;
    apiVersionP->subLevel = 6;
}

ZPM_API_EXPORT dsInt16_t zpmRCMsg(dsUint32_t, dsInt16_t zpmRC, char *msg) {
    snprintf(msg, ZPM_MAX_RC_MSG_LENGTH + 1, "fake library text %d", zpmRC);
    return 0;
}
}
