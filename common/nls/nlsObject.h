// The message-system object: one statically allocated nlsObject_t per process
// (nlsGlobalObject) holding the nine per-severity output routines, the
// catalogue handles and message caches, the formatting scratch areas and the
// client type.
//
// Calling order: newNlsGlobalObject (locale and converters), nlinit
// (catalogues, formats), any number of nlterm + nlinit pairs, then nlterm and
// destroyNlsGlobalObject. Creation, nlinit, nlterm and destruction run while
// no message is being formatted (under the caller's start-up lock). The
// caches, catalogue reads and scratch areas are guarded by nls_mutex.
#ifndef COMMON_NLS_NLSOBJECT_H
#define COMMON_NLS_NLSOBJECT_H

#include <nl_types.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include "common/nls/nlsTypes.h"

struct MutexDesc;
struct nlsMessageTable_t;
class nlsCharBuffer;
class nlsWcharBuffer;
struct eventLog_t;

#define NLS_DEFAULT_CATALOGUE "zpmclientV3.cat"
#define NLS_ENGLISH_DIR       "EN_US"

struct nlsObject_t {
    /* --- fields, in this order --- */
    nlsOutRoutine_t outRoutine[NLS_NUM_SEVERITIES]; /* by severity; never null after creation */
    char msgPrefix[8];  /* "KWS"; the deliverables store "KWU"; not read by formatting */
    nlsMsg *localCache; /* circular list head, most recently used first */
    nlsMsg *englishCache;
    FILE *localRepos; /* legacy streams, never opened here */
    FILE *englishRepos;
    char *reposPath;                   /* heap; last catalogue that failed to open, or the name */
    char fixedArea[NLS_MSG_AREA_SIZE]; /* fixed texts of the catalogue reader */
    int32_t cacheMax;
    nl_catd localCat; /* (nl_catd)-1 when closed; equal to englishCat when English serves */
    nl_catd englishCat;
    int32_t useEnglish;  /* one-shot: next lookup reads English; cleared by every lookup */
    int32_t initialised; /* 1 after a successful nlinit, 0 after nlterm */
    char insertArea[NLS_MSG_AREA_SIZE]; /* formatted inserts of the message being built */
    int32_t schedLineStart;
    cliType_t cliType;
    int32_t consoleTimestamps;
    /* The table of the code's messages while catalogues built from its
     * source are open, else null (nlsMessageTable.h); set by initMsgSys. */
    const nlsMessageTable_t *messages;

    /* --- catalogue access --- */
    int initMsgSys(const char *reposName, const char *catName, cliType_t cliType, int cacheLimit,
                   const char *dir, nlsReturnInfo_t *info);
    int openCat(const char *dir, const char *lang, const char *file, nl_catd &catP);
    nlsMsg *ReadMsg(uint32_t msgNum, int english);
    nlsMsg *GetMsg(uint32_t msgNum);
    void FlushNLSCache(nlsMsg **head);
    void AddList(nlsMsg **head, nlsMsg *msg);
    void DeleteList(nlsMsg **head, nlsMsg *msg);
    void termMsgSys();
    uint16_t ReadIndex(uint32_t msgNum, int english);

    /* --- formatting --- */
    char *nlVmessage(int msgNum, char *&out, va_list args, unsigned char *sevOut);
    wchar_t *nlVmessage(int msgNum, wchar_t *&out, va_list args, unsigned char *sevOut);
    int nlOrderInsert(nlsCharBuffer *out, const char *body, va_list args);
    int nlOrderInsert(nlsWcharBuffer *out, const char *body, va_list args);
    int nlOrderInsert(char *out, const char *body, va_list args);
    int nlOrderInsert(wchar_t *out, const char *body, va_list args);
    /* Typed insert items of a message at *cursor (event-log path): 1, or 0
     * with "??????" (no message lock) or "?????" (no message) written. */
    int nlEventMessage(eventLog_t *ev, char **cursor, va_list args);
};

extern nlsObject_t nlsGlobalObject;
extern MutexDesc *nls_mutex; /* null until the first nlInitMutex */
extern int ScheduleMode;     /* 1 would enable schedule-log copies; nothing sets it */
extern int actualNLSCode;    /* language kind of the last creation (psEnvInit) */

/* Creation and access. routines may be null, and so may any entry. */
nlsObject_t *newNlsGlobalObject(nlsOutRoutine_t routines[NLS_NUM_SEVERITIES], int localeFlag);
nlsObject_t *newDefaultNlsGlobalObject();
void destroyNlsGlobalObject();
void destroyNlsGlobalCache();
nlsObject_t *getNlsGlobalObjectHandle();
void setNlsGlobalObjectMsgPrefix(const char *prefix);
void outDeflt(char *text);

/* Starts the catalogues: 0, or 610 (empty or too long name or directory,
 * English catalogue missing). catName "" or null means "zpmclientV3.cat". */
int nlinit(const char *reposName, int cacheLimit, const char *dir, cliType_t cliType,
           unsigned dateFmt, unsigned timeFmt, unsigned numberFmt, nlsReturnInfo_t *info,
           const char *catName);
int nlinit(const wchar_t *reposName, int cacheLimit, const wchar_t *dir, cliType_t cliType,
           unsigned dateFmt, unsigned timeFmt, unsigned numberFmt, nlsReturnInfo_t *info,
           const wchar_t *catName);
int NlinitSetup(const char *reposName, const char *catName, int cacheLimit, const char *dir,
                cliType_t cliType, unsigned dateFmt, unsigned timeFmt, unsigned numberFmt,
                nlsReturnInfo_t *info);
void nlterm();

/* Message lock and catalogue helpers. */
MutexDesc *nlInitMutex();
void nlDestroyMutex();
void ReplacePseudoNull(char *text);
int nlGetMsgSev(int msgNum); /* 0-8; 6 without the lock; 255 without the message */

#endif
