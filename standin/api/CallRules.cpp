// CallRules.cpp - the store's fault rules and journal switch, read again
// only when the store changed.
#include "standin/api/CallRules.h"

#include "standin/api/CallJournal.h"

#include <string_view>

namespace vrx {

void CallRules::look(StoreDb &db) {
    if (!db.isOpen()) {
        known_ = false;
        return;
    }
    int64_t version = 0;
    {
        Stmt v(db, "PRAGMA data_version");
        if (v.step() != SQLITE_ROW) {
            known_ = false;
            return;
        }
        version = v.i64(0);
    }
    if (known_ && connection_ == db.connection() && version_ == version) return;
    funcs_.clear();
    Stmt s(db, "SELECT DISTINCT func FROM faults WHERE fired < count");
    while (s.step() == SQLITE_ROW) funcs_.insert(s.text(0));
    journal_ = journalEnabled(db);
    connection_ = db.connection();
    version_ = version;
    known_ = true;
}

}  // namespace vrx
