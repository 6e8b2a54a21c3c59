// Entry points whose work is not in this build yet.
//
// Each fails honestly: the version 1.1 calls fill the error record
// {7501, -1}, and the text also goes to the error log. Nothing here
// pretends to move data. Functions leave this file as they are implemented
// elsewhere.
#include <stdio.h>

#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/sbtExport.h"

namespace {

void notYet11(bserc *se, const char *fn) {
    char text[200];
    snprintf(text, sizeof text, "%s: not available in this build of the library", fn);
    qeloErrorMsg(text);
    if (se != nullptr) *se = {SBT_ERR_GENERAL, -1};
}

// The failing answer of a version 1.1 call not built yet.
template <class R>
R refuse11(bserc *se, const char *fn, R failure) {
    return sbtGuard(se, failure, [&] {
        notYet11(se, fn);
        return failure;
    });
}

}  // namespace

SBT_EXPORT int sbtopen(bserc *se, char *, uint64_t, uint64_t) {
    return refuse11(se, "sbtopen()", -1);
}
SBT_EXPORT int sbtwrite(bserc *se, uint32_t, char *) {
    return refuse11(se, "sbtwrite()", -1);
}
SBT_EXPORT int sbtread(bserc *se, uint32_t, char *) {
    return refuse11(se, "sbtread()", -1);
}
SBT_EXPORT int sbtclose(bserc *se, uint32_t, uint64_t) {
    return refuse11(se, "sbtclose()", -1);
}
SBT_EXPORT char **sbtinfo(bserc *se, char *) {
    return refuse11<char **>(se, "sbtinfo()", nullptr);
}
SBT_EXPORT int sbtremove(bserc *se, char *) {
    return refuse11(se, "sbtremove()", -1);
}
