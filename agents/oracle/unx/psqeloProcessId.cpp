// The process id that names this process in the block table and the logs.
#include "agents/oracle/unx/psqeloProcessId.h"

#include <unistd.h>

uint32_t psqeloGetID(void) {
    return static_cast<uint32_t>(getpid());
}
