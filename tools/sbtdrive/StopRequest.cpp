// StopRequest.cpp - the signal handler, the channel processes it hands
// signals on to, and the check for a driver that has gone.
#include "tools/sbtdrive/StopRequest.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kMaxChannels = 256;

volatile sig_atomic_t gSignal = 0;
// Written by the driver with the signals held back, read by the handler.
pid_t gChannels[kMaxChannels];
volatile sig_atomic_t gChannelCount = 0;
// In a channel process: the driver that started it; 0 in the driver.
pid_t gDriver = 0;

void onStopSignal(int sig) {
    gSignal = sig;
    for (sig_atomic_t i = 0; i < gChannelCount; ++i) kill(gChannels[i], sig);
}

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

void watchStopSignals() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

pid_t forkChannel() {
    sigset_t set = stopSet(), old;
    sigprocmask(SIG_BLOCK, &set, &old);
    const pid_t driver = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        gChannelCount = 0;
        gDriver = driver;
    } else if (pid > 0 && gChannelCount < kMaxChannels) {
        gChannels[gChannelCount] = pid;
        gChannelCount = gChannelCount + 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return pid;
}

std::string stopReason() {
    if (gSignal != 0)
        return "stopped by signal " + std::to_string(gSignal) + " (" + strsignal(gSignal) + ")";
    if (gDriver != 0 && getppid() != gDriver) return "the driver has gone";
    return "";
}

int stopSignal() {
    return gSignal;
}

void endByStopSignal() {
    if (gSignal == 0) return;
    signal(gSignal, SIG_DFL);
    raise(gSignal);
}
