// A catalogue message by number as a heap text.
#include "agents/oracle/common/qeloMessageText.h"

#include <stdarg.h>
#include <stdlib.h>

#include "common/nls/nlsMessage.h"

char *qeloFormatMsg(int msgNum, ...) {
    char *out = nullptr;
    va_list ap;
    va_start(ap, msgNum);
    int len = nlvsprintf(out, msgNum, ap);
    va_end(ap);
    if (len <= 0 && out != nullptr) {
        free(out);
        out = nullptr;
    }
    return out;
}
