// System error numbers to the system's return codes.
#ifndef COMMON_UNX_PSERRNO_H
#define COMMON_UNX_PSERRNO_H

enum { PS_RC_UNKNOWN_ERROR = 131 };

/* The code for errno err raised by the named operation ("read", "write",
 * "unlink", ...): the table of psErrnoTable.def, with read/write specials. */
int psTransErrno(int err, const char *operation);
/* psTransErrno, then unknown codes remapped (TEST_CONTINUEWITHUNKNOWNRC
 * gives 106; EOVERFLOW gives 434). */
int TransErrno(int err, const char *operation);

#endif
