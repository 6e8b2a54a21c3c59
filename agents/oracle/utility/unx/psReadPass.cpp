// The password prompt of both utilities: one line from the terminal with
// echo off.
#include <signal.h>
#include <unistd.h>

#include "agents/common/QELCTrace.h"
#include "agents/common/unx/psConsole.h"
#include "agents/oracle/utility/qeloPassWord.h"

int readPass(char *buffer, int size) {
    static const char fn[] = "readPass()";
    if (buffer == nullptr || size < 1) return -1;
    unsigned len = 0;
    int interrupted = 0;
    psTtyStatus status =
        psTtyReadLineEchoOff(buffer, static_cast<unsigned>(size), &len, &interrupted);
    switch (status) {
        case PS_TTY_OK: break;
        case PS_TTY_NO_DEVICE:
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - open console input device failed\n\n", fn);
            break;
        case PS_TTY_NO_STATE:
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - invalid console state\n\n", fn);
            break;
        case PS_TTY_NO_ECHO_OFF:
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - error setting console state\n\n", fn);
            break;
        case PS_TTY_NOT_RESTORED:
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - error restoring console settings\n\n", fn);
            break;
    }
    // Echo is on again and the old action back: now the signal may end us.
    if (interrupted) kill(getpid(), interrupted);
    return status == PS_TTY_OK ? static_cast<int>(len) : -1;
}
