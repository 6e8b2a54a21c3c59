// The message-system object: creation with its output routines, the
// start and end of the catalogues (nlinit / nlterm), destruction.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/cu/cuFormats.h"
#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/unx/psLocale.h"
#include "common/ut/pkStdio.h"

nlsObject_t nlsGlobalObject;
int ScheduleMode = 0;
int actualNLSCode = 0;

namespace {

// Keeps the format globals and the date, time and number setters in step by giving both the same
// codes.
void selectFormats(unsigned dateCode, unsigned timeCode, unsigned numberCode) {
    date_fmt = static_cast<int>(dateCode);
    time_fmt = static_cast<int>(timeCode);
    number_fmt = static_cast<int>(numberCode);
    setDateFmt(date_fmt);
    setTimeFmt(time_fmt);
    setNumberFmt(number_fmt);
}

}  // namespace

void outDeflt(char *text) {
    if (text) pkFputs(text, stdout);
}

nlsObject_t *newNlsGlobalObject(nlsOutRoutine_t routines[NLS_NUM_SEVERITIES], int localeFlag) {
    nlsObject_t *obj = &nlsGlobalObject;
    // Wipes the whole object, including reposPath and the initialised flag, so this has to run
    // before nlinit and the fields below are set only afterwards.
    memset(static_cast<void *>(obj), 0, sizeof *obj);
    actualNLSCode = psEnvInit(localeFlag);
    psNlsInit(); /* a converter that fails is reported when the catalogues open */
    obj->schedLineStart = 1;
    // (nl_catd)-1 is what catopen returns on failure, so it marks both catalogues as not open; the
    // zero left by memset would not.
    obj->localCat = obj->englishCat = reinterpret_cast<nl_catd>(-1);
    obj->englishRepos = nullptr;
    for (int i = 0; i < NLS_NUM_SEVERITIES; i++)
        obj->outRoutine[i] = (routines && routines[i]) ? routines[i] : outDeflt;
    strcpy(obj->msgPrefix, "KWS");
    return obj;
}

nlsObject_t *newDefaultNlsGlobalObject() {
    return newNlsGlobalObject(nullptr, 1);
}

// Setting reposPath to null after the free means that a second call has nothing left to free.
void destroyNlsGlobalObject() {
    free(nlsGlobalObject.reposPath);
    nlsGlobalObject.reposPath = nullptr;
    psNlsTerm();
}

void destroyNlsGlobalCache() {}

nlsObject_t *getNlsGlobalObjectHandle() {
    return &nlsGlobalObject;
}

// A null prefix keeps the current one, and a longer one is cut to the field.
void setNlsGlobalObjectMsgPrefix(const char *prefix) {
    if (prefix) snprintf(nlsGlobalObject.msgPrefix, sizeof nlsGlobalObject.msgPrefix, "%s", prefix);
}

int NlinitSetup(const char *reposName, const char *catName, int cacheLimit, const char *dir,
                cliType_t cliType, unsigned dateFmt, unsigned timeFmt, unsigned numberFmt,
                nlsReturnInfo_t *info) {
    // The codes are reported and selected before the initialised test, so a repeated call can
    // change the formats while the catalogues stay as they are and 0 is returned.
    if (info) {
        info->dateFmt = dateFmt;
        info->timeFmt = timeFmt;
        info->numberFmt = numberFmt;
    }
    selectFormats(dateFmt, timeFmt, numberFmt);
    if (nlsGlobalObject.initialised) return 0;
    if (catName == nullptr || *catName == '\0') catName = NLS_DEFAULT_CATALOGUE;
    return nlsGlobalObject.initMsgSys(reposName, catName, cliType, cacheLimit, dir, info);
}

int nlinit(const char *reposName, int cacheLimit, const char *dir, cliType_t cliType,
           unsigned dateFmt, unsigned timeFmt, unsigned numberFmt, nlsReturnInfo_t *info,
           const char *catName) {
    // An empty repository name is refused before any global state is touched.
    if (reposName == nullptr || *reposName == '\0') return 610;
    if (info) snprintf(info->language, sizeof info->language, "%s", reposName);
    nlsGlobalObject.cliType = cliType;
    int rc = NlinitSetup(reposName, catName, cacheLimit, dir, cliType, dateFmt, timeFmt, numberFmt,
                         info);
    // Selected again after the set-up, so that the requested codes are the ones in force on
    // return, even when rc is not 0.
    selectFormats(dateFmt, timeFmt, numberFmt);
    /* Only a set-up that worked counts: a failed one leaves the system
     * uninitialised, so that the next nlinit tries again. */
    if (rc == 0) nlsGlobalObject.initialised = 1;
    nlsGlobalObject.consoleTimestamps = 0;
    return rc;
}

int nlinit(const wchar_t *reposName, int cacheLimit, const wchar_t *dir, cliType_t cliType,
           unsigned dateFmt, unsigned timeFmt, unsigned numberFmt, nlsReturnInfo_t *info,
           const wchar_t *catName) {
    // Each buffer is one byte larger than the limit passed to the conversion and starts empty. A
    // null reposName therefore arrives as "" and gives 610.
    char repos[NLS_MAX_REPOS_NAME + 1] = "";
    char dirN[NLS_MAX_DIR + 1] = "";
    char cat[NLS_MAX_DIR + 1] = "";
    if (reposName) psUcsToLocal(reposName, repos, NLS_MAX_REPOS_NAME);
    if (dir) psUcsToLocal(dir, dirN, NLS_MAX_DIR);
    if (catName) psUcsToLocal(catName, cat, NLS_MAX_DIR);
    // A null catName is passed on as null; like an empty one, it makes NlinitSetup use the default
    // catalogue.
    return nlinit(repos, cacheLimit, dirN, cliType, dateFmt, timeFmt, numberFmt, info,
                  catName ? cat : nullptr);
}

// Clearing the flag lets the next nlinit reach initMsgSys again, which NlinitSetup skips while it
// is set.
void nlterm() {
    nlsGlobalObject.termMsgSys();
    nlsGlobalObject.initialised = 0;
}
