// FaultRules.h - scripted failures of the stand-in library.
//
// A rule makes one API function answer a chosen return code: on its nth
// eligible call and the count-1 calls after it. For zpmSendData and
// zpmGetData a rule may wait until the current object has passed
// afterBytes bytes; the end-of-transaction calls hand out the rule's
// reason code. Rules live in the store, so they reach whichever process
// loads the library, and each firing is taken inside a write transaction,
// so two processes never consume the same firing.
#ifndef STANDIN_API_FAULTRULES_H
#define STANDIN_API_FAULTRULES_H

#include "standin/api/StoreDb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vrx {

struct FaultRule {
    int64_t id = 0;
    std::string func;         // one of the 44 API function names
    int rc = 0;               // the return code to answer
    int64_t nth = 1;          // first eligible call that fails (1 = the next one)
    int64_t count = 1;        // how many calls fail from there on
    int reason = 0;           // reason code of zpmEndTxn(Ex), and of the doom after 157
    int64_t afterBytes = -1;  // data calls: eligible once the object passed this many bytes
    int64_t seen = 0;
    int64_t fired = 0;
};

bool isApiFunctionName(const std::string &name);

// Parses "CALL --rc RC [--nth N] [--count N] [--reason R] [--after-bytes N]".
bool parseFaultRule(const std::vector<std::string> &args, FaultRule &out, std::string &err);

bool addFaultRule(StoreDb &db, const FaultRule &rule, std::string &err);
bool clearFaultRules(StoreDb &db);
bool listFaultRules(StoreDb &db, std::vector<FaultRule> &out);

// Counts this call against the rules of func and reports the rule that
// fires: yes (in hit), no, or error when the rules could not be read or
// counted. bytesSoFar: the current object's bytes (data calls), else 0.
Found consumeFault(StoreDb &db, const char *func, int64_t bytesSoFar, FaultRule &hit);

}  // namespace vrx

#endif
