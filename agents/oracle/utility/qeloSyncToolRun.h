// The run of the SQL tool for one catalogue query, and the signals that
// must not end qelosync while the tool's script (which holds a catalogue
// login in clear) exists.
//
// While a qeloSyncSignalHold lives, SIGHUP, SIGINT, SIGQUIT and SIGTERM do
// not end the process: the first one that arrives is kept, and SIGHUP and
// SIGTERM are passed on to a tool that qeloSyncRunTool is running, so that
// it ends too. A signal the process ignored when the hold began stays
// ignored. Once the caller has removed the script and ended the run
// (session, work directory), qeloSyncEndByHeldSignal ends the process with
// the kept signal, as the sender asked.
#ifndef AGENTS_ORACLE_UTILITY_QELOSYNCTOOLRUN_H
#define AGENTS_ORACLE_UTILITY_QELOSYNCTOOLRUN_H

#include <signal.h>

#include <string>

class qeloSyncSignalHold {
public:
    qeloSyncSignalHold();
    ~qeloSyncSignalHold();
    qeloSyncSignalHold(const qeloSyncSignalHold &) = delete;
    qeloSyncSignalHold &operator=(const qeloSyncSignalHold &) = delete;

private:
    struct sigaction m_old[4];
    bool m_caught[4];
};

// The signal kept by a hold so far in this process, 0 when none.
int qeloSyncHeldSignal(void);

// Ends the process with the kept signal (its default action), when there
// is one; else returns.
void qeloSyncEndByHeldSignal(void);

// Runs the tool at path with argv on the caller's terminal and waits for
// its end, as system() does: SIGINT and SIGQUIT are ignored by the caller
// meanwhile, so that an interrupt ends the tool and the caller goes on to
// clean up. 0 and the wait status in *status, or the errno of a start that
// failed.
int qeloSyncRunTool(const std::string &path, char *const argv[], int *status);

#endif
