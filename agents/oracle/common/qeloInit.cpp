// qeloInit.cpp - channel start-up and clean-up.
//
// qeloInit builds, in every channel process, the process-wide machinery
// before the first SBT call; qeloCleanUp takes it all down again at sbtend
// or after a failed start-up. Everything runs under initMutex.
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/common/qeloText.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/agtMemory.h"
#include "agents/common/unx/psSettings.h"
#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloOptions.h"
#include "agents/oracle/common/sbtapi.h"
#include "common/nls/nlsObject.h"
#include "common/thrd/ScopedLock.h"
#include "common/thrd/pkMutex.h"
#include "qeloMessages.h"

namespace {

const int kCacheLimit = 10;

bool nlsObjectCreated = false;  // initMutex: the message-system object exists

// Needs an open catalogue, since the text is looked up by number; a number that gives no text
// writes nothing. It uses the fixed-text writer because it serves a step that runs before the
// options are read.
void fixedMsg(int msgNum) {
    nlsText text = qeloFormatMsg(msgNum);
    if (text) psNonNlsErrorMsg(text.get());
}

// Hands rc back unchanged, so a caller can report and return in one statement. The text is built
// in here and not taken from a catalogue, because the catalogue is the very thing that did not
// open.
int catalogueFailure(const char *catalogue, int rc, bool viaErrorLog) {
    char text[1100];
    snprintf(text, sizeof text,
             "Error: Could not initialize NLS object. Check that the message file, %s, exists "
             "in the Varnel installation directory. rc = %d\n",
             catalogue, rc);
    viaErrorLog ? qeloErrorMsg(text) : psNonNlsErrorMsg(text);
    return rc;
}

// The steps of the start-up, each 0 or the code that ends it.

int startMessageSystem(orcObj_t *) {  // writing through the fixed-text writer
    // Every severity gets the same writer. restartCatalogue later replaces all of these entries
    // with qeloErrorMsg, once the options file has been read.
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES];
    for (auto &r : routines) r = psNonNlsErrorMsg;
    nlsObject_t *obj = newNlsGlobalObject(routines, 0);
    if (obj == nullptr) {
        char text[] = "KWU2522E There is not enough system memory to complete command.";
        psNonNlsErrorMsg(text);
        return MSG_NO_MEMORY;
    }
    // Kept apart from bNlsSetUp, which is set only when a catalogue is open. If the next step
    // fails, bNlsSetUp is still 0 but this flag tells qeloCleanUp that there is an object to
    // destroy.
    nlsObjectCreated = true;
    qeloCopyText(obj->msgPrefix, sizeof obj->msgPrefix, "KWU");
    return 0;
}

int openInstallCatalogue(orcObj_t *) {  // from the installation directory, formats 1
    nlsReturnInfo_t info;
    memset(&info, 0, sizeof info);
    char catalogue[64];
    psNlsGetReposName(catalogue, nullptr);
    // The client type is passed as a constant because readOptions, which fills cliType in the
    // context, has not run yet. The directory likewise comes from the installation and not from an
    // option.
    int rc =
        nlinit(catalogue, kCacheLimit, psqeloGetQeloDir(), ctUtlAppl, 1, 1, 1, &info, catalogue);
    if (rc != 0) return catalogueFailure(catalogue, rc, false);
    bNlsSetUp = 1;
    return 0;
}

int createTraceObjects(orcObj_t *) {
    // The nothrow form turns a failed allocation into a null pointer that the test below can
    // report. If only the second object fails, the first stays in trcClass until qeloCleanUp
    // deletes it.
    trcClass = new (std::nothrow) QELCTrace();
    if (trcClass != nullptr) rmanTrcClass = new (std::nothrow) RMANTrace();
    if (trcClass == nullptr || rmanTrcClass == nullptr) {
        fixedMsg(MSG_TRACE_OBJECTS_FAILED);
        return MSG_NO_MEMORY;
    }
    return 0;
}

int createBlockTable(orcObj_t *) {
    int rc = InitOrcBlock();
    if (rc != 0) {
        char text[] = " qeloInit(): Error - Could not initialize InitOrcBlock()";
        psNonNlsErrorMsg(text);
    }
    return rc;
}

int readOptions(orcObj_t *local) {
    int rc = qeloSetOptions(local);
    // Set after the options are read and only when that succeeded. callNlinit and qeloInitTrace
    // both read cliType, so this step has to come before theirs.
    if (rc == 0) local->cliType = ctUtlAppl;
    return rc;
}

int restartCatalogue(orcObj_t *local) {  // output routines to the error log first
    // The routines are switched before the catalogue is reopened, so that messages issued during
    // the reopening already go to the error log. This relies on the global message object from
    // startMessageSystem.
    for (auto &r : nlsGlobalObject.outRoutine) r = qeloErrorMsg;
    int rc = callNlinit(local);
    if (rc != 0) {
        // A failed callNlinit has already destroyed the message object, so this line is formatted
        // directly and handed to the log writer without a message number.
        char text[200];
        snprintf(text, sizeof text, " %s: Nls initialization failed. rc = %d\n", "qeloInit()", rc);
        qeloErrorMsg(text);
    }
    return rc;
}

// Answers 0 whatever happens to the trace: a trace file that cannot be opened is reported by
// qeloInitTrace but does not stop the channel.
int applyTraceOptions(orcObj_t *local) {
    qeloInitTrace(local);
    return 0;
}

int loadApi(orcObj_t *) {  // the access object, then the library
    if (qeloApiCreate() != 0) {
        qeloReportMsg(nullptr, MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    // When the load fails, the access object made above is left in place; qeloCleanUp finds it
    // through qeloApiExists and destroys it.
    int rc = qeloApiLoad();
    if (rc != 0) {
        qeloReportMsg(nullptr, MSG_API_NOT_LOADED);
        qeloReportMsg(nullptr, MSG_API_LOAD_REASON, DZpmApiDL::LoadFailurePath(),
                      DZpmApiDL::LoadFailureReason());
    }
    return rc;
}

int writeTraceBanner(orcObj_t *local) {
    qeloTraceHeaderInfo(local);
    return 0;
}

int checkApiLevel(orcObj_t *) {
    // qeloCheck_API_Level has by then logged the level found and the level needed; the message
    // below adds the conclusion, so a low level gives three messages.
    if (qeloCheck_API_Level() == 0) return 0;
    qeloReportMsg(nullptr, MSG_API_LEVEL_TOO_LOW);
    return MSG_API_LEVEL_TOO_LOW;
}

int claimBlockEntry(orcObj_t *) {
    return AddOrcBlock();
}

int setUpApiEnvironment(orcObj_t *local) {  // once per process
    // The step is listed for each channel, but this flag lets the set-up through once. qeloCleanUp
    // clears it when the last context goes, after which the next start-up does the set-up again.
    if (bZpmSetUp) return 0;
    int rc = psDoZpmSetUp(local);
    if (rc != 0) {
        local->sbtErrCode = SBT_ERR_GENERAL;
        QEL_TRACE(TR_ORCLEVEL0, " Exit: %s psDoZpmSetUp() failed, zpmHandle = %d, rc = %d\n\n",
                  "qeloInit()", 0, rc);
        RMAN_TRACE(RMAN_TR_ERROR, " Exit: %s psDoZpmSetUp() failed, zpmHandle = %d, rc = %d\n\n",
                   "qeloInit()", 0, rc);
        return rc;
    }
    bZpmSetUp = 1;
    return 0;
}

int storeNodeName(orcObj_t *local) {  // the channel is ready, without a session
    local->state = ORC_STATE_READY;
    // Handle 0 stands for no session, and qeloCleanUp skips the terminate call for it.
    local->zpmHandle = 0;
    return psqeloPutNodeName(ORC_OPT(local, OPT_QELO_NODE)) != 0 ? -1 : 0;
}

int storeMasterCopy(orcObj_t *local) {
    local->numNames = 0;
    local->dbSizeBytes = 0;
    return InsertCtxBlock(local);
}

// A process-wide step runs only while no channel context of the process is
// live; a channel step runs at every start-up.
enum class Runs { processWide, perChannel };

// Each step relies on what earlier ones left behind: message object before catalogue, options
// before the reopened catalogue and the trace, API library before the level check. A new step
// belongs after everything it uses, and whatever it creates must be released in qeloCleanUp, also
// when a later step fails.
struct InitStep {
    Runs runs;
    int (*run)(orcObj_t *local);
};

// The start-up in its order; a failing step ends it.
const InitStep kInitSteps[] = {
    {Runs::processWide, startMessageSystem},    // 1
    {Runs::processWide, openInstallCatalogue},  // 2
    {Runs::processWide, createTraceObjects},    // 3
    {Runs::processWide, createBlockTable},      // 4
    {Runs::perChannel, readOptions},            // 5
    {Runs::processWide, restartCatalogue},      // 6
    {Runs::perChannel, applyTraceOptions},      // 7
    {Runs::processWide, loadApi},               // 8
    {Runs::perChannel, writeTraceBanner},       // 9
    {Runs::perChannel, checkApiLevel},          // 10
    {Runs::perChannel, claimBlockEntry},        // 11
    {Runs::perChannel, setUpApiEnvironment},    // 12
    {Runs::perChannel, storeNodeName},          // 13
    {Runs::perChannel, storeMasterCopy},        // 14
};

// The steps after the lock is taken, and the count of live contexts (15);
// the caller releases the lock and runs the clean-up on failure.
int initSteps(orcObj_t *local) {
    // Read once before the loop, under initMutex, so the same answer holds for all steps of this
    // start-up. With one live context the counter is 1 and only the perChannel steps run.
    const bool first = oracleThrdCtr == 0;
    for (const InitStep &step : kInitSteps) {
        if (step.runs == Runs::processWide && !first) continue;
        int rc = step.run(local);
        if (rc != 0) return rc;
    }
    // Counted only after the last step. A first start-up that fails therefore leaves the counter
    // at 0, and the next attempt runs the process-wide steps again.
    ++oracleThrdCtr;
    return 0;
}

}  // namespace

// Turns an option text into a code from 0 to maxCode. Empty and non-numeric texts give 0, not def;
// def is for numbers out of range. With maxCode 5 and def 1, "3" gives 3, "6" and "-1" give 1,
// "abc" gives 0. Characters after the digits are ignored, so "3x" gives 3.
unsigned qeloFmtCode(const char *text, unsigned maxCode, unsigned def) {
    if (text == nullptr || *text == '\0') return 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text) return 0;  // not numeric
    // A number too large for long comes back from strtol as the largest or smallest long, so it
    // also ends here and gives def.
    if (v < 0 || v > static_cast<long>(maxCode)) return def;
    return static_cast<unsigned>(v);
}

int callNlinit(orcObj_t *ctx) {
    const unsigned dateCode = qeloFmtCode(ORC_OPT(ctx, OPT_QELO_DATE_FMT), 5, 1);
    const unsigned timeCode = qeloFmtCode(ORC_OPT(ctx, OPT_QELO_TIME_FMT), 4, 1);
    const unsigned numCode = qeloFmtCode(ORC_OPT(ctx, OPT_QELO_NUM_FMT), 6, 1);
    char catalogue[64];
    psNlsGetReposName(catalogue, ORC_OPT(ctx, OPT_QELO_LANGUAGE));  // the language has no effect
    // Closes the catalogue opened from the installation directory before opening it again with the
    // directory and formats of the options.
    nlterm();
    nlsReturnInfo_t info;
    memset(&info, 0, sizeof info);
    int rc = nlinit(catalogue, kCacheLimit, ORC_OPT(ctx, OPT_ZPMI_ORC_DIR), ctx->cliType, dateCode,
                    timeCode, numCode, &info, catalogue);
    if (rc != 0) {
        catalogueFailure(catalogue, rc, true);
        nlterm();
        // Both flags are cleared along with the teardown, so that the qeloCleanUp that follows a
        // failed start-up does not end the message system or destroy its object a second time.
        bNlsSetUp = 0;
        destroyNlsGlobalObject();
        nlsObjectCreated = false;
    }
    return rc;
}

void qeloInitTrace(orcObj_t *ctx) {
    if (trcClass == nullptr) return;
    // Test flags are applied before the file name is looked at, so they take effect even when no
    // trace file is configured.
    if (ORC_OPT(ctx, OPT_QELO_TEST_FLAGS)[0] != '\0')
        trcClass->trTestEnable(ORC_OPT(ctx, OPT_QELO_TEST_FLAGS));
    const char *file = ORC_OPT(ctx, OPT_QELO_TRACE_FILE);
    if (file[0] == '\0') return;
    // The size limit is set before trBegin opens the file. A text without leading digits becomes 0
    // through strtoul.
    if (ORC_OPT(ctx, OPT_QELO_TRACE_MAX)[0] != '\0')
        trSetMaxTraceSize(
            static_cast<unsigned>(strtoul(ORC_OPT(ctx, OPT_QELO_TRACE_MAX), nullptr, 10)));
    // The database process's standard output is not the channel's: there a
    // trace file that does not open is told in the error log alone.
    if (ctx->cliType == ctUtlAppl && strcasecmp(file, "STDOUT") != 0 &&
        strcasecmp(file, "STDERR") != 0 && strcasecmp(file, "CONSOLE") != 0)
        trSetNoStdout();
    unsigned rc = trcClass->trBegin(file, 0);
    if (rc != 0) {
        if (rc == TR_RC_OPEN_FAILED)
            qeloReportMsg(nullptr, MSG_FILE_NOT_OPENED, file);
        else
            qeloReportMsg(nullptr, MSG_INTERNAL_ERROR);
        return;
    }
    // Trace flags are switched on only once the file is open; the failure path above returns
    // before reaching them.
    if (ORC_OPT(ctx, OPT_QELO_TRACE_FLAGS)[0] != '\0')
        trcClass->trEnable(ORC_OPT(ctx, OPT_QELO_TRACE_FLAGS), 1);
}

void qeloTraceHeaderInfo(orcObj_t *ctx) {
    zpmApiVersionEx v;
    memset(&v, 0, sizeof v);
    // The structure's own version is filled in before the call, as the API's versioned structures
    // require. The other fields start at 0, so a call that fills nothing prints as 0.0.0.0.
    v.stVersion = zpmApiVersionExVersion;
    qeloApiVersion(&v);
    if (!TR_PREFIX) return;
    const char *eq = "===========================================================";
    const char *dash = "-----------------------------------------------------------";
    QEL_TRACE(TR_PREFIX,
              "\n%s\nTracing started for:\n%s\n"
              "       Application Client:  %s %s\n"
              "              QEL Version:  %d.%d.%d.%d\n"
              "  Compile Time API Header:  %d.%d.%d.%d\n"
              "      Run Time API Header:  %d.%d.%d.%d\n"
              "      Client Code Version:  %d.%d.%d.%d\n"
              "%s\n\n\n",
              eq, dash, "QEL Oracle SUN", "64bit", 7, 1, 3, 0, 7, 1, 3, 0, v.version, v.release,
              v.level, v.subLevel, 7, 1, 3, 0, eq);
    // The values are collected by option index, while the output follows the format string. An
    // option added to the listing needs its label and its argument at the same position in both.
    const char *o[QELO_NUM_OPTIONS];
    for (int i = 0; i < QELO_NUM_OPTIONS; ++i) o[i] = ORC_OPT(ctx, i);
    QEL_TRACE(TR_PREFIX,
              "\n"
              " ZPMI_DIR           : %s\n ZPMI_LOG           : %s\n ZPMI_ORC_DIR       : %s\n"
              " ZPMI_ORC_CONFIG    : %s\n QELO_AVG_SIZE      : %s\n QELO_FS            : %s\n"
              " QELO_NODE          : %s\n QELO_OWNER         : %s\n QELO_PSWDPATH      : %s\n"
              " QELO_TRACE_MAX     : %s\n QELO_TRACE_FILE    : %s\n QELO_TRACE_FLAGS   : %s\n"
              " QELO_TEST_FLAGS    : %s\n QELO_MGMT_CLASS_2  : %s\n QELO_MGMT_CLASS_3  : %s\n"
              " QELO_MGMT_CLASS_4  : %s\n QELO_NUM_BUFFERS   : %s\n QELO_DATE_FORMAT   : %s\n"
              " QELO_TIME_FORMAT   : %s\n QELO_NUM_FORMAT    : %s\n QELO_LANGUAGE      : %s\n"
              "\n\n",
              o[OPT_ZPMI_DIR], o[OPT_ZPMI_LOG], o[OPT_ZPMI_ORC_DIR], o[OPT_ZPMI_ORC_CONFIG],
              o[OPT_QELO_AVG_SIZE], o[OPT_QELO_FS], o[OPT_QELO_NODE], o[OPT_QELO_OWNER],
              o[OPT_QELO_PSWDPATH], o[OPT_QELO_TRACE_MAX], o[OPT_QELO_TRACE_FILE],
              o[OPT_QELO_TRACE_FLAGS], o[OPT_QELO_TEST_FLAGS], o[OPT_QELO_MGMT_CLASS_2],
              o[OPT_QELO_MGMT_CLASS_3], o[OPT_QELO_MGMT_CLASS_4], o[OPT_QELO_NUM_BUFFERS],
              o[OPT_QELO_DATE_FMT], o[OPT_QELO_TIME_FMT], o[OPT_QELO_NUM_FMT],
              o[OPT_QELO_LANGUAGE]);
}

int qeloCheck_API_Level(void) {
    zpmApiVersionEx v;
    memset(&v, 0, sizeof v);
    v.stVersion = zpmApiVersionExVersion;
    qeloApiVersion(&v);
    const long sum = v.version * 10000L + v.release * 1000L + v.level * 100L + v.subLevel;
    if (sum >= 71300) return 0;
    qeloReportMsg(nullptr, MSG_API_LEVEL_FOUND, v.version, v.release, v.level);
    qeloReportMsg(nullptr, MSG_API_LEVEL_NEEDED, 7, 1, 3);
    return MSG_API_LEVEL_TOO_LOW;
}

int qeloInit(void) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", "qeloInit()");
    // A zeroed working context for the steps, freed before returning on success and on failure.
    // Nothing has been set up at this point, so running out of memory needs no clean-up.
    orcObj_t *local = static_cast<orcObj_t *>(AGT_CALLOC(1, sizeof(orcObj_t)));
    if (local == nullptr) {
        char text[] = "KWU2522E There is not enough system memory to complete command.";
        psNonNlsErrorMsg(text);
        return MSG_NO_MEMORY;
    }
    psMutexLock(&initMutex);
    int rc = initSteps(local);
    // Released before qeloCleanUp is called, because that function takes initMutex itself.
    psMutexUnlock(&initMutex);
    if (rc != 0) {
        // Traced before the clean-up, which may delete the trace objects.
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - rc = %d\n\n", "qeloInit()", rc);
        qeloCleanUp(local);
    } else {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", "qeloInit()");
    }
    AGT_FREE(local);
    return rc;
}

void qeloCleanUp(orcObj_t *ctx) {
    ScopedLock l(&initMutex);
    // The session is ended first, while the API object still exists. Clearing the handle keeps a
    // second clean-up of the same context from ending it again. A null ctx skips this part only.
    if (ctx != nullptr && ctx->zpmHandle != 0) {
        qeloApiTerminate(ctx->zpmHandle);
        ctx->zpmHandle = 0;
    }
    if (oracleThrdCtr > 0) --oracleThrdCtr;
    // With two live contexts the first end brings the counter from 2 to 1 and returns here,
    // leaving the process-wide objects up; the second brings it to 0 and goes on to take them
    // down.
    if (oracleThrdCtr > 0) {  // another context of the process is live
        DelOrcBlock();
        RMAN_TRACE(RMAN_TR_ERROR, " sbtend(): Exit - OK\n\n");
        return;
    }
    // From here on each part is tested before it is released, so a start-up that stopped halfway
    // can be taken down as well. The API environment goes before the API object that is destroyed
    // further down.
    if (bZpmSetUp) {
        qeloApiCleanUp();
        bZpmSetUp = 0;
    }
    if (bNlsSetUp) {
        nlterm();
        bNlsSetUp = 0;
    }
    if (nlsObjectCreated) {
        destroyNlsGlobalObject();
        nlsObjectCreated = false;
    }
    if (qeloApiExists()) qeloApiDestroy();
    if (pOrcBlock != nullptr) FreeOrcBlock();
    // The trace objects go last, so the releases above can still be traced. The closing line has
    // to be written before the delete, and the pointer is cleared so that later null tests hold.
    if (trcClass != nullptr) {
        QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - Last trace for this session\n\n", "qeloCleanUp()");
        delete trcClass;
        trcClass = nullptr;
    }
    if (rmanTrcClass != nullptr) {
        RMAN_TRACE(RMAN_TR_ERROR, " sbtend(): Exit - OK   Last trace for this session\n");
        delete rmanTrcClass;
        rmanTrcClass = nullptr;
    }
}
