// A catalogue message by number as an owned text.
#include "agents/oracle/common/qeloMessageText.h"

#include <stdarg.h>

#include <utility>

nlsText qeloFormatMsg(int msgNum, ...) {
    va_list ap;
    va_start(ap, msgNum);
    nlsText text = nlvText(msgNum, ap);
    va_end(ap);
    return text.length() > 0 ? std::move(text) : nlsText();
}
