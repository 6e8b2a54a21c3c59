// Answer list of a piece query: n*10+1 entries of {type, value}, owned by
// the library until the next query of the channel or the channel's end.
#ifndef AGENTS_ORACLE_COMMON_QELOINFOLIST_H
#define AGENTS_ORACLE_COMMON_QELOINFOLIST_H

#include <stdint.h>

struct orcObj_t;

struct qeloInfoEntry_t {
    uint64_t type;
    void *value;
};

// Frees every value of the context's answer list and the list itself, and
// clears the list pointer and its name count. Safe on a context without one.
void qeloFreeInfoList(orcObj_t *ctx);

#endif
