// orcObj.h - the per-channel context of the media-management library.
//
// One master copy is built by channel start-up and kept on the heap in the
// process's block-table entry; sbtinit2 copies it into the context area RMAN
// allocated, and every later version 2.0 call works on RMAN's copy. The
// version 1.1 calls and the utilities work on copies of their own.
//
// How a failure is kept (what sbterror hands out): store the SBT code in
// sbtErrCode and the text in errText, append the text to the error log
// (qeloErrorLog.h has helpers that do both) and return -1.
#ifndef AGENTS_ORACLE_COMMON_ORCOBJ_H
#define AGENTS_ORACLE_COMMON_ORCOBJ_H

#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "common/nls/nlsTypes.h" /* cliType_t */

#include "agents/common/zpmapi.h" /* dsStruct64_t, S_zpmObjName */

/* Option slots, in options-file keyword order (qeloOptions.h has the table). */
enum qeloOptIndex {
    OPT_ZPMI_DIR = 0,
    OPT_ZPMI_LOG,
    OPT_ZPMI_ORC_DIR,
    OPT_ZPMI_ORC_CONFIG,
    OPT_QELO_AVG_SIZE,
    OPT_QELO_FS,
    OPT_QELO_NODE,
    OPT_QELO_OWNER,
    OPT_QELO_PSWDPATH,
    OPT_QELO_TRACE_MAX,
    OPT_QELO_TRACE_FILE,
    OPT_QELO_TRACE_FLAGS,
    OPT_QELO_MGMT_CLASS_2,
    OPT_QELO_MGMT_CLASS_3,
    OPT_QELO_MGMT_CLASS_4,
    OPT_QELO_NUM_BUFFERS,
    OPT_QELO_DATE_FMT,
    OPT_QELO_TIME_FMT,
    OPT_QELO_NUM_FMT,
    OPT_QELO_LANGUAGE,
    OPT_QELO_TEST_FLAGS,
    QELO_NUM_OPTIONS /* 21 */
};

#define QELO_OPT_SLOT_SIZE 512

/* Channel states (field state). Opening a backup, restore, query or deletion
 * requires ORC_STATE_READY or ORC_STATE_CLOSED; anything else is refused with
 * SBT code 7501 and message 2614. */
enum orcState {
    ORC_STATE_READY = 1,       /* no piece open */
    ORC_STATE_BACKUP = 2,      /* backup piece open for writing */
    ORC_STATE_RESTORE = 3,     /* restore piece open for reading */
    ORC_STATE_RESTORE_EOD = 4, /* restore piece at end of data */
    ORC_STATE_QUERY = 5,       /* piece query running */
    ORC_STATE_CLOSED = 6,      /* piece closed */
    ORC_STATE_DELETE = 7       /* piece deletion running */
};

/* SBT error codes kept in sbtErrCode: SBT_ERR_* of sbtapi.h. */

/* Server name of the current object: the API's own record. */
typedef S_zpmObjName orcObjName_t;

/* Client types stored in cliType. */
#define ORC_CLITYPE_LIBVEL  9
#define ORC_CLITYPE_UTILITY 10

/* The channel context. Field order is fixed; RMAN is told its area is
 * 1048576 bytes, far more than this record needs. */
typedef struct orcObj_t {
    uint32_t zpmHandle;     /* server session handle; 0 = none */
    uint16_t maxObjPerTxn;  /* from the session information */
    uint32_t copyNumber;    /* RMAN's copy number (1 to 4 valid) */
    uint32_t mediaPool;     /* RMAN's media pool (kept only) */
    uint32_t buffersSent;   /* blocks sent or received for the piece */
    uint32_t numNames;      /* names infoList was built for */
    int16_t state;          /* enum orcState */
    int32_t bWriteFailed;   /* 1 once a send failed or the piece is aborted */
    int32_t bUsePwGenerate; /* 1 when the API generates the password */
    uint64_t blockSize;     /* block size of the piece, from RMAN */
    uint64_t maxSize;       /* maximum size of the piece, 0 = not given */
    cliType_t cliType;      /* 9 libvel, 10 utilities */
    char optValues[QELO_NUM_OPTIONS][QELO_OPT_SLOT_SIZE];
    char objInfo[255];     /* object information of a new object */
    char sessOptions[513]; /* session options (sbtcommand), <= 512 chars */
    uint64_t objBytes;     /* bytes of the piece sent or received */
    orcObjName_t objName;  /* fs, hl, ll, objType */
    dsStruct64_t objId;    /* server object id */
    int32_t compressed;    /* statistics of the last send */
    uint8_t encryptType;   /* 4 DES56, 8 AES128, 16 AES256 */
    int64_t startTime;     /* time_t the piece was opened */
    dsStruct64_t lanFreeBytes;
    dsStruct64_t compressedSize;
    int32_t dedup;
    dsStruct64_t dedupSize;
    char description[1028]; /* quoted database names of the piece */
    void *infoList;         /* sbtItem_t* answer list of sbtinfo2, library-owned */
    FILE *testFile;         /* TEST_ORACLEDATA copy of the data */
    uint64_t dbSizeBytes;   /* database size measured at backup open */
    uint32_t testBufSize;   /* TEST_BUFFERORACLEDATA buffer */
    uint32_t testBufBytes;
    uint32_t testBufFlush;
    uint32_t testBufEmpty;
    char *testBufP;
    uint64_t sbtErrCode; /* last SBT error code (7501 to 7504) */
    char errText[1025];  /* last error text, <= 1024 chars */
} orcObj_t;

/* Size announced to RMAN for its context area. */
#define QELO_CTX_AREA_SIZE 1048576u

#ifdef __cplusplus
static_assert(sizeof(orcObj_t) <= QELO_CTX_AREA_SIZE, "context fits RMAN's area");
static_assert(sizeof(int64_t) == sizeof(time_t), "startTime holds a time_t");
#endif

/* Convenience accessors of the option slots. */
#define ORC_OPT(ctx, idx) ((ctx)->optValues[(idx)])

#endif
