// The common frame of every API wrapper (internal to the wrapper files).
//
// zpmwTimedCall: StartApiCall, the call through the entry point (or, when
// it is not bound, the not-loaded answer 104 without any call), EndApiCall.
// zpmwFramedCall: the same between the "Enter" and "Exit" trace lines.
#ifndef AGENTS_COMMON_ZPMAPIWRAPPERSFRAME_H
#define AGENTS_COMMON_ZPMAPIWRAPPERSFRAME_H

#include <type_traits>

#include "agents/common/DZpmApi.h"
#include "agents/common/DZpmApiTrace.h"

template <class R, class... P, class... A>
R zpmwTimedCall(DBaseApi &api, DBaseApiStatus *statusP, R (*entryP)(P...), A... args) {
    DBaseApi::StartApiCall(statusP);
    if constexpr (std::is_void_v<R>) {
        if (entryP != nullptr)
            entryP(args...);
        else
            QarnFunctionNotLoaded();
        api.EndApiCall(statusP);
    } else {
        R rc = entryP != nullptr ? entryP(args...) : static_cast<R>(QarnFunctionNotLoaded());
        api.EndApiCall(statusP);
        return rc;
    }
}

template <class R, class... P, class... A>
R zpmwFramedCall(DBaseApi &api, const char *wrapperName, DBaseApiStatus *statusP, R (*entryP)(P...),
                 A... args) {
    ZPMAPI_TRACE(TR_API, "Enter %s\n", wrapperName);
    if constexpr (std::is_void_v<R>) {
        zpmwTimedCall(api, statusP, entryP, args...);
        ZPMAPI_TRACE(TR_API, "Exit %s\n", wrapperName);
    } else {
        R rc = zpmwTimedCall(api, statusP, entryP, args...);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", wrapperName, static_cast<int>(rc));
        return rc;
    }
}

#endif
