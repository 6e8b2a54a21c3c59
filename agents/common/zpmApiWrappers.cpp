// The plain API wrappers, one per row of the function list that has no
// hand-written wrapper (zpmApiWrappersSpecial.cpp): trace, time, call with
// the arguments unchanged, return the API's code unchanged.
#include "agents/common/zpmApiWrappersFrame.h"

#define ZPM_API_FN(name, ret, params, args)                                           \
    ZPMW_IF_PLAIN_BODY(name)                                                          \
    (ret DZpmApi::d##name ZPMW_WITH_STATUS params {                                   \
        return zpmwFramedCall(*this, "DZpmApi::d" #name "()", statusP, m_fn##name##P, \
                              ZPMW_UNPAREN args);                                     \
    })
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
