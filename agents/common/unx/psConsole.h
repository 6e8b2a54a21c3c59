// The utilities' terminal: screen clearing and size, the redirection test,
// and reads from the controlling terminal with echo switched off (the wait
// for Enter, single keys, passwords).
//
// Every terminal read goes through psTtyReadEchoOff: it opens the terminal
// of the build setting QELO_TTY_DEVICE, catches SIGINT, and SIGTERM, SIGHUP
// and SIGQUIT unless they are ignored, for the time of the read only and,
// on every way out, sets back the attributes it saved and the actions it
// replaced. The signal that ended the read is reported to the caller,
// which delivers it again once its own clean-up is done, so that the
// previous action (by default: end the process) takes effect then, with
// the terminal as it was.
//
// Single-threaded use by the utilities.
#ifndef AGENTS_COMMON_UNX_PSCONSOLE_H
#define AGENTS_COMMON_UNX_PSCONSOLE_H

#include <signal.h>

// Result of psWaitForEnterKey when the terminal cannot be used.
enum { PS_RC_NO_CONSOLE = 419 };

// Clears the screen with the terminal's own clear sequence (terminfo for
// TERM); does nothing when standard output is not a terminal or the
// terminal has no such sequence. Runs no other program.
void psClearScrn(void);

// Usable rows and columns: one less than the window each way; 23 by 79
// when the window size is unknown, 23 by 1024 when standard output is a
// file or a pipe. Nothing is done when either pointer is null.
void psGetScreenSize(unsigned *rows, unsigned *columns);

// 1 when standard output is a regular file or a pipe, else 0.
int psIsStdoutRedirected(void);

// Waits, echo off, until Enter (or end of file, or a caught signal, which
// is then raised again). 0, or PS_RC_NO_CONSOLE without waiting.
int psWaitForEnterKey(void);

// Reads, echo off, until one of keys is typed and returns it; 0 when the
// terminal cannot be used, at end of file or after a caught signal (raised
// again).
int psWaitForSpecifedKeys(const char *keys);

// Reads one line, echo off, keeping at most size - 1 bytes (the rest of the
// line is read and dropped); upper-cased when upperCase is 1. The length
// stored, or -1 when the terminal could not be used or its attributes not
// set back (a text read before that stays in buffer).
int readPassword(char *buffer, unsigned size, int upperCase);

// Installs handler for sig with an empty mask and without restarting
// interrupted calls; the result of sigaction.
int install_sig_handler(int sig, void (*handler)(int));

// ---- the echo-off read itself ----

enum psTtyStatus {
    PS_TTY_OK = 0,
    PS_TTY_NO_DEVICE,     // the terminal did not open: nothing read
    PS_TTY_NO_STATE,      // its attributes could not be read: nothing read
    PS_TTY_NO_ECHO_OFF,   // echo could not be switched off: nothing read
    PS_TTY_NOT_RESTORED,  // read done, the saved attributes not set back
};

// Called with every byte read; a non-zero answer ends the read.
typedef int (*psTtyByteFn)(int byte, void *arg);

// Flushes standard output, then reads bytes from the terminal with echo
// off and hands each to fn until fn ends the read, end of file, a read
// error or a caught signal. *interrupted (may be null) is set to the
// number of the signal that arrived, else 0; the signal is not delivered
// again here.
psTtyStatus psTtyReadEchoOff(psTtyByteFn fn, void *arg, int *interrupted);

// Tests only: reads another device than QELO_TTY_DEVICE (null: back to
// the build setting).
void psTtyUseDevice(const char *path);

// One line by psTtyReadEchoOff: at most size - 1 bytes kept in buffer and
// ended with a NUL (size at least 1), the rest of the line read and
// dropped, the newline not kept; *length gets the bytes kept.
psTtyStatus psTtyReadLineEchoOff(char *buffer, unsigned size, unsigned *length, int *interrupted);

#endif
