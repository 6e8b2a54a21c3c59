// Channel end: what sbtend does. The exported function (sbtclose.cpp) only
// calls qeloSbtEnd.
#ifndef AGENTS_ORACLE_COMMON_QELOCHANNELEND_H
#define AGENTS_ORACLE_COMMON_QELOCHANNELEND_H

struct orcObj_t;

// Ends a session still open, frees the query answer list and the test
// buffer, closes the test data file and runs the channel clean-up, which
// also releases the process-wide state. 0; -1 for a null context, after
// which the process-wide state is released all the same.
int qeloSbtEnd(orcObj_t *ctx);

#endif
