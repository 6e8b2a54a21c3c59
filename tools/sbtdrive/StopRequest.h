// StopRequest.h - when a channel must give its piece up: a signal to the
// driver (SIGINT, SIGTERM, SIGHUP), or the loss of the driver process that
// started the channel.
//
// The driver watches the signals before it starts any channel; with channel
// processes it hands every signal it receives on to each of them, and each
// channel process checks between blocks whether a signal came or its driver
// has gone, and then aborts its piece as RMAN does when it is cancelled.
#ifndef TOOLS_SBTDRIVE_STOPREQUEST_H
#define TOOLS_SBTDRIVE_STOPREQUEST_H

#include <sys/types.h>

#include <string>

// Installs the handlers (restarting interrupted calls) and ignores SIGPIPE,
// so that a channel whose reader has gone still ends its piece.
void watchStopSignals();

// Starts a channel process with fork: the signals are held back meanwhile,
// so that none falls between the fork and the driver noting the child.
// Returns what fork returns; in the child, the driver is noted.
pid_t forkChannel();

// Why the current piece must stop; empty while it need not.
std::string stopReason();

// The signal that stopped the driver, 0 when none came.
int stopSignal();

// Ends the process by the signal that stopped it, if one did.
void endByStopSignal();

#endif
