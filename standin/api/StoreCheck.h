// StoreCheck.h - proof that a server store keeps every piece it answers for.
//
// The store is consistent when every object row's data file is in objects/
// with the row's size, no data file is named by two rows, and no file of
// objects/ is without a row. A data file beside its temporary name (a
// commit whose outcome the sweep has yet to settle) and a noted data file of
// a committed deletion (yet to be removed) have no row and are no fault.
// Reads the store and the directory only; changes nothing.
#ifndef STANDIN_API_STORECHECK_H
#define STANDIN_API_STORECHECK_H

#include "standin/api/StoreDb.h"

#include <ostream>

namespace vrx {

// One line per fault on out, then a summary line. The exit status of
// vaultrix-admin check: 0 consistent, 1 not (or the store unreadable, on err).
int checkStore(StoreDb &db, std::ostream &out, std::ostream &err);

}  // namespace vrx

#endif
