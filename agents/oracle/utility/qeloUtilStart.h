// Start-up and end of a run of either utility, and their exit status.
//
// Both programs start in one order: locks, message system (standard
// output), command line, screen clearing, banner, QELO_OPTFILE from
// -QELO_OPTfile, trace object, options file, catalogue restart (when the
// catalogue of ZPMI_ORC_DIR does not open, KWU2662E says that the run
// stops and why), trace options; only then is a command-line error reported; then the API
// library and environment and the trace banner. A run ends with closeSess
// and the trace object's deletion; the API library stays loaded until the
// process ends.
#ifndef AGENTS_ORACLE_UTILITY_QELOUTILSTART_H
#define AGENTS_ORACLE_UTILITY_QELOUTILSTART_H

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/utility/qeloCmdLine.h"

// The exit status of a failure code whose low eight bits are 0 (256,
// -256, an API code such as 2048): such a code would otherwise exit 0.
enum { QELO_EXIT_OTHER_FAILURE = 255 };

// The program's exit status for a result code: 0 for 0, the code itself
// when its low eight bits are not 0 (the system keeps only those),
// QELO_EXIT_OTHER_FAILURE otherwise.
int qeloExitStatus(int code);

// The utilities' banner (message 475), also the head of their help texts.
void qeloPrintBanner(void);

// The records of one run, zeroed; they live for the whole run (the
// process environment may point into the options).
struct qeloUtilityRun {
    qeloUtilityRun();
    orcObj_t ctx;
    qeloCommandsInfo_t commands;
    qeloOptionsInfo_t options;
};

// Runs the start-up for argv into the run's records. help prints the
// program's help text. 0 when the command may run; otherwise the run has
// ended (closeSess, trace object deleted) and the result is the program's
// result code.
int qeloStartUtility(int argc, char **argv, qeloUtilityRun *run, void (*help)(void));

// Ends the run's message system and, when the API environment was set up
// (ctx->state 1), the API's process state. Nothing may print through the
// catalogue afterwards.
void closeSess(orcObj_t *ctx);

// Deletes the trace object (after the run's last trace line).
void qeloEndTrace(void);

// Ends a run that started: closeSess, the exit trace line of a success,
// the trace object deleted; the program's exit status for rc.
int qeloEndUtility(orcObj_t *ctx, int rc);

#endif
