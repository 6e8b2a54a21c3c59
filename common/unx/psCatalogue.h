// Opening an XPG message catalogue that may be damaged or hostile.
//
// The C library maps a catalogue file and trusts its tables: a damaged
// table makes catopen or catgets read outside the mapping, a plane size of
// 0 divides by zero, and a file truncated or rewritten by its owner while
// it is mapped faults the reader. The catalogue directory comes from the
// options file, which need not be the caller's. So the file is read once
// into memory, its layout checked, and the C library is given that checked
// copy in an anonymous file of this process, which no one else can change.
//
// Layout of a catalogue file as gencat writes it:
//
//   OFFSET       SIZE      CONTENT
//   0            4         magic 0x960408de, in the writer's byte order
//   4            4         plane size P (at least 1), in the writer's order
//   8            4         plane depth D (at least 1), in the writer's order
//   12           12*P*D    P*D entries of set + 1, message number, text
//                          offset, little-endian
//   12+12*P*D    12*P*D    the same entries, big-endian
//   12+24*P*D    ...       the texts, NUL-terminated, at their offsets
//
// The reader takes the header in the magic's order and the table of its own
// byte order, read natively.
#ifndef COMMON_UNX_PSCATALOGUE_H
#define COMMON_UNX_PSCATALOGUE_H

#include <nl_types.h>
#include <stddef.h>

/* Largest catalogue file taken: far more than 65535 messages need. */
#define PS_CATALOGUE_MAX_SIZE (16u * 1024u * 1024u)

/* True when catopen and catgets read nothing outside these bytes: the
 * magic, nonzero plane dimensions, both tables inside the file, every text
 * offset inside the text area and the file's last byte a NUL. */
bool psCatalogueLayoutSound(const unsigned char *data, size_t size);

/* catopen of the file at path after the checks above. (nl_catd)-1 with
 * errno set when the file cannot be opened or read (the system's errno),
 * is no regular file, is larger than PS_CATALOGUE_MAX_SIZE or its layout
 * does not hold (EINVAL). The handle is the C library's: catgets and
 * catclose as usual. */
nl_catd psCatalogueOpen(const char *path);

#endif
