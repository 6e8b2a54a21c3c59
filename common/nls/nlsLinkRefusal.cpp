// Refusing a symbolic link with its messages (nlsLinkRefusal.h).
#include "common/nls/nlsLinkRefusal.h"

#include <stdlib.h>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsText.h"
#include "common/unx/psFile.h"

namespace {

/* Formats the message for its error-log copy; the text itself is not used. */
void logCopy(int msgNum, const char *a, const char *b) {
    if (b != nullptr)
        nlLogText(msgNum, a, b);
    else
        nlLogText(msgNum, a);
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
