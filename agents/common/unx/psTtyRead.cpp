// The echo-off read from the controlling terminal that every prompt of the
// utilities uses, with the ending signals caught for the time of the read.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "agents/common/unx/psConsole.h"
#include "common/ut/utSecret.h"
#include "qelo_build_config.h"

namespace {

// The signals that end a read. SIGINT is always caught (Ctrl-C ends a
// prompt); the others only when they are not ignored, since then they
// would end the program with echo still off.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int kNumEndingSignals = sizeof kEndingSignals / sizeof kEndingSignals[0];

// Set by Catch to the first ending signal that arrives during a read.
volatile sig_atomic_t intrupt = 0;

const char *ttyDevice = QELO_TTY_DEVICE;

void Catch(int sig) {
    if (intrupt == 0) intrupt = sig;
}

// The actions that the read replaced, set back on every way out.
struct CaughtSignals {
    struct sigaction previous[kNumEndingSignals];
    bool replaced[kNumEndingSignals];

    void catchAll() {
        for (int i = 0; i < kNumEndingSignals; ++i) {
            const int sig = kEndingSignals[i];
            replaced[i] = sigaction(sig, nullptr, &previous[i]) == 0 &&
                          (sig == SIGINT || previous[i].sa_handler != SIG_IGN);
            if (replaced[i]) install_sig_handler(sig, Catch);
        }
    }
    void restoreAll() {
        for (int i = 0; i < kNumEndingSignals; ++i)
            if (replaced[i]) sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
};

struct LineRead {
    char *buf;
    unsigned size;
    unsigned len;
};

int storeLine(int byte, void *arg) {
    LineRead *r = static_cast<LineRead *>(arg);
    if (byte == '\n') return 1;
    if (r->len + 1 < r->size) r->buf[r->len++] = static_cast<char>(byte);
    return 0;
}

}  // namespace

void psTtyUseDevice(const char *path) {
    ttyDevice = path ? path : QELO_TTY_DEVICE;
}

int install_sig_handler(int sig, void (*handler)(int)) {
    struct sigaction sa;
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a read ends when the signal arrives
    return sigaction(sig, &sa, nullptr);
}

psTtyStatus psTtyReadEchoOff(psTtyByteFn fn, void *arg, int *interrupted) {
    if (interrupted) *interrupted = 0;
    fflush(stdout);
    int fd = open(ttyDevice, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return PS_TTY_NO_DEVICE;

    intrupt = 0;
    CaughtSignals caught;
    caught.catchAll();

    psTtyStatus status = PS_TTY_OK;
    struct termios saved;
    bool haveSaved = tcgetattr(fd, &saved) == 0;
    if (!haveSaved) status = PS_TTY_NO_STATE;
    if (haveSaved) {
        struct termios quiet = saved;
        quiet.c_lflag &= ~(tcflag_t)ECHO;
        if (tcsetattr(fd, TCSANOW, &quiet) != 0) status = PS_TTY_NO_ECHO_OFF;
    }
    if (status == PS_TTY_OK) {
        // A password passes through here byte by byte.
        utSecret<unsigned char> c;
        for (;;) {
            if (intrupt) break;
            ssize_t n = read(fd, &c.get(), 1);
            if (n < 0 && errno == EINTR && !intrupt) continue;
            if (n <= 0) break;
            if (fn(c.get(), arg) != 0) break;
        }
    }
    // Only what was read is set back; after a failed tcsetattr the saved
    // state is set again all the same, in case the call changed part of it.
    if (haveSaved && tcsetattr(fd, TCSANOW, &saved) != 0 && status == PS_TTY_OK)
        status = PS_TTY_NOT_RESTORED;
    caught.restoreAll();
    close(fd);
    if (interrupted) *interrupted = intrupt;
    return status;
}

psTtyStatus psTtyReadLineEchoOff(char *buffer, unsigned size, unsigned *length, int *interrupted) {
    LineRead r = {buffer, size, 0};
    psTtyStatus status = psTtyReadEchoOff(storeLine, &r, interrupted);
    buffer[r.len] = '\0';
    if (length) *length = r.len;
    return status;
}
