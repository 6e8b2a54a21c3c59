// CallJournal.cpp - journal rows in the store.
#include "standin/api/CallJournal.h"

#include <ctime>

namespace vrx {

Found journalEnabled(StoreDb &db) {
    if (!db.isOpen()) return Found::no;
    std::string v;
    Found f = db.setting("journal", v);
    if (f != Found::yes) return f;
    return v == "1" ? Found::yes : Found::no;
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
