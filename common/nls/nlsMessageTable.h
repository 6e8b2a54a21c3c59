// The messages this program issues, as its one catalogue source
// (messages/EN_US/qelo.msgs) describes them: for each number the inserts
// the code passes and the American English record. The build turns the
// source into the rows (tools/msgcat/qelomsgcat.py --table).
//
// A catalogue is outside input: its directory comes from the options file,
// which need not be the super-user's. While a catalogue built from that
// source is open (file name "qelo.cat"), the message system takes a number
// only when the table has it, and formats a catalogue text only when its
// conversions take exactly the inserts of its row; otherwise the row's
// record, the built-in text, is used. The built-in text also serves a
// number whose text neither catalogue gives (missing, hidden, corrupted).
// A catalogue of another name (a test catalogue) is not held against the
// table.
#ifndef COMMON_NLS_NLSMESSAGETABLE_H
#define COMMON_NLS_NLSMESSAGETABLE_H

#include <stddef.h>
#include <stdint.h>

/* One message. The generated rows initialise the fields in this order;
 * a new field goes at the end, with the builder's table_row(). */
struct nlsMessageDef_t {
    uint32_t number;
    const char *inserts; /* the caller's arguments in order: "s,d", "*s", "-" for none */
    const char *record;  /* the catalogue text: identifier, blank, body, answer trailer */
};

struct nlsMessageTable_t {
    const char *catalogue;       /* file name of the catalogues built from the source */
    const nlsMessageDef_t *rows; /* in number order */
    size_t count;
};

/* The product's messages. */
extern const nlsMessageTable_t nlsProductMessages;

/* The table that describes the catalogue of this file name (a path's last
 * part counts), or null. */
const nlsMessageTable_t *nlsMessageTableFor(const char *catalogueName);

/* The row of a number, or null when the table has none. */
const nlsMessageDef_t *nlsFindMessage(const nlsMessageTable_t *table, uint32_t number);

#endif
