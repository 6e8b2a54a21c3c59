// agentRcMessage (agentRcMessage.h).
#include "agents/common/agentRcMessage.h"

#include "agents/common/QELCTrace.h"

// Writes the given code to the trace under TR_GENERAL and returns a constant without branching on
// it, so with that class off the code leaves no record here.
int agentRcMessage(int agentRc) {
    QEL_TRACE(TR_GENERAL, "Enter %s,\n  agentRc : %d\n", "agentRcMessage()", agentRc);
    QEL_TRACE(TR_GENERAL,
              "An internal processing error has been detected.\nAn unknown agent return code "
              "(%d) has been detected.\n",
              agentRc);
    QEL_TRACE(TR_GENERAL, "Exit %s, msgNum = %d\n", "agentRcMessage()", 4);
    return 4;
}
