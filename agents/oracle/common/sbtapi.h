// sbtapi.h - the media-management interface between RMAN and libvel.
//
// Our own declaration of the records RMAN and the library exchange: the
// error record of sbtinit and the version 1.1 calls, the typed item lists
// (16 bytes each: a 64-bit type, then a pointer value), the function table
// handed out by sbtinit, and the prototypes of every exported entry point.
// Plain C so that a C host (and sbtdrive) can include it.
#ifndef AGENTS_ORACLE_COMMON_SBTAPI_H
#define AGENTS_ORACLE_COMMON_SBTAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error record of sbtinit and of the version 1.1 calls.
 *   OFFSET SIZE DESCRIPTION
 *   0      4    oer: SBT error number (7011 for a failed sbtinit, ...)
 *   4      4    rc:  the second number: API return code or agent code   */
typedef struct bserc {
    int32_t oer;
    int32_t rc;
} bserc;

/* One element of every typed list RMAN and the library exchange.
 *   OFFSET SIZE DESCRIPTION
 *   0      8    type (meaning depends on the list)
 *   8      8    value (pointer; what it points at depends on the type)   */
typedef struct sbtItem_t {
    uint64_t type;
    void *value;
} sbtItem_t;

/* sbtinit input list (RMAN -> library). */
enum {
    SBTINIT_IN_END = 1,      /* end of list */
    SBTINIT_IN_TRACEFILE = 2 /* char*: SBT trace file name */
};

/* sbtinit output list (library -> RMAN). */
enum {
    SBTINIT_OUT_END = 1,        /* end of list, value not set */
    SBTINIT_OUT_MAXSIZE = 3,    /* uint64_t*: maximum file size, 0 = none */
    SBTINIT_OUT_APIVSN = 4,     /* uint64_t*: 0x0200 or 0x0101 */
    SBTINIT_OUT_DESC = 5,       /* char*: library description */
    SBTINIT_OUT_FUNCTABLE = 6,  /* sbt_mms_fptr* */
    SBTINIT_OUT_CTXSIZE = 7,    /* uint64_t*: context area size */
    SBTINIT_OUT_LIBVSN = 8,     /* uint64_t*: library version 0x07010300 */
    SBTINIT_OUT_PROXY = 9,      /* no value: proxy copy available */
    SBTINIT_OUT_PROXYLIMIT = 10 /* uint64_t*: proxy-copy file limit */
};

/* sbtinit2 input list (RMAN -> library). */
enum {
    SBTINIT2_IN_TRACELEVEL = 1, /* uint64_t*: RMAN trace level */
    SBTINIT2_IN_CLIENTVSN = 2,  /* uint64_t*: client API version, high byte major */
    SBTINIT2_IN_OPNOTIFY = 3,   /* operation notification wanted */
    SBTINIT2_IN_END = 9999
};

/* sbtbackup object list (RMAN -> library). */
enum {
    SBTOBJ_DBNAME = 2,   /* char*: database name */
    SBTOBJ_DBID = 3,     /* uint64_t*: database id */
    SBTOBJ_FILETYPE = 5, /* uint64_t*: 1 datafile, 2 archived log, 3 other */
    SBTOBJ_END = 32
};

/* sbtinfo2 answer list (library -> RMAN). */
enum {
    SBTBFINFO_NAME = 1,      /* char*: piece name */
    SBTBFINFO_METHOD = 2,    /* uint64_t*: 1 stream, 2 other */
    SBTBFINFO_CRETIME = 3,   /* int64_t*: creation time, seconds */
    SBTBFINFO_EXPTIME = 4,   /* int64_t*: expiration time, seconds */
    SBTBFINFO_LABEL = 5,     /* char*: label */
    SBTBFINFO_SHARE = 6,     /* uint64_t* */
    SBTBFINFO_ORDER = 7,     /* uint64_t* */
    SBTBFINFO_NOTFOUND = 8,  /* no value: piece not found */
    SBTBFINFO_MGMTCLASS = 9, /* char*: management-class name */
    SBTBFINFO_END = 9999
};

/* sbtclose2 flags. */
#define SBTCLOSE2_ABORT 1

/* SBT error numbers (sbterror's code, first field of bserc). */
enum {
    SBT_ERR_GENERAL = 7501,  /* server, API, state or parameter failure */
    SBT_ERR_NOTFOUND = 7502, /* piece not found (restore) */
    SBT_ERR_EXISTS = 7503,   /* piece exists or its lookup failed (backup) */
    SBT_ERR_EOF = 7504,      /* end of data (restore) */
    SBT_ERR_INITFAIL = 7011  /* sbtinit failed (bserc only) */
};

/* Version 2.0 entry points. The context is RMAN's area of the size the
 * library announced; libvel treats it as its orcObj_t. */
typedef int (*sbtbackup_t)(void *ctx, uint64_t flags, char *name, sbtItem_t *objList,
                           size_t blockSize, size_t maxSize, uint32_t copyNumber,
                           uint32_t mediaPool);
typedef int (*sbtclose2_t)(void *ctx, uint64_t flags);
typedef int (*sbtcommand_t)(void *ctx, uint64_t flags, char *command);
typedef int (*sbtend_t)(void *ctx, uint64_t flags);
typedef int (*sbterror_t)(void *ctx, uint64_t flags, uint64_t *code, char **nativeText,
                          char **utf8Text);
typedef int (*sbtinfo2_t)(void *ctx, uint64_t flags, char **names, sbtItem_t **answer);
typedef int (*sbtinit2_t)(void *ctx, uint64_t flags, sbtItem_t *in, void *reserved);
typedef int (*sbtread2_t)(void *ctx, uint64_t flags, void *buf);
typedef int (*sbtremove2_t)(void *ctx, uint64_t flags, char **names);
typedef int (*sbtrestore_t)(void *ctx, uint64_t flags, char *name, size_t blockSize);
typedef int (*sbtwrite2_t)(void *ctx, uint64_t flags, void *buf);

/* Proxy-copy entry points live in the proxy-copy library; the library only
 * passes their addresses on, so their arguments are not ours to fix. */
typedef int (*sbtpc_t)(void);

/* Function table handed to RMAN by sbtinit: 21 entries in this order.
 * Slots 11 to 20 are null unless the proxy-copy library is loaded. */
typedef struct sbt_mms_fptr {
    sbtbackup_t sbtbackup;
    sbtclose2_t sbtclose2;
    sbtcommand_t sbtcommand;
    sbtend_t sbtend;
    sbterror_t sbterror;
    sbtinfo2_t sbtinfo2;
    sbtinit2_t sbtinit2;
    sbtread2_t sbtread2;
    sbtremove2_t sbtremove2;
    sbtrestore_t sbtrestore;
    sbtwrite2_t sbtwrite2;
    sbtpc_t sbtpcbackup;
    sbtpc_t sbtpccancel;
    sbtpc_t sbtpccommit;
    sbtpc_t sbtpcend;
    sbtpc_t sbtpcquerybackup;
    sbtpc_t sbtpcqueryrestore;
    sbtpc_t sbtpcrestore;
    sbtpc_t sbtpcstart;
    sbtpc_t sbtpcstatus;
    sbtpc_t sbtpcvalidate;
} sbt_mms_fptr;

#define SBT_FPTR_SLOTS       21
#define SBT_FPTR_FIRST_PROXY 11

/* Description function of the proxy-copy library: fills a 513-byte text. */
typedef int (*sbtpcGetDescription_t)(char *desc);

/* Version record of qeloQueryVersion.
 *   OFFSET SIZE DESCRIPTION
 *   0      2    version
 *   2      2    release
 *   4      2    level
 *   6      2    sublevel
 *   8      32   text, NUL-terminated                                      */
typedef struct qeloVersion_t {
    uint16_t version;
    uint16_t release;
    uint16_t level;
    uint16_t sublevel;
    char text[32];
} qeloVersion_t;

/* Exported by libvel. */
int sbtinit(bserc *se, sbtItem_t *in, sbtItem_t **out);
int sbtinit2(void *ctx, uint64_t flags, sbtItem_t *in, void *reserved);
int sbtcommand(void *ctx, uint64_t flags, char *command);
int sbtbackup(void *ctx, uint64_t flags, char *name, sbtItem_t *objList, size_t blockSize,
              size_t maxSize, uint32_t copyNumber, uint32_t mediaPool);
int sbtwrite2(void *ctx, uint64_t flags, void *buf);
int sbtrestore(void *ctx, uint64_t flags, char *name, size_t blockSize);
int sbtread2(void *ctx, uint64_t flags, void *buf);
int sbtclose2(void *ctx, uint64_t flags);
int sbtinfo2(void *ctx, uint64_t flags, char **names, sbtItem_t **answer);
int sbtremove2(void *ctx, uint64_t flags, char **names);
int sbterror(void *ctx, uint64_t flags, uint64_t *code, char **nativeText, char **utf8Text);
int sbtend(void *ctx, uint64_t flags);

/* Version 1.1 entry points: failures go to the caller's bserc. */
int sbtopen(bserc *se, char *name, uint64_t mode, uint64_t tapeBlockSize);
int sbtwrite(bserc *se, uint32_t fd, char *buf);
int sbtread(bserc *se, uint32_t fd, char *buf);
int sbtclose(bserc *se, uint32_t fd, uint64_t flags);
char **sbtinfo(bserc *se, char *name);
int sbtremove(bserc *se, char *name);

void qeloQueryVersion(qeloVersion_t *v);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(bserc) == 8, "bserc is two 32-bit numbers");
static_assert(sizeof(sbtItem_t) == 16, "list items are 16 bytes");
static_assert(sizeof(sbt_mms_fptr) == SBT_FPTR_SLOTS * sizeof(void *), "21 slots");
static_assert(sizeof(qeloVersion_t) == 40, "four u16 and 32 text bytes");
#endif

#endif
