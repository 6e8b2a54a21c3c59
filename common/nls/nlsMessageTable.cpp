// The product's message table, compiled from the rows the build generates
// from messages/EN_US/qelo.msgs.
#include "common/nls/nlsMessageTable.h"

#include <string.h>

#include <algorithm>

namespace {

// nlsFindMessage searches this array by halving, so a row out of ascending number order could make
// it miss messages that are present.
const nlsMessageDef_t kProductRows[] = {
#include "nlsProductMessages.inc"
};

}  // namespace

const nlsMessageTable_t nlsProductMessages = {"qelo.cat", kProductRows,
                                              sizeof kProductRows / sizeof kProductRows[0]};

// The match is exact and case-sensitive on the last path part: "/opt/EN_US/qelo.cat" yields the
// table, "test.cat" or a path ending in a slash yields null.
const nlsMessageTable_t *nlsMessageTableFor(const char *catalogueName) {
    if (catalogueName == nullptr) return nullptr;
    const char *slash = strrchr(catalogueName, '/');
    const char *file = slash ? slash + 1 : catalogueName;
    return strcmp(file, nlsProductMessages.catalogue) == 0 ? &nlsProductMessages : nullptr;
}

const nlsMessageDef_t *nlsFindMessage(const nlsMessageTable_t *table, uint32_t number) {
    if (table == nullptr) return nullptr;
    const nlsMessageDef_t *end = table->rows + table->count;
    const nlsMessageDef_t *row =
        std::lower_bound(table->rows, end, number,
                         [](const nlsMessageDef_t &r, uint32_t n) { return r.number < n; });
    // The search stops at the first row not below number: with rows 10 and 20, 15 lands on 20 and
    // gives null, and 25 lands on end, which must not be dereferenced.
    return row != end && row->number == number ? row : nullptr;
}
