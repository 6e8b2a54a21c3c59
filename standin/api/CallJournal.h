// CallJournal.h - optional journal of API calls, switched on in the store
// (setting "journal" = "1"): one row per call with the process id, the
// session handle, the function, its key arguments and the result.
// Passwords are never written; the argument text says only "set" or "unset".
#ifndef STANDIN_API_CALLJOURNAL_H
#define STANDIN_API_CALLJOURNAL_H

#include "standin/api/StoreDb.h"

#include <cstdint>
#include <string>

namespace vrx {

// yes when the store has the journal on; error when it could not be read.
Found journalEnabled(StoreDb &db);
// pid: the calling process.
void journalWrite(StoreDb &db, int64_t pid, uint32_t handle, const char *func,
                  const std::string &args, int rc);
inline const char *setOrUnset(const char *secret) {
    return (secret != nullptr && secret[0] != '\0') ? "set" : "unset";
}

}  // namespace vrx

#endif
