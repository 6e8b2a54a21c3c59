// CallJournal.cpp - journal rows in the store.
#include "standin/api/CallJournal.h"

#include <ctime>

namespace vrx {

// Tells whether calls are to be journaled and appends a timestamped row for one call; journalWrite
// does not test the switch itself, and a store that is not open counts as switched off.
bool journalEnabled(StoreDb &db) {
    return db.isOpen() && db.setting("journal") == "1";
}

void journalWrite(StoreDb &db, int64_t pid, uint32_t handle, const char *func,
                  const std::string &args, int rc) {
    Stmt s(db,
           "INSERT INTO journal (ts, pid, handle, func, args, rc) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, static_cast<int64_t>(::time(nullptr)))
        .bind(2, pid)
        .bind(3, static_cast<int64_t>(handle))
        .bindText(4, func)
        .bind(5, args)
        .bind(6, rc);
    s.run();
}

}  // namespace vrx
