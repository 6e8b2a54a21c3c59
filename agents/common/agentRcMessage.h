// The message that reports an agent return code; kept in the API access
// layer so that its administrative helpers and the agent share it.
#ifndef AGENTS_COMMON_AGENTRCMESSAGE_H
#define AGENTS_COMMON_AGENTRCMESSAGE_H

// The catalogue message number for an agent return code: 4 ("an internal
// processing error") for every code; the code goes to the trace.
int agentRcMessage(int agentRc);

#endif
