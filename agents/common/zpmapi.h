// zpmapi.h - the contract of the Vaultrix client API library libApiQX64.so.
//
// One definition shared by the product (which loads the library at run time
// and binds the 44 functions by name) and by the stand-in library. C and C++.
//
// Conventions of every record:
//  - passed by pointer, first member a 16-bit structure version (the
//    exceptions are the plain value records optStruct, zpmApiVersion and
//    dsmDate, and the by-value delete union, whose members carry one);
//  - native byte order, natural alignment of x86-64 (LP64); the layouts are
//    pinned by the static assertions at the end of this file;
//  - text fields are NUL-terminated and sized "maximum length + 1";
//  - 64-bit quantities are dsStruct64_t: high 32 bits first, then low.
//
// Every function returns a dsInt16_t return code (ZPM_RC_*, zpmapi_rc.h),
// 0 for success, except zpmQueryApiVersion, zpmQueryApiVersionEx,
// zpmCreateDesKeyEx, zpmEncryptEx and zpmDecryptEx, which return nothing.
// The library keeps no caller pointer beyond the call that received it.
// The name list of the 44 functions is zpmApiFunctions.def.
//
// Answers callers rely on: zpmGetNextQObj gives one record per 2200, then
// 121 (2 on the first call when nothing matched; 124 from zpmBeginQuery for a
// filespace the server does not know); zpmGetData gives 2200 while data
// remains and 121 with the last bytes or none; a send answered 157 dooms the
// transaction, whose commit then answers 2302 with the reason; an init
// answered -50 opened no session and may be repeated; 52 from an init leaves
// a session on which only zpmChangePW works; 2062 from zpmRegisterFS means the
// filespace exists; 2041 from zpmLogEventEx means the message was refused.
// zpmQueryApiVersion(Ex) may be called before zpmSetUp.
#ifndef AGENTS_COMMON_ZPMAPI_H
#define AGENTS_COMMON_ZPMAPI_H

#include <stddef.h>
#include <stdint.h>

#include "agents/common/zpmapi_rc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- basic types ------------------------------------------------------- */
typedef uint8_t dsUint8_t;
typedef int8_t dsInt8_t;
typedef uint16_t dsUint16_t;
typedef int16_t dsInt16_t;
typedef uint32_t dsUint32_t;
typedef int32_t dsInt32_t;
typedef int zpmBool_t;

/* 64-bit value as two halves, high first. */
typedef struct {
    dsUint32_t hi;
    dsUint32_t lo;
} dsStruct64_t;

/* Date and time as the server keeps it (local time, full year). 8 bytes:
 * OFFSET SIZE  year 0 2 | month 2 1 (1-12) | day 3 1 | hour 4 1 | minute 5 1 |
 * second 6 1 | 7 padding. */
typedef struct {
    dsUint16_t year;
    dsUint8_t month;
    dsUint8_t day;
    dsUint8_t hour;
    dsUint8_t minute;
    dsUint8_t second;
} dsmDate;

/* ---- enumerations (fixed-width members carry them) --------------------- */
#define ZPM_RC_ENUM_ITEM_(name, code, text) name = (code),
enum zpmReturnCode { ZPM_RC_LIST(ZPM_RC_ENUM_ITEM_) };
#undef ZPM_RC_ENUM_ITEM_

typedef enum {
    stBackup = 0,
    stArchive = 1,
    stBackupMountWait = 2,
    stArchiveMountWait = 3
} zpmSendType;
typedef enum { gtBackup = 0, gtArchive = 1 } zpmGetType;
typedef enum {
    qtArchive = 0,
    qtBackup = 1,
    qtBackupActive = 2,
    qtFilespace = 3,
    qtMC = 4,
    qtBackupGroups = 10
} zpmQueryType;
typedef enum { dtArchive = 0, dtBackup = 1, dtBackupID = 2 } zpmDelType;
typedef enum { atBackup = 0, atArchive = 1 } zpmAccessType;
typedef enum { logServer = 0, logLocal = 1, logBoth = 2 } zpmLogType;
typedef enum { logInfo = 0, logWarning = 1, logError = 2, logSevere = 3 } zpmLogSeverity;

/* zpmEndTxn votes */
#define ZPM_VOTE_COMMIT 1
#define ZPM_VOTE_ABORT  2

/* object types */
#define ZPM_OBJ_FILE      1
#define ZPM_OBJ_DIRECTORY 2
#define ZPM_OBJ_ANY_TYPE  0xFE

/* object states (query selector and response) */
#define ZPM_ACTIVE    1
#define ZPM_INACTIVE  2
#define ZPM_ANY_MATCH 0xFF

/* media classes of a response: fixed (disk, at once) and library (mount) */
#define ZPM_MEDIA_FIXED   0x10
#define ZPM_MEDIA_LIBRARY 0x20

/* encryption-type bits of the send statistics and responses */
#define ZPM_ENCRYPT_NONE       0x00
#define ZPM_ENCRYPT_DES_56BIT  0x04
#define ZPM_ENCRYPT_AES_128BIT 0x08
#define ZPM_ENCRYPT_AES_256BIT 0x10

/* password access of optStruct */
#define ZPM_PASSWD_PROMPT   0
#define ZPM_PASSWD_GENERATE 1

/* communication methods of optStruct */
#define ZPM_COMM_TCPIP     1
#define ZPM_COMM_NAMEDPIPE 2
#define ZPM_COMM_SHM       3

/* update-mask bits of zpmUpdateFS */
#define ZPM_FSUPD_FSTYPE           0x00000002u
#define ZPM_FSUPD_FSINFO           0x00000004u
#define ZPM_FSUPD_BACKSTARTDATE    0x00000008u
#define ZPM_FSUPD_BACKCOMPLETEDATE 0x00000010u
#define ZPM_FSUPD_OCCUPANCY        0x00000020u
#define ZPM_FSUPD_CAPACITY         0x00000040u
#define ZPM_FSUPD_DBSIZE           0x00200000u

/* update-action bits of zpmUpdateObj */
#define ZPM_BACKUPD_OWNER   0x01u
#define ZPM_BACKUPD_OBJINFO 0x02u
#define ZPM_BACKUPD_MC      0x04u

/* group handler (zpmGroupHandler) */
#define ZPM_GROUP_TYPE_PEER     2
#define ZPM_GROUP_OPEN          2
#define ZPM_GROUP_CLOSE         3
#define ZPM_GROUP_ADD           4
#define ZPM_GROUP_ASSIGNTO      5
#define ZPM_GROUP_REMOVE        6
#define ZPM_GROUP_MEMBER_LEADER 1
#define ZPM_GROUP_MEMBER_MEMBER 2
#define ZPM_GROUP_SELECT_OPEN   0xFE

/* zpmRCMsgEx message forms */
#define ZPM_MSGFORM_PLAIN 1

/* ---- field sizes (maximum lengths, without the terminator) ------------- */
#define ZPM_MAX_FSNAME_LENGTH     1024
#define ZPM_MAX_HL_LENGTH         1024
#define ZPM_MAX_LL_LENGTH         256
#define ZPM_MAX_FSTYPE_LENGTH     32
#define ZPM_MAX_OWNER_LENGTH      64
#define ZPM_MAX_NODE_LENGTH       64
#define ZPM_MAX_ID_LENGTH         64
#define ZPM_MAX_PASSWORD_LENGTH   64
#define ZPM_MAX_MC_NAME_LENGTH    30
#define ZPM_MAX_CG_NAME_LENGTH    30
#define ZPM_MAX_DOMAIN_LENGTH     30
#define ZPM_MAX_PS_NAME_LENGTH    30
#define ZPM_MAX_DESCR_LENGTH      255
#define ZPM_MAX_SERVERNAME_LENGTH 64
#define ZPM_MAX_SERVERTYPE_LENGTH 35
#define ZPM_MAX_NODETYPE_LENGTH   16
#define ZPM_MAX_OBJINFO_LENGTH    255
#define ZPM_MAX_FSINFO_LENGTH     500
#define ZPM_MAX_RC_MSG_LENGTH     1024
#define ZPM_MAX_PATH_LENGTH       1279 /* directory members of S_envSetUp */
#define ZPM_MAX_APPMSGID_LENGTH   7
#define ZPM_MAX_LOG_MSG_LENGTH    4095
#define ZPM_DES_KEY_WORDS         8 /* key buffer: unsigned int[8] */
#define ZPM_CRYPT_BLOCK           8 /* zpmEncryptEx/zpmDecryptEx block */

/* ---- structure versions this library level writes and accepts -------- */
#define zpmApiVersionExVersion     2
#define zpmAppVersionVersion       1
#define zpmInitExInVersion         5
#define zpmInitExOutVersion        3
#define envSetUpVersion            4
#define DataBlkVersion             3
#define ObjAttrVersion             3
#define mcBindKeyVersion           1
#define qryRespBackupDataVersion   7
#define qryARespBackupDataVersion  1
#define qryRespFSDataVersion       4
#define qryRespMCDetailDataVersion 4
#define qryBackupDataVersion       2
#define qryABackupDataVersion      1
#define qryFSDataVersion           1
#define qryMCDataVersion           1
#define qryGroupDataVersion        2
#define zpmGetListVersion          2
#define regFSDataVersion           1
#define zpmFSUpdVersion            2
#define zpmLogExInVersion          2
#define zpmLogExOutVersion         1
#define delBackVersion             1
#define delBackIDVersion           1
#define ApiSessInfoVersion         6
#define zpmEndSendObjExInVersion   1
#define zpmEndSendObjExOutVersion  3
#define zpmEndGetDataExInVersion   1
#define zpmEndGetDataExOutVersion  1
#define zpmEndTxnExInVersion       1
#define zpmEndTxnExOutVersion      1
#define zpmGroupHandlerInVersion   1
#define zpmGroupHandlerOutVersion  1
#define zpmRCMsgInVersion          1
#define zpmRCMsgOutVersion         1
#define zpmRenameInVersion         1
#define zpmRenameOutVersion        1
#define qryRespAccessDataVersion   1

/* ---- records ----------------------------------------------------------- */

/* zpmApiVersion (zpmInit, zpmQueryApiVersion), 6 bytes:
 * version 0 u16 | release 2 u16 | level 4 u16 */
typedef struct {
    dsUint16_t version;
    dsUint16_t release;
    dsUint16_t level;
} zpmApiVersion;

/* zpmApiVersionEx, 10 bytes:
 * stVersion 0 u16 (2) | version 2 | release 4 | level 6 | subLevel 8 (u16) */
typedef struct {
    dsUint16_t stVersion;
    dsUint16_t version;
    dsUint16_t release;
    dsUint16_t level;
    dsUint16_t subLevel;
} zpmApiVersionEx;

/* zpmAppVersion, the application's own level handed in zpmInitExIn_t, 10 bytes:
 * stVersion 0 (1) | applicationVersion 2 | applicationRelease 4 |
 * applicationLevel 6 | applicationSubLevel 8 */
typedef struct {
    dsUint16_t stVersion;
    dsUint16_t applicationVersion;
    dsUint16_t applicationRelease;
    dsUint16_t applicationLevel;
    dsUint16_t applicationSubLevel;
} zpmAppVersion;

/* S_zpmObjName, 2308 bytes, alignment 1:
 * fs 0 char[1025] | hl 1025 char[1025] | ll 2050 char[257] | objType 2307 u8 */
typedef struct {
    char fs[ZPM_MAX_FSNAME_LENGTH + 1];
    char hl[ZPM_MAX_HL_LENGTH + 1];
    char ll[ZPM_MAX_LL_LENGTH + 1];
    dsUint8_t objType;
} S_zpmObjName;

/* S_envSetUp (zpmSetUp), structure version 4, 5144 bytes:
 * stVersion 0 u16 | zpmiDir 2 char[1280] | zpmiConfig 1282 char[1280] (the
 * client options file) | zpmiLog 2562 char[1280] | argv 3848 char** (may be
 * null) | logName 3856 char[1280] | inclExclCaseSensitive 5136 int |
 * setUpFlags 5140 int (the final member; older callers set 1; not looked at).
 * An empty zpmiConfig falls back to the environment variable ZPMI_CONFIG. */
typedef struct {
    dsUint16_t stVersion;
    char zpmiDir[ZPM_MAX_PATH_LENGTH + 1];
    char zpmiConfig[ZPM_MAX_PATH_LENGTH + 1];
    char zpmiLog[ZPM_MAX_PATH_LENGTH + 1];
    char **argv;
    char logName[ZPM_MAX_PATH_LENGTH + 1];
    zpmBool_t inclExclCaseSensitive;
    int setUpFlags;
} S_envSetUp;

/* zpmInitExIn_t, structure version 5, 136 bytes:
 * stVersion 0 u16 | apiVersionExP 8 | clientNodeNameP 16 | clientOwnerNameP 24 |
 * clientPasswordP 32 | userNameP 40 | userPasswordP 48 | applicationTypeP 56 |
 * configfile 64 | options 72 | dirDelimiter 80 char | useUnicode 81 u8 |
 * bCrossPlatform 82 u8 | reserved1 83 u8[5] | newPasswordP 88 |
 * appVersionP 96 (zpmAppVersion*, read from version 5 on) | reserved2 104 ptr[3] |
 * sessInitFlags 128 u16 (3 from the agent; recorded, no effect) |
 * reserved3 130 u16[3].
 * A null or empty clientNodeNameP takes the node of the client options file;
 * with password access "generate" a null or empty password takes the one that
 * the library keeps for the node. */
typedef struct {
    dsUint16_t stVersion;
    zpmApiVersionEx *apiVersionExP;
    char *clientNodeNameP;
    char *clientOwnerNameP;
    char *clientPasswordP;
    char *userNameP;
    char *userPasswordP;
    char *applicationTypeP;
    char *configfile;
    char *options;
    char dirDelimiter;
    dsUint8_t useUnicode;
    dsUint8_t bCrossPlatform;
    dsUint8_t reserved1[5];
    char *newPasswordP;
    zpmAppVersion *appVersionP;
    void *reserved2[3];
    dsUint16_t sessInitFlags;
    dsUint16_t reserved3[3];
} zpmInitExIn_t;

/* zpmInitExOut_t, structure version 3, 82 bytes:
 * stVersion 0 | userNameAuthorities 2 i16 | infoRC 4 i16 (69: cancelled;
 * 52: password expired) | adsmServerName 6 char[65] | serverVer 72 |
 * serverRel 74 | serverLev 76 | serverSubLev 78 (u16) | bIsFailOverMode 80 u8 */
typedef struct {
    dsUint16_t stVersion;
    dsInt16_t userNameAuthorities;
    dsInt16_t infoRC;
    char adsmServerName[ZPM_MAX_SERVERNAME_LENGTH + 1];
    dsUint16_t serverVer;
    dsUint16_t serverRel;
    dsUint16_t serverLev;
    dsUint16_t serverSubLev;
    dsUint8_t bIsFailOverMode;
} zpmInitExOut_t;

/* optStruct (zpmQueryCliOptions, zpmQuerySessOptions), no structure version:
 * zpmiDir 0 char[1280] | zpmiConfig 1280 char[1280] | serverName 2560 char[65] |
 * commMethod 2626 i16 | serverAddress 2628 char[1025] | nodeName 3653 char[65] |
 * compression 3720 int | compressalways 3724 int | passwordAccess 3728 int |
 * maxObjPerTxn 3732 u16 | 3736 bytes in all */
typedef struct {
    char zpmiDir[ZPM_MAX_PATH_LENGTH + 1];
    char zpmiConfig[ZPM_MAX_PATH_LENGTH + 1];
    char serverName[ZPM_MAX_SERVERNAME_LENGTH + 1];
    dsInt16_t commMethod;
    char serverAddress[ZPM_MAX_FSNAME_LENGTH + 1];
    char nodeName[ZPM_MAX_NODE_LENGTH + 1];
    int compression;
    int compressalways;
    int passwordAccess;
    dsUint16_t maxObjPerTxn;
} optStruct;

/* ApiSessInfo (zpmQuerySessInfo), structure version 6, 2028 bytes:
 * OFFSET SIZE  FIELD
 *    0    2    stVersion
 *    2   65    serverHost          68 2 serverPort     70 8 serverDate
 *   78   36    serverType          114,116,118,120 u16 serverVer/Rel/Lev/SubLev
 *  122   17    nodeType            139 fsdelim  140 hldelim
 *  141    1    compression         142 archDel  143 backDel (1 = may delete)
 *  144    4    maxBytesPerTxn      148 2 maxObjPerTxn
 *  150   65    id (sign-in node)   215 65 owner (sign-in owner)
 *  280 1280    confFile            1560 1 opNoTrace
 * 1561   31    domainName          1592 31 policySetName   1624 8 polActDate
 * 1632   31    dfltMCName          1664 2 gpBackRetn   1666 2 gpArchRetn
 * 1668   65    adsmServerName      1736 4 archiveRetentionProtection
 * 1740  288    reserved */
typedef struct {
    dsUint16_t stVersion;
    char serverHost[ZPM_MAX_SERVERNAME_LENGTH + 1];
    dsUint16_t serverPort;
    dsmDate serverDate;
    char serverType[ZPM_MAX_SERVERTYPE_LENGTH + 1];
    dsUint16_t serverVer;
    dsUint16_t serverRel;
    dsUint16_t serverLev;
    dsUint16_t serverSubLev;
    char nodeType[ZPM_MAX_NODETYPE_LENGTH + 1];
    char fsdelim;
    char hldelim;
    dsUint8_t compression;
    dsUint8_t archDel;
    dsUint8_t backDel;
    dsUint32_t maxBytesPerTxn;
    dsUint16_t maxObjPerTxn;
    char id[ZPM_MAX_ID_LENGTH + 1];
    char owner[ZPM_MAX_OWNER_LENGTH + 1];
    char confFile[ZPM_MAX_PATH_LENGTH + 1];
    dsUint8_t opNoTrace;
    char domainName[ZPM_MAX_DOMAIN_LENGTH + 1];
    char policySetName[ZPM_MAX_PS_NAME_LENGTH + 1];
    dsmDate polActDate;
    char dfltMCName[ZPM_MAX_MC_NAME_LENGTH + 1];
    dsUint16_t gpBackRetn;
    dsUint16_t gpArchRetn;
    char adsmServerName[ZPM_MAX_SERVERNAME_LENGTH + 1];
    dsInt32_t archiveRetentionProtection;
    dsUint8_t reserved[288];
} ApiSessInfo;

/* DataBlk, structure version 3, 24 bytes:
 * stVersion 0 u16 | bufferLen 4 u32 | numBytes 8 u32 (set by the library) |
 * bufferPtr 16 char* */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t bufferLen;
    dsUint32_t numBytes;
    char *bufferPtr;
} DataBlk;

/* ObjAttr, structure version 3, 104 bytes:
 * stVersion 0 | owner 2 char[65] | sizeEstimate 68 dsStruct64_t |
 * objCompressed 76 u8 | objInfoLength 78 u16 | objInfo 80 char* (objInfoLength
 * bytes, stored as given) | mcNameP 88 char* (null: the bound class) |
 * disableDeduplication 96 u8 */
typedef struct {
    dsUint16_t stVersion;
    char owner[ZPM_MAX_OWNER_LENGTH + 1];
    dsStruct64_t sizeEstimate;
    dsUint8_t objCompressed;
    dsUint16_t objInfoLength;
    char *objInfo;
    char *mcNameP;
    dsUint8_t disableDeduplication;
} ObjAttr;

/* mcBindKey (zpmBindMC), structure version 1, 98 bytes:
 * stVersion 0 | mcName 2 char[31] | backup_cg_exists 33 u8 |
 * archive_cg_exists 34 u8 | backup_copy_dest 35 char[31] |
 * archive_copy_dest 66 char[31] */
typedef struct {
    dsUint16_t stVersion;
    char mcName[ZPM_MAX_MC_NAME_LENGTH + 1];
    dsUint8_t backup_cg_exists;
    dsUint8_t archive_cg_exists;
    char backup_copy_dest[ZPM_MAX_CG_NAME_LENGTH + 1];
    char archive_copy_dest[ZPM_MAX_CG_NAME_LENGTH + 1];
} mcBindKey;

/* zpmGetList (zpmBeginGetData), structure version 2, 24 bytes:
 * stVersion 0 | numObjId 4 u32 | objId 8 dsStruct64_t* | partialObjData 16 void* */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t numObjId;
    dsStruct64_t *objId;
    void *partialObjData;
} zpmGetList;

/* ---- query records (zpmBeginQuery) ------------------------------------- */

/* qryBackupData, query type 1, structure version 2, 40 bytes:
 * stVersion 0 | objName 8 S_zpmObjName* | owner 16 char* | objState 24 u8 |
 * pitDate 26 dsmDate (all zero: now) */
typedef struct {
    dsUint16_t stVersion;
    S_zpmObjName *objName;
    char *owner;
    dsUint8_t objState;
    dsmDate pitDate;
} qryBackupData;

/* qryABackupData, query type 2 (active objects of any owner), version 1, 16 bytes:
 * stVersion 0 | objName 8 */
typedef struct {
    dsUint16_t stVersion;
    S_zpmObjName *objName;
} qryABackupData;

/* qryFSData, query type 3, structure version 1, 16 bytes:
 * stVersion 0 | fsName 8 char* (pattern, '*' wildcard) */
typedef struct {
    dsUint16_t stVersion;
    char *fsName;
} qryFSData;

/* qryMCData, query type 4, structure version 1, 24 bytes:
 * stVersion 0 | mcName 8 char* (null or empty: all classes) | mcDetail 16 u8 */
typedef struct {
    dsUint16_t stVersion;
    char *mcName;
    dsUint8_t mcDetail;
} qryMCData;

/* qryGroupData, query type 10, structure version 2, 88 bytes:
 * stVersion 0 | groupType 2 u8 | objName 8 S_zpmObjName* | owner 16 char[65] |
 * groupSelector 81 u8 (ZPM_GROUP_SELECT_OPEN: open group leaders) */
typedef struct {
    dsUint16_t stVersion;
    dsUint8_t groupType;
    S_zpmObjName *objName;
    char owner[ZPM_MAX_OWNER_LENGTH + 1];
    dsUint8_t groupSelector;
} qryGroupData;

/* ---- query responses (zpmGetNextQObj, in the caller's DataBlk) --------- */

/* S_qryRespBackupData, query types 1 and 10, structure version 7, 3064 bytes:
 * OFFSET SIZE  FIELD
 *    0    2    stVersion
 *    2 2308    objName (fs 2, hl 1027, ll 2052, objType 2309)
 * 2312    4    copyGroup
 * 2316   31    mcName
 * 2347   65    owner
 * 2412    8    objId (hi, lo)
 * 2420    4    mediaClass (ZPM_MEDIA_*)
 * 2424    1    isGroupLeader       2425 1 isOpenGroup
 * 2426    1    copyType (1 backup) 2427 1 reserved1
 * 2428    1    objTypeCopy (objName.objType again)
 * 2429    1    objState (1 active, 2 inactive)
 * 2430    8    insDate   2438 8 expDate
 * 2446    2    objInfolen          2448 255 objInfo
 * 2704   20    restoreOrderExt (5 x u32, most significant first)
 * 2724    8    sizeEstimate        2732 1 compressType (1 compressed)
 * 2733    1    retentionInitiated  2734 1 objHeld  2735 1 encrType
 * 2736    8    deactDate (zero while active)
 * 2744    8    baseObjId           2752 304 reserved
 * 3056    4    reserved2           3060 4 clientDeduplicated (0 / 1; last) */
typedef struct {
    dsUint16_t stVersion;
    S_zpmObjName objName;
    dsUint32_t copyGroup;
    char mcName[ZPM_MAX_MC_NAME_LENGTH + 1];
    char owner[ZPM_MAX_OWNER_LENGTH + 1];
    dsStruct64_t objId;
    dsUint32_t mediaClass;
    dsUint8_t isGroupLeader;
    dsUint8_t isOpenGroup;
    dsUint8_t copyType;
    dsUint8_t reserved1;
    dsUint8_t objTypeCopy;
    dsUint8_t objState;
    dsmDate insDate;
    dsmDate expDate;
    dsUint16_t objInfolen;
    char objInfo[ZPM_MAX_OBJINFO_LENGTH];
    dsUint32_t restoreOrderExt[5];
    dsStruct64_t sizeEstimate;
    dsUint8_t compressType;
    dsUint8_t retentionInitiated;
    dsUint8_t objHeld;
    dsUint8_t encrType;
    dsmDate deactDate;
    dsStruct64_t baseObjId;
    dsUint8_t reserved[304];
    dsUint32_t reserved2;
    dsUint32_t clientDeduplicated;
} S_qryRespBackupData;

/* S_qryARespBackupData, query type 2, structure version 1, 2680 bytes:
 * stVersion 0 | objName 2 | copyGroup 2312 | mcName 2316 | owner 2347 |
 * objId 2412 | sizeEstimate 2420 | objState 2428 u8 | mediaClass 2429 u8 |
 * insDate 2430 | restoreOrderExt 2440 | reserved 2460 u8[220] */
typedef struct {
    dsUint16_t stVersion;
    S_zpmObjName objName;
    dsUint32_t copyGroup;
    char mcName[ZPM_MAX_MC_NAME_LENGTH + 1];
    char owner[ZPM_MAX_OWNER_LENGTH + 1];
    dsStruct64_t objId;
    dsStruct64_t sizeEstimate;
    dsUint8_t objState;
    dsUint8_t mediaClass;
    dsmDate insDate;
    dsUint32_t restoreOrderExt[5];
    dsUint8_t reserved[220];
} S_qryARespBackupData;

/* zpmFSAttr, 504 bytes: fsInfoLength 0 u16 | fsInfo 2 char[502] */
typedef struct {
    dsUint16_t fsInfoLength;
    char fsInfo[ZPM_MAX_FSINFO_LENGTH + 2];
} zpmFSAttr;

/* S_qryRespFSData, query type 3, structure version 4, 1672 bytes:
 * stVersion 0 | fsName 2 char[1025] | fsType 1027 char[33] | occupancy 1060 |
 * capacity 1068 | fsAttr 1076 (504) | backStartDate 1580 | backCompleteDate 1588 |
 * fsId 1596 u32 | dbSize 1600 | reserved 1608 u8[64] */
typedef struct {
    dsUint16_t stVersion;
    char fsName[ZPM_MAX_FSNAME_LENGTH + 1];
    char fsType[ZPM_MAX_FSTYPE_LENGTH + 1];
    dsStruct64_t occupancy;
    dsStruct64_t capacity;
    zpmFSAttr fsAttr;
    dsmDate backStartDate;
    dsmDate backCompleteDate;
    dsUint32_t fsId;
    dsStruct64_t dbSize;
    dsUint8_t reserved[64];
} S_qryRespFSData;

/* S_qryRespMCDetailData, query type 4, structure version 4, 468 bytes:
 * stVersion 0 | mcName 2 char[31] | mcDesc 33 char[256] | backup copy group:
 * bcgName 289 char[31], bcgFrequency 320, bcgVerDataExst 322, bcgVerDataDltd 324,
 * bcgRetXtraVers 326, bcgRetOnlyVers 328 (u16), bcgCopyMode 330 u8,
 * bcgDestName 331 char[31] | archive copy group: acgName 362 char[31],
 * acgRetainVers 394 u16, acgDestName 396 char[31] | reserved 427 u8[41] */
typedef struct {
    dsUint16_t stVersion;
    char mcName[ZPM_MAX_MC_NAME_LENGTH + 1];
    char mcDesc[ZPM_MAX_DESCR_LENGTH + 1];
    char bcgName[ZPM_MAX_CG_NAME_LENGTH + 1];
    dsUint16_t bcgFrequency;
    dsUint16_t bcgVerDataExst;
    dsUint16_t bcgVerDataDltd;
    dsUint16_t bcgRetXtraVers;
    dsUint16_t bcgRetOnlyVers;
    dsUint8_t bcgCopyMode;
    char bcgDestName[ZPM_MAX_CG_NAME_LENGTH + 1];
    char acgName[ZPM_MAX_CG_NAME_LENGTH + 1];
    dsUint16_t acgRetainVers;
    char acgDestName[ZPM_MAX_CG_NAME_LENGTH + 1];
    dsUint8_t reserved[41];
} S_qryRespMCDetailData;

/* ---- filespaces -------------------------------------------------------- */

/* S_regFSData (zpmRegisterFS), structure version 1, 544 bytes:
 * stVersion 0 | fsName 8 char* | fsType 16 char* | occupancy 24 | capacity 32 |
 * fsAttr 40 (504) */
typedef struct {
    dsUint16_t stVersion;
    char *fsName;
    char *fsType;
    dsStruct64_t occupancy;
    dsStruct64_t capacity;
    zpmFSAttr fsAttr;
} S_regFSData;

/* S_zpmFSUpd (zpmUpdateFS), structure version 2, 576 bytes:
 * stVersion 0 | fsType 8 char* | occupancy 16 | capacity 24 | fsAttr 32 (504) |
 * backStartDate 536 | backCompleteDate 544 | reserved 552 u8[12] |
 * dbSize 564 dsStruct64_t */
typedef struct {
    dsUint16_t stVersion;
    char *fsType;
    dsStruct64_t occupancy;
    dsStruct64_t capacity;
    zpmFSAttr fsAttr;
    dsmDate backStartDate;
    dsmDate backCompleteDate;
    dsUint8_t reserved[12];
    dsStruct64_t dbSize;
} S_zpmFSUpd;

/* ---- deletion (zpmDeleteObj, passed by value) --------------------------- */

/* delBack, delete type 1 (inactivate by name and copy group), 24 bytes:
 * stVersion 0 | objNameP 8 | copyGroup 16 u32 */
typedef struct {
    dsUint16_t stVersion;
    S_zpmObjName *objNameP;
    dsUint32_t copyGroup;
} delBack;

/* delBackID, delete type 2 (by object id), 12 bytes: stVersion 0 | objId 4 */
typedef struct {
    dsUint16_t stVersion;
    dsStruct64_t objId;
} delBackID;

/* zpmDelInfo, 24 bytes */
typedef union {
    delBack backInfo;
    delBackID backIDInfo;
} zpmDelInfo;

/* ---- event log ---------------------------------------------------------- */

/* zpmLogExIn_t (zpmLogEventEx), structure version 2, 80 bytes:
 * stVersion 0 | severity 4 u32 | appMsgID 8 char[8] | logType 16 u32 |
 * message 24 char* | appName 32 char[16] | osPlatform 48 char[16] |
 * appVersion 64 char[16] */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t severity;
    char appMsgID[ZPM_MAX_APPMSGID_LENGTH + 1];
    dsUint32_t logType;
    char *message;
    char appName[16];
    char osPlatform[16];
    char appVersion[16];
} zpmLogExIn_t;

/* zpmLogExOut_t, structure version 1 (0 accepted), 4 bytes: stVersion 0 | reserved 2 */
typedef struct {
    dsUint16_t stVersion;
    dsUint16_t reserved;
} zpmLogExOut_t;

/* zpmLogMessageIn_t / zpmLogMessageOut_t: the numbered-message log call that
 * this library level does not offer (no entry point of that name). */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
    dsUint32_t msgNum;
    dsUint8_t numInserts;
    char *insertArray[9];
    zpmLogType logType;
} zpmLogMessageIn_t;
typedef struct {
    dsUint16_t stVersion;
} zpmLogMessageOut_t;
typedef dsInt16_t (*zpmLogMessage_t)(zpmLogMessageIn_t *, zpmLogMessageOut_t *);

/* ---- extended end calls ------------------------------------------------- */

/* zpmEndSendObjExIn_t, version 1, 8 bytes: stVersion 0 | zpmHandle 4 */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
} zpmEndSendObjExIn_t;

/* zpmEndSendObjExOut_t, version 3, 52 bytes:
 * stVersion 0 | totalBytesSent 4 | objCompressed 12 int | totalCompressSize 16 |
 * totalLFBytesSent 24 | encryptionType 32 u8 | objDeduplicated 36 int |
 * totalDedupSize 40 | reserved 48 u32 */
typedef struct {
    dsUint16_t stVersion;
    dsStruct64_t totalBytesSent;
    zpmBool_t objCompressed;
    dsStruct64_t totalCompressSize;
    dsStruct64_t totalLFBytesSent;
    dsUint8_t encryptionType;
    zpmBool_t objDeduplicated;
    dsStruct64_t totalDedupSize;
    dsUint32_t reserved;
} zpmEndSendObjExOut_t;

/* zpmEndGetDataExIn_t, version 1, 8 bytes: stVersion 0 | zpmHandle 4 */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
} zpmEndGetDataExIn_t;

/* zpmEndGetDataExOut_t, version 1, 12 bytes: stVersion 0 | reason 2 u16 |
 * totalLFBytesRecv 4 */
typedef struct {
    dsUint16_t stVersion;
    dsUint16_t reason;
    dsStruct64_t totalLFBytesRecv;
} zpmEndGetDataExOut_t;

/* zpmEndTxnExIn_t, version 1, 12 bytes: stVersion 0 | zpmHandle 4 | vote 8 u8 */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
    dsUint8_t vote;
} zpmEndTxnExIn_t;

/* zpmEndTxnExOut_t, version 1, 12 bytes: stVersion 0 | reason 2 u16 |
 * groupLeaderObjId 4 */
typedef struct {
    dsUint16_t stVersion;
    dsUint16_t reason;
    dsStruct64_t groupLeaderObjId;
} zpmEndTxnExOut_t;

/* zpmGroupHandlerIn_t, version 1, 64 bytes:
 * stVersion 0 | zpmHandle 4 | groupType 8 u8 | actionType 9 u8 | memberType 10 u8 |
 * leaderObjId 12 | uniqueGroupTagP 24 (null) | objNameP 32 |
 * memberObjList 40 (zpmGetList by value: remove and assign) */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
    dsUint8_t groupType;
    dsUint8_t actionType;
    dsUint8_t memberType;
    dsStruct64_t leaderObjId;
    char *uniqueGroupTagP;
    S_zpmObjName *objNameP;
    zpmGetList memberObjList;
} zpmGroupHandlerIn_t;

/* zpmGroupHandlerOut_t, version 1, 2 bytes */
typedef struct {
    dsUint16_t stVersion;
} zpmGroupHandlerOut_t;

/* ---- return-code texts --------------------------------------------------- */

/* zpmRCMsgIn_t, version 1, 12 bytes: stVersion 0 | zpmHandle 4 | rc 8 i16 |
 * msgForm 10 u8 (ZPM_MSGFORM_PLAIN) */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
    dsInt16_t rc;
    dsUint8_t msgForm;
} zpmRCMsgIn_t;

/* zpmRCMsgOut_t, version 1, 1028 bytes: stVersion 0 | msg 2 char[1025] */
typedef struct {
    dsUint16_t stVersion;
    char msg[ZPM_MAX_RC_MSG_LENGTH + 1];
} zpmRCMsgOut_t;

/* ---- functions without a caller in the product ------------------------- */

/* zpmRenameIn_t, version 1: stVersion | zpmHandle | repository u8 |
 * objNameP | newHl | newLl | merge u8 */
typedef struct {
    dsUint16_t stVersion;
    dsUint32_t zpmHandle;
    dsUint8_t repository;
    S_zpmObjName *objNameP;
    char newHl[ZPM_MAX_HL_LENGTH + 1];
    char newLl[ZPM_MAX_LL_LENGTH + 1];
    zpmBool_t merge;
} zpmRenameIn_t;
typedef struct {
    dsUint16_t stVersion;
} zpmRenameOut_t;

/* qryRespAccessData (zpmQueryAccess), version 1 */
typedef struct {
    dsUint16_t stVersion;
    char node[ZPM_MAX_NODE_LENGTH + 1];
    char owner[ZPM_MAX_OWNER_LENGTH + 1];
    S_zpmObjName objName;
    dsUint8_t accessType;
    dsUint32_t ruleNumber;
} qryRespAccessData;

/* ---- the 44 functions --------------------------------------------------- */

#if defined(__GNUC__)
#define ZPM_API_EXPORT __attribute__((visibility("default")))
#else
#define ZPM_API_EXPORT
#endif

/* One prototype and one pointer type (<name>_t) per function, in the order
 * of zpmApiFunctions.def. */
#define ZPM_API_FN(name, ret, params, args) \
    ZPM_API_EXPORT ret name params;         \
    typedef ret(*name##_t) params;
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN

#define ZPM_API_FUNCTION_COUNT 44

/* ---- layout checks ------------------------------------------------------ */
#ifdef __cplusplus
#define ZPM_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define ZPM_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
#define ZPM_AT(T, f, off) ZPM_STATIC_ASSERT(offsetof(T, f) == (off), #T "." #f)
#define ZPM_SIZE(T, n)    ZPM_STATIC_ASSERT(sizeof(T) == (n), "sizeof " #T)

ZPM_SIZE(dsStruct64_t, 8);
ZPM_SIZE(dsmDate, 8);
ZPM_AT(dsmDate, month, 2);
ZPM_AT(dsmDate, second, 6);
ZPM_SIZE(zpmApiVersion, 6);
ZPM_SIZE(zpmApiVersionEx, 10);
ZPM_SIZE(zpmAppVersion, 10);
ZPM_SIZE(S_zpmObjName, 2308);
ZPM_AT(S_zpmObjName, hl, 1025);
ZPM_AT(S_zpmObjName, ll, 2050);
ZPM_AT(S_zpmObjName, objType, 2307);

ZPM_AT(S_envSetUp, zpmiDir, 2);
ZPM_AT(S_envSetUp, zpmiConfig, 1282);
ZPM_AT(S_envSetUp, zpmiLog, 2562);
ZPM_AT(S_envSetUp, argv, 3848);
ZPM_AT(S_envSetUp, logName, 3856);
ZPM_AT(S_envSetUp, inclExclCaseSensitive, 5136);
ZPM_AT(S_envSetUp, setUpFlags, 5140);
ZPM_SIZE(S_envSetUp, 5144);

ZPM_AT(zpmInitExIn_t, apiVersionExP, 8);
ZPM_AT(zpmInitExIn_t, clientNodeNameP, 16);
ZPM_AT(zpmInitExIn_t, clientOwnerNameP, 24);
ZPM_AT(zpmInitExIn_t, clientPasswordP, 32);
ZPM_AT(zpmInitExIn_t, userNameP, 40);
ZPM_AT(zpmInitExIn_t, userPasswordP, 48);
ZPM_AT(zpmInitExIn_t, applicationTypeP, 56);
ZPM_AT(zpmInitExIn_t, configfile, 64);
ZPM_AT(zpmInitExIn_t, options, 72);
ZPM_AT(zpmInitExIn_t, dirDelimiter, 80);
ZPM_AT(zpmInitExIn_t, newPasswordP, 88);
ZPM_AT(zpmInitExIn_t, appVersionP, 96);
ZPM_AT(zpmInitExIn_t, sessInitFlags, 128);
ZPM_SIZE(zpmInitExIn_t, 136);

ZPM_AT(zpmInitExOut_t, infoRC, 4);
ZPM_AT(zpmInitExOut_t, adsmServerName, 6);
ZPM_AT(zpmInitExOut_t, serverVer, 72);
ZPM_AT(zpmInitExOut_t, bIsFailOverMode, 80);
ZPM_SIZE(zpmInitExOut_t, 82);

ZPM_AT(optStruct, zpmiConfig, 1280);
ZPM_AT(optStruct, serverName, 2560);
ZPM_AT(optStruct, commMethod, 2626);
ZPM_AT(optStruct, serverAddress, 2628);
ZPM_AT(optStruct, nodeName, 3653);
ZPM_AT(optStruct, compression, 3720);
ZPM_AT(optStruct, compressalways, 3724);
ZPM_AT(optStruct, passwordAccess, 3728);
ZPM_AT(optStruct, maxObjPerTxn, 3732);
ZPM_SIZE(optStruct, 3736);

ZPM_AT(ApiSessInfo, serverHost, 2);
ZPM_AT(ApiSessInfo, serverPort, 68);
ZPM_AT(ApiSessInfo, serverDate, 70);
ZPM_AT(ApiSessInfo, serverType, 78);
ZPM_AT(ApiSessInfo, serverVer, 114);
ZPM_AT(ApiSessInfo, serverSubLev, 120);
ZPM_AT(ApiSessInfo, nodeType, 122);
ZPM_AT(ApiSessInfo, fsdelim, 139);
ZPM_AT(ApiSessInfo, backDel, 143);
ZPM_AT(ApiSessInfo, maxBytesPerTxn, 144);
ZPM_AT(ApiSessInfo, maxObjPerTxn, 148);
ZPM_AT(ApiSessInfo, id, 150);
ZPM_AT(ApiSessInfo, owner, 215);
ZPM_AT(ApiSessInfo, confFile, 280);
ZPM_AT(ApiSessInfo, opNoTrace, 1560);
ZPM_AT(ApiSessInfo, domainName, 1561);
ZPM_AT(ApiSessInfo, policySetName, 1592);
ZPM_AT(ApiSessInfo, polActDate, 1624);
ZPM_AT(ApiSessInfo, dfltMCName, 1632);
ZPM_AT(ApiSessInfo, gpBackRetn, 1664);
ZPM_AT(ApiSessInfo, gpArchRetn, 1666);
ZPM_AT(ApiSessInfo, adsmServerName, 1668);
ZPM_AT(ApiSessInfo, archiveRetentionProtection, 1736);
ZPM_SIZE(ApiSessInfo, 2028);

ZPM_AT(DataBlk, bufferLen, 4);
ZPM_AT(DataBlk, numBytes, 8);
ZPM_AT(DataBlk, bufferPtr, 16);
ZPM_SIZE(DataBlk, 24);

ZPM_AT(ObjAttr, owner, 2);
ZPM_AT(ObjAttr, sizeEstimate, 68);
ZPM_AT(ObjAttr, objCompressed, 76);
ZPM_AT(ObjAttr, objInfoLength, 78);
ZPM_AT(ObjAttr, objInfo, 80);
ZPM_AT(ObjAttr, mcNameP, 88);
ZPM_AT(ObjAttr, disableDeduplication, 96);
ZPM_SIZE(ObjAttr, 104);

ZPM_AT(mcBindKey, mcName, 2);
ZPM_AT(mcBindKey, backup_cg_exists, 33);
ZPM_AT(mcBindKey, backup_copy_dest, 35);
ZPM_AT(mcBindKey, archive_copy_dest, 66);
ZPM_SIZE(mcBindKey, 98);

ZPM_AT(zpmGetList, numObjId, 4);
ZPM_AT(zpmGetList, objId, 8);
ZPM_SIZE(zpmGetList, 24);

ZPM_AT(qryBackupData, objName, 8);
ZPM_AT(qryBackupData, owner, 16);
ZPM_AT(qryBackupData, objState, 24);
ZPM_AT(qryBackupData, pitDate, 26);
ZPM_SIZE(qryBackupData, 40);
ZPM_AT(qryABackupData, objName, 8);
ZPM_SIZE(qryABackupData, 16);
ZPM_AT(qryFSData, fsName, 8);
ZPM_SIZE(qryFSData, 16);
ZPM_AT(qryMCData, mcName, 8);
ZPM_AT(qryMCData, mcDetail, 16);
ZPM_SIZE(qryMCData, 24);
ZPM_AT(qryGroupData, groupType, 2);
ZPM_AT(qryGroupData, objName, 8);
ZPM_AT(qryGroupData, owner, 16);
ZPM_AT(qryGroupData, groupSelector, 81);
ZPM_SIZE(qryGroupData, 88);

ZPM_AT(S_qryRespBackupData, objName, 2);
ZPM_AT(S_qryRespBackupData, objName.hl, 1027);
ZPM_AT(S_qryRespBackupData, objName.ll, 2052);
ZPM_AT(S_qryRespBackupData, copyGroup, 2312);
ZPM_AT(S_qryRespBackupData, mcName, 2316);
ZPM_AT(S_qryRespBackupData, owner, 2347);
ZPM_AT(S_qryRespBackupData, objId, 2412);
ZPM_AT(S_qryRespBackupData, mediaClass, 2420);
ZPM_AT(S_qryRespBackupData, objState, 2429);
ZPM_AT(S_qryRespBackupData, insDate, 2430);
ZPM_AT(S_qryRespBackupData, expDate, 2438);
ZPM_AT(S_qryRespBackupData, objInfolen, 2446);
ZPM_AT(S_qryRespBackupData, objInfo, 2448);
ZPM_AT(S_qryRespBackupData, restoreOrderExt, 2704);
ZPM_AT(S_qryRespBackupData, sizeEstimate, 2724);
ZPM_AT(S_qryRespBackupData, compressType, 2732);
ZPM_AT(S_qryRespBackupData, encrType, 2735);
ZPM_AT(S_qryRespBackupData, deactDate, 2736);
ZPM_AT(S_qryRespBackupData, baseObjId, 2744);
ZPM_AT(S_qryRespBackupData, clientDeduplicated, 3060);
ZPM_SIZE(S_qryRespBackupData, 3064);

ZPM_AT(S_qryARespBackupData, objName, 2);
ZPM_AT(S_qryARespBackupData, copyGroup, 2312);
ZPM_AT(S_qryARespBackupData, objId, 2412);
ZPM_AT(S_qryARespBackupData, sizeEstimate, 2420);
ZPM_AT(S_qryARespBackupData, objState, 2428);
ZPM_AT(S_qryARespBackupData, insDate, 2430);
ZPM_AT(S_qryARespBackupData, restoreOrderExt, 2440);
ZPM_SIZE(S_qryARespBackupData, 2680);

ZPM_SIZE(zpmFSAttr, 504);
ZPM_AT(S_qryRespFSData, fsName, 2);
ZPM_AT(S_qryRespFSData, fsType, 1027);
ZPM_AT(S_qryRespFSData, occupancy, 1060);
ZPM_AT(S_qryRespFSData, fsAttr, 1076);
ZPM_AT(S_qryRespFSData, backStartDate, 1580);
ZPM_AT(S_qryRespFSData, fsId, 1596);
ZPM_AT(S_qryRespFSData, dbSize, 1600);
ZPM_SIZE(S_qryRespFSData, 1672);

ZPM_AT(S_qryRespMCDetailData, mcDesc, 33);
ZPM_AT(S_qryRespMCDetailData, bcgName, 289);
ZPM_AT(S_qryRespMCDetailData, bcgFrequency, 320);
ZPM_AT(S_qryRespMCDetailData, bcgRetOnlyVers, 328);
ZPM_AT(S_qryRespMCDetailData, bcgCopyMode, 330);
ZPM_AT(S_qryRespMCDetailData, bcgDestName, 331);
ZPM_AT(S_qryRespMCDetailData, acgName, 362);
ZPM_AT(S_qryRespMCDetailData, acgRetainVers, 394);
ZPM_AT(S_qryRespMCDetailData, acgDestName, 396);
ZPM_SIZE(S_qryRespMCDetailData, 468);

ZPM_AT(S_regFSData, fsName, 8);
ZPM_AT(S_regFSData, fsType, 16);
ZPM_AT(S_regFSData, occupancy, 24);
ZPM_AT(S_regFSData, capacity, 32);
ZPM_AT(S_regFSData, fsAttr, 40);
ZPM_SIZE(S_regFSData, 544);

ZPM_AT(S_zpmFSUpd, fsType, 8);
ZPM_AT(S_zpmFSUpd, occupancy, 16);
ZPM_AT(S_zpmFSUpd, capacity, 24);
ZPM_AT(S_zpmFSUpd, fsAttr, 32);
ZPM_AT(S_zpmFSUpd, backStartDate, 536);
ZPM_AT(S_zpmFSUpd, dbSize, 564);
ZPM_SIZE(S_zpmFSUpd, 576);

ZPM_AT(delBack, objNameP, 8);
ZPM_AT(delBack, copyGroup, 16);
ZPM_SIZE(delBack, 24);
ZPM_AT(delBackID, objId, 4);
ZPM_SIZE(delBackID, 12);
ZPM_SIZE(zpmDelInfo, 24);

ZPM_AT(zpmLogExIn_t, severity, 4);
ZPM_AT(zpmLogExIn_t, appMsgID, 8);
ZPM_AT(zpmLogExIn_t, logType, 16);
ZPM_AT(zpmLogExIn_t, message, 24);
ZPM_AT(zpmLogExIn_t, appName, 32);
ZPM_AT(zpmLogExIn_t, osPlatform, 48);
ZPM_AT(zpmLogExIn_t, appVersion, 64);
ZPM_SIZE(zpmLogExIn_t, 80);

ZPM_AT(zpmEndSendObjExOut_t, totalBytesSent, 4);
ZPM_AT(zpmEndSendObjExOut_t, objCompressed, 12);
ZPM_AT(zpmEndSendObjExOut_t, totalCompressSize, 16);
ZPM_AT(zpmEndSendObjExOut_t, totalLFBytesSent, 24);
ZPM_AT(zpmEndSendObjExOut_t, encryptionType, 32);
ZPM_AT(zpmEndSendObjExOut_t, objDeduplicated, 36);
ZPM_AT(zpmEndSendObjExOut_t, totalDedupSize, 40);
ZPM_SIZE(zpmEndSendObjExOut_t, 52);
ZPM_AT(zpmEndSendObjExIn_t, zpmHandle, 4);
ZPM_AT(zpmEndGetDataExOut_t, reason, 2);
ZPM_AT(zpmEndGetDataExOut_t, totalLFBytesRecv, 4);
ZPM_AT(zpmEndTxnExIn_t, vote, 8);
ZPM_AT(zpmEndTxnExOut_t, groupLeaderObjId, 4);
ZPM_AT(zpmGroupHandlerIn_t, zpmHandle, 4);
ZPM_AT(zpmGroupHandlerIn_t, groupType, 8);
ZPM_AT(zpmGroupHandlerIn_t, actionType, 9);
ZPM_AT(zpmGroupHandlerIn_t, memberType, 10);
ZPM_AT(zpmGroupHandlerIn_t, leaderObjId, 12);
ZPM_AT(zpmGroupHandlerIn_t, uniqueGroupTagP, 24);
ZPM_AT(zpmGroupHandlerIn_t, objNameP, 32);
ZPM_AT(zpmGroupHandlerIn_t, memberObjList, 40);
ZPM_SIZE(zpmGroupHandlerIn_t, 64);
ZPM_AT(zpmRCMsgIn_t, zpmHandle, 4);
ZPM_AT(zpmRCMsgIn_t, rc, 8);
ZPM_AT(zpmRCMsgIn_t, msgForm, 10);
ZPM_AT(zpmRCMsgOut_t, msg, 2);
ZPM_SIZE(zpmRCMsgOut_t, 1028);

#undef ZPM_AT
#undef ZPM_SIZE

#ifdef __cplusplus
}
#endif

#endif
