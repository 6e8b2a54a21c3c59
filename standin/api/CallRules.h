// CallRules.h - what every API call asks the store: whether fault rules
// are left for its function, and whether the journal is on.
//
// Both change only when vaultrix-admin (another connection) writes them or
// when this connection consumes a rule, so they are read again only then:
// PRAGMA data_version answers, without reading any table, whether another
// connection committed since the last look. A rule found here is still
// consumed by consumeFault inside a write transaction, so a rule that ran
// out meanwhile never fires.
#ifndef STANDIN_API_CALLRULES_H
#define STANDIN_API_CALLRULES_H

#include "standin/api/StoreDb.h"

#include <cstdint>
#include <set>
#include <string>

namespace vrx {

class CallRules {
public:
    // Brings the answers up to date with the store; once per call. False
    // when the store could not be read (nothing is known then).
    bool look(StoreDb &db);
    // Looks only when nothing is known of this connection yet (the call
    // opened the store, or consumed a rule).
    void lookIfUnknown(StoreDb &db) {
        if (!known_ || connection_ != db.connection()) look(db);
    }
    // After this connection changed the rules: read them at the next look.
    void forget() { known_ = false; }

    bool faultsFor(const char *func) const { return known_ && funcs_.count(func) != 0; }
    bool journal() const { return known_ && journal_; }

private:
    bool known_ = false;
    uint64_t connection_ = 0;
    int64_t version_ = 0;
    bool journal_ = false;
    std::set<std::string, std::less<>> funcs_;  // functions with rules left to fire
};

}  // namespace vrx

#endif
