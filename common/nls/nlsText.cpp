// The formatting calls that return an owned text (nlsText.h): each hands its
// arguments to the caller-frees form and wraps what it gives.
#include "common/nls/nlsText.h"

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"

nlsText nlvText(int msgNum, va_list args, unsigned char *severity) {
    char *text = nullptr;
    nlsGlobalObject.nlVmessage(msgNum, text, args, severity);
    return nlsText(text);
}

nlsText nlText(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlvText(msgNum, args);
    va_end(args);
    return text;
}

nlsText nlEngvText(int msgNum, va_list args) {
    char *text = nullptr;
    nlEngvsprintf(text, msgNum, args);
    return nlsText(text);
}

nlsText nlEngText(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlEngvText(msgNum, args);
    va_end(args);
    return text;
}

nlsText nlLogvText(int msgNum, va_list args) {
    char *text = nullptr;
    nlLogvsprintf(text, msgNum, args);
    return nlsText(text);
}

nlsText nlLogText(int msgNum, ...) {
    va_list args;
    va_start(args, msgNum);
    nlsText text = nlLogvText(msgNum, args);
    va_end(args);
    return text;
}
