// proxycopy_standin.c - stand-in of the proxy-copy library.
//
// libvel only looks its functions up, puts their addresses into the function
// table and calls the description function once; none of them is called
// otherwise, so each one only answers "not supported".
#include <string.h>

#define PC_NOT_SUPPORTED (-1)

/* The exports that libvel looks up. */
int sbtpcbackup(void);
int sbtpccancel(void);
int sbtpccommit(void);
int sbtpcend(void);
int sbtpcquerybackup(void);
int sbtpcqueryrestore(void);
int sbtpcrestore(void);
int sbtpcstart(void);
int sbtpcstatus(void);
int sbtpcvalidate(void);
int sbtpcGetDescription(char *desc);

int sbtpcbackup(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpccancel(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpccommit(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpcend(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpcquerybackup(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpcqueryrestore(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpcrestore(void) {
    return PC_NOT_SUPPORTED;
}
int sbtpcstart(void) {
    return PC_NOT_SUPPORTED;
}
#ifndef QELOPC_WITHOUT_STATUS
int sbtpcstatus(void) {
    return PC_NOT_SUPPORTED;
}
#endif
int sbtpcvalidate(void) {
    return PC_NOT_SUPPORTED;
}

/* Fills the caller's 513-byte text. */
int sbtpcGetDescription(char *desc) {
    if (desc != 0) strncpy(desc, "Proxy Copy stand-in 1.0", 512);
    return 0;
}
