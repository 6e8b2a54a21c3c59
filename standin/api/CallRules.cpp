// CallRules.cpp - the store's fault rules and journal switch, read again
// only when the store changed.
#include "standin/api/CallRules.h"

#include "standin/api/CallJournal.h"

#include <string_view>

namespace vrx {

bool CallRules::look(StoreDb &db) {
    if (!db.isOpen()) {
        known_ = false;
        return true;
    }
    const bool wasKnown = known_;
    known_ = false;
    int64_t version = 0;
    {
        Stmt v(db, "PRAGMA data_version");
        if (v.step() != SQLITE_ROW) return false;
        version = v.i64(0);
    }
    if (wasKnown && connection_ == db.connection() && version_ == version) {
        known_ = true;
        return true;
    }
    funcs_.clear();
    Stmt s(db, "SELECT DISTINCT func FROM faults WHERE fired < count");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) funcs_.insert(s.text(0));
    Found journal = journalEnabled(db);
    if (rc != SQLITE_DONE || journal == Found::error) return false;
    journal_ = journal == Found::yes;
    connection_ = db.connection();
    version_ = version;
    known_ = true;
    return true;
}

}  // namespace vrx
