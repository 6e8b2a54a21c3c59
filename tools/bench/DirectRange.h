// DirectRange.h - what qelosync asks of the server, asked straight: the
// node's active objects in libvel's filespace (high-level and low-level
// patterns "/*", the owner, stored up to the end of today), and their
// deletion by object id in transactions of the server's size. The
// benchmark times these beside qelosync Query and SYNCdb.
#ifndef TOOLS_BENCH_DIRECTRANGE_H
#define TOOLS_BENCH_DIRECTRANGE_H

#include <functional>
#include <string>
#include <vector>

#include "tools/bench/DirectApi.h"

// Each answer of the query, in the server's order. False after printing
// the failing call.
bool directRangeQuery(const DirectApi &api, dsUint32_t handle, const std::string &fs,
                      const std::string &owner,
                      const std::function<void(const S_qryRespBackupData &)> &each);

// Deletes the objects by id, at most maxPerTxn a transaction (0: no
// limit), each transaction committed. False after printing the failing
// call; the open transaction is then aborted.
bool directDeleteIds(const DirectApi &api, dsUint32_t handle, const std::vector<dsStruct64_t> &ids,
                     int maxPerTxn);

#endif
