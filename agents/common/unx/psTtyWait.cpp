// The terminal waits of the console helpers: Enter, one of some keys, a
// line typed with echo off.
#include <ctype.h>
#include <signal.h>
#include <string.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"

namespace {

// Traces why the terminal could not be used, or was not set back.
void traceStatus(psTtyStatus status) {
    switch (status) {
        case PS_TTY_OK: break;
        case PS_TTY_NO_DEVICE:
            QEL_TRACE(TR_FILEOPS, "Unable to open the console for input.\n");
            break;
        case PS_TTY_NO_STATE:
            QEL_TRACE(TR_FILEOPS, "Unable to obtain the current state of the console.\n");
            break;
        case PS_TTY_NO_ECHO_OFF:
            QEL_TRACE(TR_FILEOPS, "Unable to disable console input echoing.\n");
            break;
        case PS_TTY_NOT_RESTORED:
            QEL_TRACE(TR_FILEOPS, "Unable to restore the original state of the console.\n");
            break;
    }
}

// The signal that ended a read, delivered again now that the terminal is
// set back.
void raiseAgain(int interrupted) {
    if (!interrupted) return;
    if (interrupted == SIGINT)
        QEL_TRACE(TR_FILEOPS, "'BREAK' interrupt intercepted, re-raising 'BREAK' interrupt.\n");
    raise(interrupted);
}

int untilNewline(int byte, void *) {
    return byte == '\n';
}

struct KeyWait {
    const char *keys;
    int found;
};

int untilKey(int byte, void *arg) {
    KeyWait *w = static_cast<KeyWait *>(arg);
    // strchr also finds the terminating null, so without the zero test a null byte from the
    // terminal would count as a listed key.
    if (byte == 0 || strchr(w->keys, byte) == nullptr) return 0;
    w->found = byte;
    return 1;
}

}  // namespace

int psWaitForEnterKey(void) {
    int interrupted = 0;
    psTtyStatus status = psTtyReadEchoOff(untilNewline, nullptr, &interrupted);
    traceStatus(status);
    raiseAgain(interrupted);
    // Not setting the state back is only traced: the wait itself happened.
    return status == PS_TTY_OK || status == PS_TTY_NOT_RESTORED ? 0 : PS_RC_NO_CONSOLE;
}

// Bytes not in keys are swallowed and the wait goes on: with keys "YN", typing x and then N gives
// 78. An empty list returns at once because no byte could end the read. 0 also stands for end of
// input, an unusable terminal or an interrupt.
int psWaitForSpecifedKeys(const char *keys) {
    if (keys == nullptr || keys[0] == '\0') return 0;
    KeyWait w = {keys, 0};
    int interrupted = 0;
    psTtyStatus status = psTtyReadEchoOff(untilKey, &w, &interrupted);
    traceStatus(status);
    raiseAgain(interrupted);
    return interrupted ? 0 : w.found;
}

// Input beyond size - 1 bytes is dropped without notice. A terminal that could not be set back
// also gives -1, although buffer then holds the typed text.
int readPassword(char *buffer, unsigned size, int upperCase) {
    if (buffer == nullptr || size == 0) return -1;
    unsigned len = 0;
    int interrupted = 0;
    psTtyStatus status = psTtyReadLineEchoOff(buffer, size, &len, &interrupted);
    traceStatus(status);
    if (upperCase == 1)
        for (unsigned i = 0; i < len; ++i)
            buffer[i] = static_cast<char>(toupper(static_cast<unsigned char>(buffer[i])));
    raiseAgain(interrupted);
    return status == PS_TTY_OK ? static_cast<int>(len) : -1;
}
