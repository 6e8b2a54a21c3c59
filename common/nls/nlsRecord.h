// Catalogue record decoding (for the message system only).
//
// A catalogue text (set 1, id = message number) is:
//
//   OFFSET  SIZE  CONTENT
//   0       3     prefix letters ("KWS" base library, "KWU" product)
//   3       4+    decimal digits; a fifth leading digit is dropped
//   7       1     severity letter Z T R K I W E S L (M: never shown)
//   8       1     blank
//   9       ...   body: 0x01 + printf format, or an ordered-insert body
//   end     ...   optional answer trailer: 0x12 + answer letters
//
// The byte 0x10 stands for NUL. An ordered-insert body, after pseudo-NULs
// are replaced:
//
//   0       1     0 (kind)
//   1       1     flags: 8, 4, 2 = bytes 2, 3, 4 are stored NULs
//   2       3     header bytes, unused by the formatting
//   5       1     N inserts (signed, at most 15; 0 or less: none)
//   6       N     order[k] = slot that the caller's k-th argument fills
//   6+N     ...   N descriptors: stars (0-2), type (0 text, 1 int32,
//                 2 int64, 3 double, others: empty insert), conversion\0
//   then    ...   N+1 literal segments, each NUL-terminated
//
// A record is outside input: one whose ordered-insert layout does not hold
// (counts, order, descriptors, conversions, room for every piece) counts
// as corrupted and is never used to pick arguments.
#ifndef COMMON_NLS_NLSRECORD_H
#define COMMON_NLS_NLSRECORD_H

#include <iconv.h>
#include <stddef.h>
#include <stdint.h>

#include "common/nls/nlsTypes.h"

#define NLS_MAX_INSERTS 15
#define NLS_ID_LEN      9 /* prefix, four digits, letter, blank */
/* Widest field (width or precision) a conversion may name: the longest text
 * of a message area. */
#define NLS_MAX_FIELD_WIDTH (NLS_MSG_AREA_SIZE - 1)

enum nlsDecodeRc_t {
    nlsDecodeOk = 0,
    nlsDecodeHidden,    /* letter M */
    nlsDecodeCorrupted, /* unknown letter, too short, broken layout */
    nlsDecodeNoMemory
};

/* Severity code of a record letter; -1 for M, -2 for anything else. */
int nlsSeverityOfLetter(char letter);
/* True for severities whose text keeps the identifier (K I W E S). */
bool nlsKeepsIdentifier(int severity);

/* Decodes one raw catalogue text into a new heap record (free()).
 * conv: the UTF-8-to-local converter; (iconv_t)-1 or null copies unchanged. */
nlsDecodeRc_t nlsDecodeRecord(const char *raw, uint32_t msgNum, iconv_t conv, nlsMsg **out);

/* One parsed insert descriptor of an ordered-insert body. */
struct nlsInsertDesc_t {
    int stars;
    int type;
    const char *conv;
};

/* Parsed view of an ordered-insert body that lies in len bytes at body. */
struct nlsOrderedBody_t {
    int count; /* 0 when N <= 0 */
    int order[NLS_MAX_INSERTS];
    nlsInsertDesc_t desc[NLS_MAX_INSERTS];
    const char *segment[NLS_MAX_INSERTS + 1];
};

/* Parses and checks an ordered-insert body; false when it breaks the layout. */
bool nlsParseOrderedBody(const char *body, size_t len, nlsOrderedBody_t *out);
/* Checks one insert conversion against its type and star count; widths and
 * precisions above NLS_MAX_FIELD_WIDTH are refused. */
bool nlsCheckConversion(const char *conv, int type, int stars);
/* Checks every conversion of a printf body: only the C library's own forms
 * for the inserts' kinds (no %n, nothing unknown, no "n$" fields, no lone
 * '%' at the end), widths and precisions within NLS_MAX_FIELD_WIDTH. */
bool nlsCheckPrintfBody(const char *body, size_t len);

/* Body of a record: after the identifier for K I W E S, else the text. */
const char *nlsRecordBody(const nlsMsg *msg, size_t *len);

/* Longest insert list nlsRecordInserts writes: 15 of "**lld", separated. */
#define NLS_INSERTS_TEXT_SIZE (NLS_MAX_INSERTS * 6)

/* The arguments a decoded record's formatting takes, in the caller's order,
 * in the notation of the message source ("s,d", "*s", "-" for none) into
 * out (NLS_INSERTS_TEXT_SIZE bytes). False when the formatting would take
 * an argument no caller passes (a pointer, a wide character, an insert of no
 * type), more than 15 inserts, or the body is of no kind the formatting
 * knows. */
bool nlsRecordInserts(const nlsMsg *msg, char *out);

#endif
