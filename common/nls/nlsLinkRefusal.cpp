// Refusing a symbolic link with its messages (nlsLinkRefusal.h).
#include "common/nls/nlsLinkRefusal.h"

#include <stdlib.h>

#include "common/nls/nlsMessage.h"
#include "common/unx/psFile.h"

namespace {

// The heap text is a by-product, freed at once; the call is made for the copy in the error log. A
// null b selects the form with one insert.
void logCopy(int msgNum, const char *a, const char *b) {
    char *text = nullptr;
    if (b != nullptr)
        nlLogMessage(text, msgNum, a, b);
    else
        nlLogMessage(text, msgNum, a);
    free(text);
}

}  // namespace

nlLinkFinding nlRefuseSymLink(const char *name, int foundMsg, int removedMsg, int keptMsg,
                              char *target) {
    int rc = psIsFileSymLink(name, target);
    if (rc == PS_RC_NOT_FOUND) return NL_LINK_NONE;
    // The && keeps psDeleteSymLink from running unless the check confirmed a link, so a name that
    // could not be examined is left in place.
    bool removed = rc == 0 && psDeleteSymLink(name) == 0;
    nlprintf(foundMsg, name);
    if (!removed) {
        nlprintf(keptMsg, name);
        return NL_LINK_KEPT;
    }
    nlprintf(removedMsg, name, target);
    logCopy(foundMsg, name, nullptr);
    logCopy(removedMsg, name, target);
    return NL_LINK_REMOVED;
}
