// Catalogue access: set-up with its language fallbacks, opening one
// catalogue, reading one record, closing, the message lock.
#include <errno.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/nlsMessageTable.h"
#include "common/nls/nlsRecord.h"
#include "common/thrd/ScopedLock.h"
#include "common/unx/psCatalogue.h"
#include "common/unx/psLocale.h"
#include "common/ut/GlobalRC.h"
#include "qeloMessages.h"

// Opens the English and the local message catalogue and reads single records from them. initMsgSys
// opens the English one first, because set-up fails without it, then chooses a local directory
// from the locale or the repository name; if that does not open, localCat shares the English
// handle. nlsReadRecord fetches the raw text and has it decoded, keeping an absent number apart
// from other failures. Troubles with the catalogues themselves are reported through nlsFixedText,
// which needs no catalogue. termMsgSys closes the handles, empties the caches and destroys the
// mutex that initMsgSys had created.
MutexDesc *nls_mutex = nullptr;

namespace {

// Passed to catgets as the default text. Getting it back means that the number is absent; it is
// compared and not used as a format here.
const char kSentinel[] = "KWS1111M Error retrieving message %d from zpmclientV3.cat.\n";
const char kNotOpened[] =
    "KWS0102W Unable to open the message repository %s. The American English repository "
    "will be used instead.\n";
const char kNoConverter[] =
    "KWS0121W Unable to open the iconv converter for the message repository %s. The American "
    "English repository will be used instead.\n";
// The value catopen returns on failure, used here for any handle that is not open.
const nl_catd kClosed = reinterpret_cast<nl_catd>(-1);

/* Two-letter language codes and their catalogue directories. */
const char lang2To5[13][9] = {"CZ\0CS_CZ", "DE\0DE_DE", "EN\0EN_US", "ES\0ES_ES", "FR\0FR_FR",
                              "HU\0HU_HU", "IT\0IT_IT", "JA\0JA_JP", "KO\0KO_KR", "PL\0PL_PL",
                              "PT\0PT_BR", "RU\0RU_RU", "ZH\0ZH_CN"};

bool empty(const char *s) {
    return s == nullptr || *s == '\0';
}

// The copy is made before the old string is freed, so path may be reposPath itself, and a failed
// strdup keeps the old value.
void setReposPath(nlsObject_t *obj, const char *path) {
    char *copy = strdup(path ? path : "");
    if (copy == nullptr) return;
    free(obj->reposPath);
    obj->reposPath = copy;
}

/* Builds dir/lang/file into path; false when it would pass the limit. */
bool buildPath(char *path, const char *dir, const char *lang, const char *file) {
    size_t fileLen = strlen(file);
    // A file name shorter than the default one is charged at the default's length, so a path near
    // the limit can be refused although it would fit. The 2 added below stands for the two
    // slashes.
    if (fileLen < strlen(NLS_DEFAULT_CATALOGUE)) fileLen = strlen(NLS_DEFAULT_CATALOGUE);
    if (strlen(dir) + strlen(lang) + fileLen + 2 > NLS_MAX_PATH) return false;
    snprintf(path, NLS_MAX_PATH + 1, "%s/%s/%s", dir, lang, file);
    return true;
}

/* The file is outside input: it is checked before the C library maps it. */
nl_catd tryOpen(const char *path) {
    errno = 0;
    nl_catd cat = psCatalogueOpen(path);
    int err = errno;
    TRACEF(TR_NLS, "catopen() returned %p (%d) errno = %d '%s'\n", static_cast<void *>(cat),
           static_cast<int>(reinterpret_cast<intptr_t>(cat)), err, strerror(err));
    return cat;
}

}  // namespace

const char *nlsSourceName(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Null means that psNlsInfo is not set up, which is different from the -1 of a failed iconv_open:
// initMsgSys treats only -1 as unusable.
iconv_t nlsUtf8Converter() {
    return psNlsInfo ? psNlsInfo->cd[PS_NLS_FROM_UTF8] : nullptr;
}

// Formats into the one fixedArea of the global object, cutting text that is too long, so the next
// call overwrites it. The where bits choose trace and log; a negative severity keeps the text from
// msgOut.
void nlsFixedText(int severity, int where, const char *fmt, ...) {
    nlsObject_t *obj = &nlsGlobalObject;
    va_list args;
    va_start(args, fmt);
    vsnprintf(obj->fixedArea, sizeof obj->fixedArea, fmt, args);
    va_end(args);
    if (where & NLS_TO_TRACE) TRACEF(TR_NLS, "%s", obj->fixedArea);
    if (where & NLS_TO_LOG) LogMsg(obj->fixedArea);
    /* msgOut hands the routine a copy: a routine may issue messages of its
     * own, which reuse this area. */
    if (severity >= 0) msgOut(severity, obj->fixedArea);
}

MutexDesc *nlInitMutex() {
    // An existing mutex is kept, so initMsgSys can run again without replacing it.
    if (nls_mutex == nullptr) nls_mutex = pkCreateMutex();
    return nls_mutex;
}

void nlDestroyMutex() {
    pkDestroyMutex(nls_mutex);
    nls_mutex = nullptr;
}

// Tries dir/lang/file and then once more with a rewritten language name. Returns 0 with catP open,
// otherwise 2. If the first path is too long, catP is left as it was; after a failed open it holds
// kClosed.
int nlsObject_t::openCat(const char *dir, const char *lang, const char *file, nl_catd &catP) {
    if (empty(file)) file = NLS_DEFAULT_CATALOGUE;
    if (dir == nullptr) dir = "";
    if (lang == nullptr) lang = "";
    TRACEF(TR_NLS, "openCat(): lang: '%s', reposFile: '%s', dsdir: '%s', eitherCatP: %p\n", lang,
           file, dir, static_cast<void *>(&catP));
    char path[NLS_MAX_PATH + 1];
    if (!buildPath(path, dir, lang, file)) {
        TRACEF(TR_NLS, "openCat(): The passed arguments are too long\n");
        return 2;
    }
    catP = tryOpen(path);
    if (catP != kClosed) return 0;

    /* Another language directory: without the code set, or the long form of
     * a two-letter code. */
    size_t size = strlen(lang) + 1 < 32 ? 32 : strlen(lang) + 1;
    // At least 32 bytes, because the replacement can be longer than the name given: DE grows to
    // DE_DE.
    char *alt = static_cast<char *>(calloc(1, size));
    if (alt == nullptr) return 2;
    strcpy(alt, lang);
    // The rewrites exclude one another and are tried in this order: zh_TW.BIG5 becomes Zh_TW, a
    // code set is cut off (DE_DE.UTF-8 to DE_DE), and a two-letter code is looked up. Any other
    // name stays as it is, so the second attempt repeats the first path.
    char *dot = strchr(alt, '.');
    if (strcmp(alt, "zh_TW.BIG5") == 0) {
        strcpy(alt, "Zh_TW");
    } else if (dot != nullptr) {
        *dot = '\0';
    } else if (strlen(alt) == 2) {
        const char *found = nullptr;
        // A row holds two strings, so it compares as its two-letter code alone, and row + 3 skips
        // that code and its zero to reach the directory name.
        for (const auto &row : lang2To5)
            if (strcasecmp(row, alt) == 0) found = row + 3;
        if (found == nullptr) {
            TRACEF(TR_NLS, "Language specification \"%s\" not found, substituting US English\n",
                   alt);
            found = NLS_ENGLISH_DIR;
        }
        strcpy(alt, found);
    }
    bool built = buildPath(path, dir, alt, file);
    free(alt);
    if (!built) return 2;
    catP = tryOpen(path);
    if (catP != kClosed) return 0;
    // Keeps the path that failed, for the warning initMsgSys issues afterwards.
    setReposPath(this, path);
    return 2;
}

int nlsObject_t::initMsgSys(const char *reposName, const char *catName, cliType_t type,
                            int cacheLimit, const char *dir, nlsReturnInfo_t *info) {
    if (dir == nullptr) dir = "";
    if ((reposName && strlen(reposName) >= NLS_MAX_REPOS_NAME) || strlen(dir) >= NLS_MAX_DIR)
        return 610;
    const char *localeName = (type == ctCLAPI || type == ctUtlAppl) ? nullptr : "";

    localCat = kClosed;
    cacheMax = cacheLimit;
    nlInitMutex();

    const char *name = NLS_DEFAULT_CATALOGUE;
    const char *englishFile = NLS_DEFAULT_CATALOGUE;
    if (!empty(reposName)) {
        FlushNLSCache(&localCache);
        FlushNLSCache(&englishCache);
        if (type == ctUtlAppl || type == ctCLUtlAppl || type == ctGUIUtlAppl) {
            name = reposName;
            englishFile = catName;
        }
    }
    messages = nullptr;
    if (openCat(dir, NLS_ENGLISH_DIR, englishFile, englishCat) != 0) {
        nlsFixedText(nlsSevW, 0, kNotOpened, reposPath ? reposPath : "");
        return 610;
    }
    messages = nlsMessageTableFor(name);
    if (empty(reposName) || catName == nullptr) {
        localCat = englishCat;
        return 0;
    }

    setReposPath(this, reposName);
    iconv_t conv = nlsUtf8Converter();
    bool convUsable = conv != reinterpret_cast<iconv_t>(-1);
    char langDir[NLS_MAX_PATH + 1];
    char file[NLS_MAX_PATH + 1];
    snprintf(file, sizeof file, "%s", name);
    bool fallback = false;
    if (zpmLocale[0] == '\0') {
        setlocale(LC_ALL, localeName);
        const char *msgLocale = setlocale(LC_MESSAGES, localeName);
        const char *lang = msgLocale == nullptr          ? "C"
                           : strcmp(msgLocale, "C") == 0 ? NLS_ENGLISH_DIR
                                                         : msgLocale;
        snprintf(zpmLocale, sizeof zpmLocale, "%s", lang);
        for (char *p = zpmLocale; *p; p++)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        if (info) snprintf(info->language, sizeof info->language, "%s", zpmLocale);
        if (strcmp(zpmLocale, "C") == 0)
            fallback = true;
        else
            snprintf(langDir, sizeof langDir, "%s", convUsable ? zpmLocale : NLS_ENGLISH_DIR);
    } else if (!convUsable) {
        nlsFixedText(nlsSevW, 0, kNoConverter, CodePage);
        snprintf(langDir, sizeof langDir, "%s", NLS_ENGLISH_DIR);
    } else {
        const char *last = strrchr(name, '/');
        if (last != nullptr) {
            snprintf(file, sizeof file, "%s", last + 1);
            const char *start = last;
            while (start > name && start[-1] != '/') start--;
            snprintf(langDir, sizeof langDir, "%.*s", static_cast<int>(last - start), start);
        } else {
            snprintf(langDir, sizeof langDir, "%s", zpmLocale);
        }
    }
    if (!fallback && openCat(dir, langDir, file, localCat) == 0) return 0;

    /* The English catalogue serves as the local one. */
    snprintf(zpmLocale, sizeof zpmLocale, "%s", NLS_ENGLISH_DIR);
    if (info) snprintf(info->language, sizeof info->language, "%s", NLS_ENGLISH_DIR);
    localCat = englishCat;
    bool tooLong = strlen(dir) + strlen(Language) + strlen(name) + 2 > NLS_MAX_PATH;
    nlsFixedText(nlsSevW, 0, kNotOpened, tooLong ? "???" : (reposPath ? reposPath : ""));
    return 0;
}

namespace {

/* The record of a number the table has: the catalogue's when its
 * conversions take the inserts the code passes, else the built-in one. */
nlsDecodeRc_t checkedRecord(const nlsMessageDef_t *def, uint32_t msgNum, nlsMsg **msg) {
    char takes[NLS_INSERTS_TEXT_SIZE];
    if (nlsRecordInserts(*msg, takes) && strcmp(takes, def->inserts) == 0) return nlsDecodeOk;
    TRACEF(TR_NLS,
           "Message %u of the catalogue takes the inserts '%s', the program passes '%s': the "
           "built-in text is used\n",
           msgNum, takes, def->inserts);
    free(*msg);
    *msg = nullptr;
    return nlsDecodeRecord(def->record, msgNum, nlsUtf8Converter(), msg);
}

}  // namespace

nlsMsg *nlsBuiltInRecord(nlsObject_t *obj, uint32_t msgNum) {
    const nlsMessageDef_t *def = nlsFindMessage(obj->messages, msgNum);
    if (def == nullptr) return nullptr;
    TRACEF(TR_NLS, "Message %u: the catalogues give no text, the built-in text is used\n", msgNum);
    nlsMsg *msg = nullptr;
    return nlsDecodeRecord(def->record, msgNum, nlsUtf8Converter(), &msg) == nlsDecodeOk ? msg
                                                                                         : nullptr;
}

nlsMsg *nlsReadRecord(nlsObject_t *obj, uint32_t msgNum, int english, bool *missing) {
    *missing = false;
    /* A number the program does not issue is no message of its catalogue. */
    const nlsMessageDef_t *def = nlsFindMessage(obj->messages, msgNum);
    if (obj->messages != nullptr && def == nullptr) {
        TRACEF(TR_NLS, "Message %u is not one of this program's\n", msgNum);
        *missing = true;
        return nullptr;
    }
    nl_catd cat = english ? obj->englishCat : obj->localCat;
    if (cat == kClosed) {
        TRACEF(TR_NLS, "Cannot get an NLS message due to catalog file is closed\n");
        LogMsg("Cannot get an NLS message due to catalog file is closed\n");
        return nullptr;
    }
    TRACEF(TR_NLS, "Going to catgets() for localCatP = %p (%d)\n", static_cast<void *>(cat),
           static_cast<int>(reinterpret_cast<intptr_t>(cat)));
    errno = 0;
    const char *raw = catgets(cat, 1, static_cast<int>(msgNum), kSentinel);
    int err = errno;
    TRACEF(TR_NLS, "Returned from catgets() errno = %d/%s\n", err, strerror(err));
    if (raw == nullptr || strcmp(raw, kSentinel) == 0) {
        *missing = true;
        return nullptr;
    }
    TRACEF(TR_NLS, "Returned from catgets() msgP = %s\n", raw);

    nlsMsg *msg = nullptr;
    nlsDecodeRc_t rc = nlsDecodeRecord(raw, msgNum, nlsUtf8Converter(), &msg);
    if (rc == nlsDecodeOk && def != nullptr) rc = checkedRecord(def, msgNum, &msg);
    switch (rc) {
        case nlsDecodeOk: return msg;
        case nlsDecodeHidden: return nullptr;
        case nlsDecodeNoMemory:
            nlsFixedText(nlsSevE, NLS_TO_TRACE,
                         "KWS0109E Insufficient memory for allocation of message structure.\n");
            if (gRC) gRC->set(374);
            return nullptr;
        case nlsDecodeCorrupted: break;
    }
    nlsFixedText(nlsSevE, NLS_TO_TRACE | NLS_TO_LOG,
                 "KWS9999E %s(%u): Message No %u is corrupted.\n", nlsSourceName(__FILE__),
                 static_cast<unsigned>(__LINE__), msgNum);
    return nullptr;
}

// Takes file and line from its caller, so that the text names the place of the lookup.
void nlsReportMissing(uint32_t msgNum, const char *file, unsigned line) {
    nlsFixedText(nlsSevE, NLS_TO_TRACE | NLS_TO_LOG,
                 "KWS9999E %s(%u): Message No %u could not be found.\n", nlsSourceName(file), line,
                 msgNum);
}

// Reads straight from the chosen catalogue, without the cache and without the change to English
// that GetMsg makes.
nlsMsg *nlsObject_t::ReadMsg(uint32_t msgNum, int english) {
    bool missing;
    nlsMsg *msg = nlsReadRecord(this, msgNum, english, &missing);
    if (missing) nlsReportMissing(msgNum, __FILE__, __LINE__);
    return msg;
}

void nlsObject_t::termMsgSys() {
    if (localRepos) fclose(localRepos);
    if (englishRepos && englishRepos != localRepos) fclose(englishRepos);
    localRepos = englishRepos = nullptr;
    /* A never-created object holds zeros, not -1. */
    if (localCat != kClosed && localCat != nullptr) catclose(localCat);
    if (englishCat != kClosed && englishCat != nullptr && englishCat != localCat)
        catclose(englishCat);
    localCat = englishCat = kClosed;
    messages = nullptr;
    /* The records would otherwise outlive the catalogues they came from. */
    FlushNLSCache(&localCache);
    FlushNLSCache(&englishCache);
    nlDestroyMutex();
}

// Looks up a two-byte index in the repository file. The result 0 stands both for a failure and for
// a number without an index; gRC is set to 374 in these cases except when the lock is not
// obtained. msgNum must be at least 1, since the offset is reckoned from msgNum - 1.
uint16_t nlsObject_t::ReadIndex(uint32_t msgNum, int english) {
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) return 0;
    FILE *repos = english ? englishRepos : (localRepos ? localRepos : englishRepos);
    TRACEF(TR_NLS, "ReadIndex: msgNum %d indexOffset = %u\n", static_cast<int>(msgNum),
           64u + 64u * ((msgNum - 1) / 32) + 2u * ((msgNum - 1) % 32));
    unsigned char bytes[2];
    // The table starts at byte 64 with 32 entries to each 64-byte block: number 1 is at 64, number
    // 33 at 128 and number 34 at 130.
    long offset = 64L + 64L * ((msgNum - 1) / 32) + 2L * ((msgNum - 1) % 32);
    if (repos == nullptr || fseek(repos, offset, SEEK_SET) != 0 || fread(bytes, 1, 2, repos) != 2) {
        nlsFixedText(nlsSevE, 0,
                     "KWS0105E Error trying to read index for message %u from repository '%s'.\n",
                     msgNum, reposPath ? reposPath : "");
        if (gRC) gRC->set(374);
        return 0;
    }
    // The high byte comes first in the file: 0x01 0x02 gives 258.
    uint16_t index = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    TRACEF(TR_NLS, "ReadIndex: msgIndex = %u\n", index);
    if (index == 0) {
        nlsFixedText(nlsSevE, NLS_TO_LOG, "KWS0106E Message index not found for message %u.\n",
                     msgNum);
        if (gRC) gRC->set(374);
    }
    return index;
}

int nlGetMsgSev(int msgNum) {
    if (TR_NLS || TR_EXTRC_DETAIL)
        trPrintf(trBaseName(__FILE__), __LINE__, "Getting severity for message %d\n", msgNum);
    ScopedNestedLock lock(nls_mutex);
    if (!lock.held()) {
        TRACEF(TR_NLS, "Unable to acquire NLS mutex\n");
        return 6;
    }
    nlsMsg *msg = nlsGlobalObject.GetMsg(static_cast<uint32_t>(msgNum));
    int sev = msg ? msg->severity : 255;
    if (lock.unlock() != 0) {
        TRACEF(TR_NLS, "Unable to release NLS mutex\n");
        nlprintf(MSG_LOCK_RELEASE_FAILED, nlsSourceName(__FILE__), __LINE__,
                 "Unable to release NLS mutex");
        return 255;
    }
    if (msg == nullptr) return 255;
    TRACEF(TR_NLS, "Severity is %d\n", sev);
    return sev;
}
