// The API wrappers, plain and special. What they hand to the API and back:
// arguments unchanged, records built by the wrappers, the few argument
// rules, and the timing of each call, with the entry points pointed at
// recording fakes; their trace lines under TR_API and TR_PERFORMANCE; and
// one object's round trip through them against the stand-in server library
// (<build>/lib/libApiQX64.so, found by bare name on the search path): load,
// environment, session, filespace, transaction, object send, commit, query
// and restore, end; then the library is unloaded.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/tests/api_child_run.h"
#include "agents/common/tests/api_scripted_clock.h"
#include "agents/common/tests/api_trace_capture.h"
#include "agents/common/tests/qarnSessionFixture.h"

namespace {

// What the last fake saw.
struct Seen {
    int calls = 0;
    // -1 tells "no fake looked" apart from a flag that was read as 0.
    int inCallDuringCall = -1;
    dsUint32_t handle = 0;
    const void *ptr = nullptr;
    // Starts as a non-null address that is never dereferenced, so a null seen later must have come
    // from the wrapper.
    char *password = reinterpret_cast<char *>(1);
    zpmInitExIn_t initIn{};
    // A copy, not a pointer, because the record the wrapper supplies needs to be valid only while
    // the call runs.
    zpmAppVersion appVersion{};
    bool appVersionSeen = false;
    zpmEndSendObjExIn_t sendExIn{};
    dsUint16_t sendExOutVersion = 0;
    zpmEndTxnExIn_t txnExIn{};
    dsUint16_t txnExOutVersion = 0;
    zpmEndGetDataExIn_t getExIn{};
    dsUint16_t getExOutVersion = 0;
};
// The entry points are plain function pointers without a context argument, so the fakes can report
// only through globals. The fixture resets both before each of its tests.
Seen seen;
dsInt16_t nextRc = 0;

// Reads the in-call flag from inside the call, the one moment at which the wrapper should have it
// set.
dsInt16_t fakeTerminate(dsUint32_t h) {
    ++seen.calls;
    seen.handle = h;
    seen.inCallDuringCall = qarnApiStatus.m_inApiCall;
    return nextRc;
}

dsInt16_t fakeInitEx(dsUint32_t *hP, zpmInitExIn_t *in, zpmInitExOut_t *) {
    ++seen.calls;
    seen.initIn = *in;
    seen.appVersionSeen = in->appVersionP != nullptr;
    // The version record is followed here, during the call, since initIn keeps just its address.
    // Below version 5 only the pointer is of interest, and the test compares it as an address.
    if (in->appVersionP != nullptr && in->stVersion >= 5) seen.appVersion = *in->appVersionP;
    *hP = 42;
    return nextRc;
}

// Keeps the password's address rather than its text, so a test can tell null from a pointer to an
// empty string.
dsInt16_t fakeInit(dsUint32_t *hP, zpmApiVersion *, char *, char *, char *pw, char *, char *,
                   char *) {
    ++seen.calls;
    seen.password = pw;
    *hP = 7;
    return nextRc;
}

// Remembers the block's address, which shows whether the wrapper passed the caller's block or a
// copy of it.
dsInt16_t fakeSendData(dsUint32_t h, DataBlk *blk) {
    ++seen.calls;
    seen.handle = h;
    seen.ptr = blk;
    return nextRc;
}

dsInt16_t fakeGetNextQObj(dsUint32_t, DataBlk *blk) {
    ++seen.calls;
    seen.ptr = blk;
    return nextRc;
}

dsStruct64_t s64(dsUint32_t hi, dsUint32_t lo) {
    return dsStruct64_t{hi, lo};
}

// Every half gets a number of its own, 1 to 8, so swapped halves or results copied into the wrong
// argument show up. The version of the output record is read on entry, as the wrapper set it.
dsInt16_t fakeEndSendObjEx(zpmEndSendObjExIn_t *in, zpmEndSendObjExOut_t *out) {
    ++seen.calls;
    seen.sendExIn = *in;
    seen.sendExOutVersion = out->stVersion;
    out->totalBytesSent = s64(1, 2);
    out->totalCompressSize = s64(3, 4);
    out->totalLFBytesSent = s64(5, 6);
    out->objCompressed = 1;
    out->encryptionType = ZPM_ENCRYPT_AES_128BIT;
    out->objDeduplicated = 1;
    out->totalDedupSize = s64(7, 8);
    return nextRc;
}

// Continues the numbering with 9 and 10, and gives a reason that differs from the one in
// fakeEndGetDataEx, so the two calls can't be mistaken for each other.
dsInt16_t fakeEndTxnEx(zpmEndTxnExIn_t *in, zpmEndTxnExOut_t *out) {
    ++seen.calls;
    seen.txnExIn = *in;
    seen.txnExOutVersion = out->stVersion;
    out->reason = 4;
    out->groupLeaderObjId = s64(9, 10);
    return nextRc;
}

dsInt16_t fakeEndGetDataEx(zpmEndGetDataExIn_t *in, zpmEndGetDataExOut_t *out) {
    ++seen.calls;
    seen.getExIn = *in;
    seen.getExOutVersion = out->stVersion;
    out->reason = 6;
    out->totalLFBytesRecv = s64(11, 12);
    return nextRc;
}

// Binds the static entry points to the fakes before each test and unbinds them afterwards, so that
// a test sees exactly what one wrapper passes on. Entry points not listed in SetUp are for the
// unbound case.
class ApiWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen();
        nextRc = 0;
        // The status record is global and adds up times across calls, so each test starts from a
        // fresh one.
        qarnApiStatus = DZpmApiStatus();
        DZpmApi::m_fnzpmTerminateP = fakeTerminate;
        DZpmApi::m_fnzpmInitExP = fakeInitEx;
        DZpmApi::m_fnzpmInitP = fakeInit;
        DZpmApi::m_fnzpmSendDataP = fakeSendData;
        DZpmApi::m_fnzpmGetNextQObjP = fakeGetNextQObj;
        DZpmApi::m_fnzpmEndSendObjExP = fakeEndSendObjEx;
        DZpmApi::m_fnzpmEndTxnExP = fakeEndTxnEx;
        DZpmApi::m_fnzpmEndGetDataExP = fakeEndGetDataEx;
    }
    void TearDown() override {
        // The pointers are static and would outlive the fixture. The trace tests further down rely
        // on finding dzpmBeginTxn unbound.
        DZpmApi::ClearPointers();
        DIfcTimeUtil::setClock(nullptr);
    }
    DZpmApiDL api;
};

// Success, negative codes and positive codes all pass through without translation.
TEST_F(ApiWrappers, CodesComeBackUnchanged) {
    for (dsInt16_t rc : {0, -50, 121, 157, 2200, 2302, -1}) {
        nextRc = rc;
        EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 5), rc);
        EXPECT_EQ(seen.handle, 5u);
    }
    // Set while the fake ran and cleared again after it, although the last code was the failure
    // -1.
    EXPECT_EQ(seen.inCallDuringCall, 1);
    EXPECT_EQ(qarnApiStatus.m_inApiCall, 0);
}

// Handle 0 means there is no session. If the wrapper called the API all the same, 2014 would come
// back instead of 0, and the call count would not stay at 0.
TEST_F(ApiWrappers, TerminateWithoutSessionCallsNothing) {
    qarnApiStatus.m_totalMs = 3.0;
    nextRc = 2014;
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 0), 0);
    EXPECT_EQ(seen.calls, 0);
    // The total keeps its preset 3.0, so the skipped call isn't timed either.
    EXPECT_DOUBLE_EQ(qarnApiStatus.m_totalMs, 3.0);
}

TEST_F(ApiWrappers, InitExPointsNewRecordsAtTheProductLevel) {
    // Differs from the product level in all numbers but the structure version, so the two records
    // can't be confused.
    zpmAppVersion callersOwn{1, 5, 5, 5, 5};
    struct Case {
        const char *label;
        dsUint16_t stVersion;
        bool expectOurs;
    };
    const std::vector<Case> cases = {
        {"version 5 gets the product level", 5, true},
        {"version 6 gets the product level", 6, true},
        {"version 4 is passed as set", 4, false},
        {"version 1 is passed as set", 1, false},
    };
    for (const auto &c : cases) {
        // Without this reset, the version copied in one round could satisfy the checks of the
        // next.
        seen = Seen();
        zpmInitExIn_t in;
        zpmInitExOut_t out;
        memset(&in, 0, sizeof(in));
        memset(&out, 0, sizeof(out));
        in.stVersion = c.stVersion;
        in.appVersionP = &callersOwn;
        dsUint32_t h = 0;
        EXPECT_EQ(api.dzpmInitEx(ZpmApiStatusObjP, &h, &in, &out), 0) << c.label;
        EXPECT_EQ(h, 42u) << c.label;
        if (c.expectOurs) {
            // The wrapper swaps the pointer for the length of the call: the API sees another
            // record, and the check on in further down shows that the caller's pointer is put
            // back.
            EXPECT_NE(seen.initIn.appVersionP, &callersOwn) << c.label;
            const zpmAppVersion &v = seen.appVersion;
            EXPECT_EQ(std::vector<int>({v.stVersion, v.applicationVersion, v.applicationRelease,
                                        v.applicationLevel, v.applicationSubLevel}),
                      std::vector<int>({1, 7, 1, 3, 0}))
                << c.label;
            // The caller's record gets its own pointer back, none into the call.
            EXPECT_EQ(in.appVersionP, &callersOwn) << c.label;
        } else {
            // Below version 5 no swap takes place, so the API receives the caller's own pointer.
            EXPECT_EQ(seen.initIn.appVersionP, &callersOwn) << c.label;
            EXPECT_EQ(in.appVersionP, &callersOwn) << c.label;
        }
    }
}

// An empty string and null both reach the API as null, while a real password keeps its address and
// is not copied.
TEST_F(ApiWrappers, InitPassesAnEmptyPasswordAsNull) {
    char empty[] = "";
    char given[] = "secret";
    struct Case {
        const char *label;
        char *password;
        char *expected;
    };
    const std::vector<Case> cases = {
        {"empty", empty, nullptr},
        {"null", nullptr, nullptr},
        {"given", given, given},
    };
    for (const auto &c : cases) {
        dsUint32_t h = 0;
        EXPECT_EQ(api.dzpmInit(ZpmApiStatusObjP, &h, nullptr, nullptr, nullptr, c.password, nullptr,
                               nullptr, nullptr),
                  0)
            << c.label;
        EXPECT_EQ(seen.password, c.expected) << c.label;
    }
}

// Same block and same buffer address: the data is neither copied nor moved on its way to the API.
TEST_F(ApiWrappers, DataBlockIsHandedOverInPlace) {
    char buf[64];
    DataBlk blk{DataBlkVersion, sizeof(buf), 0, buf};
    EXPECT_EQ(api.dzpmSendData(ZpmApiStatusObjP, 9, &blk), 0);
    EXPECT_EQ(seen.ptr, &blk);
    EXPECT_EQ(blk.bufferPtr, buf);
}

TEST_F(ApiWrappers, EndSendObjExBuildsRecordsAndCopiesSevenResults) {
    dsStruct64_t sent{}, compressed{}, lanFree{}, dedup{};
    int isCompressed = 0, isDedup = 0;
    unsigned char encr = 0;
    // A nonzero code on purpose: the results have to be copied out even when the API doesn't
    // answer 0.
    nextRc = 2302;
    EXPECT_EQ(api.dzpmEndSendObjEx(ZpmApiStatusObjP, 31, &sent, &compressed, &lanFree,
                                   &isCompressed, &encr, &isDedup, &dedup),
              2302);
    // The caller passes no records, so the wrapper must fill in the structure versions itself: 1
    // for the input and 3 for the output.
    EXPECT_EQ(seen.sendExIn.stVersion, 1);
    EXPECT_EQ(seen.sendExIn.zpmHandle, 31u);
    EXPECT_EQ(seen.sendExOutVersion, 3);
    // Listed in the order in which the fake numbered the halves, so a mix-up shows as a number out
    // of sequence.
    EXPECT_EQ(std::vector<dsUint32_t>({sent.hi, sent.lo, compressed.hi, compressed.lo, lanFree.hi,
                                       lanFree.lo, dedup.hi, dedup.lo}),
              std::vector<dsUint32_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(isCompressed, 1);
    EXPECT_EQ(encr, ZPM_ENCRYPT_AES_128BIT);
    EXPECT_EQ(isDedup, 1);
}

// Both wrappers turn loose arguments into versioned records and copy the results back.
TEST_F(ApiWrappers, EndTxnExAndEndGetDataExBuildRecords) {
    dsUint16_t reason = 0;
    dsStruct64_t leader{};
    EXPECT_EQ(api.dzpmEndTxnEx(ZpmApiStatusObjP, 12, ZPM_VOTE_ABORT, &reason, &leader), 0);
    EXPECT_EQ(seen.txnExIn.stVersion, 1);
    EXPECT_EQ(seen.txnExIn.zpmHandle, 12u);
    EXPECT_EQ(seen.txnExIn.vote, ZPM_VOTE_ABORT);
    EXPECT_EQ(seen.txnExOutVersion, 1);
    EXPECT_EQ(reason, 4);
    EXPECT_EQ(leader.hi, 9u);
    EXPECT_EQ(leader.lo, 10u);

    dsStruct64_t lf{};
    // The same reason variable is used again. It still holds 4 from the first call, so 6 proves
    // that this call wrote it.
    EXPECT_EQ(api.dzpmEndGetDataEx(ZpmApiStatusObjP, 13, &reason, &lf), 0);
    EXPECT_EQ(seen.getExIn.stVersion, 1);
    EXPECT_EQ(seen.getExIn.zpmHandle, 13u);
    EXPECT_EQ(seen.getExOutVersion, 1);
    EXPECT_EQ(reason, 6);
    EXPECT_EQ(lf.hi, 11u);
    EXPECT_EQ(lf.lo, 12u);
}

// A non-null record argument is the request for conversion, and only the code 2200, a delivered
// record, triggers it. The end code 121 comes back as it is, even if a record was asked for.
TEST_F(ApiWrappers, GetNextQObjConvertsOnlyWhenAsked) {
    char buf[16];
    DataBlk blk{DataBlkVersion, sizeof(buf), 0, buf};
    struct Case {
        const char *label;
        dsInt16_t apiRc;
        bool askRecord;
        dsInt16_t rc;
    };
    // Without a converter in this build an asked-for conversion fails (102).
    const std::vector<Case> cases = {
        {"record delivered, none asked", 2200, false, 2200},
        {"end of answers", 121, false, 121},
        {"end of answers, record asked", 121, true, 121},
        {"record delivered and asked", 2200, true, 102},
    };
    for (const auto &c : cases) {
        nextRc = c.apiRc;
        // The record shares its address with the block's buffer. For the rows without a request,
        // null switches the conversion off.
        QELS_qryRespBackupData *resp =
            c.askRecord ? reinterpret_cast<QELS_qryRespBackupData *>(buf) : nullptr;
        EXPECT_EQ(api.dzpmGetNextQObj(ZpmApiStatusObjP, 1, &blk, resp), c.rc) << c.label;
        EXPECT_EQ(seen.ptr, &blk) << c.label;
    }
}

TEST_F(ApiWrappers, EachCallIsTimedIntoTheStatusRecord) {
    // Calls of 5, 7 and 0 ms, then a session-less end that must not read
    // the clock (it would take the last 1000 ms pair).
    ScriptedClock clock(
        {{10, 0}, {10, 5000}, {10, 995000}, {11, 2000}, {12, 0}, {12, 0}, {20, 0}, {21, 0}});
    // Each timed call takes two readings, given in seconds and microseconds. The second pair
    // crosses a full second: from 10.995000 to 11.002000 is 7 ms.
    for (int i = 0; i < 3; ++i) api.dzpmTerminate(ZpmApiStatusObjP, 1);
    api.dzpmTerminate(ZpmApiStatusObjP, 0);
    // 5 + 7 + 0 ms. Six of the eight readings are used up, two for each of the three calls.
    EXPECT_DOUBLE_EQ(qarnApiStatus.m_totalMs, 12.0);
    EXPECT_EQ(clock.readingsTaken(), 6u);
}

// A missing entry point must end in a return code, not in a call through a null pointer. The
// terminate pointer is cleared by hand; the fixture never binds the one behind dzpmLogMessage.
TEST_F(ApiWrappers, UnboundEntryPointAnswersNotLoaded) {
    DZpmApi::m_fnzpmTerminateP = nullptr;
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 1), ZPMAPI_RC_NOT_LOADED);
    EXPECT_EQ(api.dzpmLogMessage(ZpmApiStatusObjP, nullptr, nullptr), ZPMAPI_RC_NOT_LOADED);
    unsigned int key[ZPM_DES_KEY_WORDS] = {5};
    char node[] = "NODE";
    // The result of this call isn't looked at, so the untouched first key word is the sign that
    // nothing was done.
    api.dzpmCreateDesKeyEx(ZpmApiStatusObjP, key, node);
    EXPECT_EQ(key[0], 5u);
    EXPECT_EQ(QarnFunctionNotLoaded(), ZPMAPI_RC_NOT_LOADED);
}

// Gives the trace test a fixed negative code, so that the exit line has a sign to print.
dsInt16_t answerMinus50(dsUint32_t) {
    return -50;
}

// Doesn't use the fixture, so it binds and clears its one entry point itself.
TEST(ApiTrace, WrapperFrameAndElapsedTime) {
    // One pair of readings, 5000 microseconds apart, which the trace reports as 5 milliseconds.
    ScriptedClock clock({{1, 0}, {1, 5000}});
    DZpmApi::m_fnzpmTerminateP = answerMinus50;
    ApiTraceCapture trace("API PERFORMANCE");
    DZpmApiDL api;
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 3), -50);
    // Clearing here makes the next wrapper call take the unbound path, so one trace holds both a
    // completed call and a call that is not loaded.
    DZpmApi::ClearPointers();
    EXPECT_EQ(api.dzpmBeginTxn(ZpmApiStatusObjP, 3), ZPMAPI_RC_NOT_LOADED);
    expectInOrder(trace.text(), {
                                    "Enter DZpmApi::dzpmTerminate()\n",
                                    "Elapsed milliseconds 5, for RVK Api call \n",
                                    "Exit DZpmApi::dzpmTerminate(), rc = -50\n",
                                    "Enter DZpmApi::dzpmBeginTxn()\n",
                                    "Qarn function not loaded\n",
                                    "Exit DZpmApi::dzpmBeginTxn(), rc = 104\n",
                                });
}

TEST(ApiTrace, InitExNamesTheProductLevel) {
    // A lambda without captures converts to the plain function pointer that the entry point needs.
    DZpmApi::m_fnzpmInitExP = [](dsUint32_t *, zpmInitExIn_t *, zpmInitExOut_t *) -> dsInt16_t {
        return 0;
    };
    ApiTraceCapture trace("API");
    DZpmApiDL api;
    // The version pointer stays null, so the level in the trace line can't come from the caller.
    zpmInitExIn_t in{};
    zpmInitExOut_t out{};
    in.stVersion = zpmInitExInVersion;
    dsUint32_t h = 0;
    api.dzpmInitEx(ZpmApiStatusObjP, &h, &in, &out);
    DZpmApi::ClearPointers();
    expectInOrder(trace.text(), {"DZpmApi::dzpmInitEx(): qelVersion = 7/1/3/0\n"});
}

// The server-object fixture's store and client options, with the loading
// and set-up left to the test.
class ApiRoundTrip : public qarntest::QarnSession {
protected:
    // Tells the base fixture not to load the library, because loading and unloading are part of
    // what this test checks.
    bool loadsApi() const override { return false; }
    std::string clientOptions() const override { return "SERVERNAME APITEST\n"; }
    // Zeroes the whole name first, so no stray bytes are left behind the strings. The filespace
    // and high-level parts are fixed, and only the low-level part varies.
    static void objName(S_zpmObjName &n, const char *ll) {
        memset(&n, 0, sizeof(n));
        snprintf(n.fs, sizeof(n.fs), "%s", "/zevodir");
        snprintf(n.hl, sizeof(n.hl), "%s", "/");
        snprintf(n.ll, sizeof(n.ll), "%s", ll);
        n.objType = ZPM_OBJ_FILE;
    }
};

// The order matters: load, set up the environment, open the session, then work inside it, and take
// everything down in reverse. Steps that later ones depend on use ASSERT, so a failure stops the
// test before an unusable handle is passed on.
TEST_F(ApiRoundTrip, SendCommitQueryRestore) {
    QARN_CHILD_ONLY();
    gZpmApiObjP = new DZpmApiDL();
    DZpmApi &api = *gZpmApiObjP;
    // Binds the entry points. Until it has succeeded, the wrappers have no library to call.
    ASSERT_EQ(gZpmApiObjP->Setup(), 0);
    // The stand-in keeps its process state in a singleton that it never
    // frees; a second reference keeps it mapped after Cleanup, so the leak
    // checker still sees that state as reachable.
    keepMapped = dlopen(ZPMAPI_LIBRARY_NAME, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD never loads anything, it only finds a library that is already mapped. So a
    // non-null result also proves that Setup loaded it under this name.
    ASSERT_NE(keepMapped, nullptr);

    zpmApiVersionEx level;
    memset(&level, 0, sizeof(level));
    // The caller sets the structure version before the call. The same goes for the other versioned
    // records below, each after its memset.
    level.stVersion = zpmApiVersionExVersion;
    api.dzpmQueryApiVersionEx(st, &level);
    EXPECT_GE(level.version * 10000 + level.release * 1000 + level.level * 100 + level.subLevel,
              71300);

    S_envSetUp env;
    memset(&env, 0, sizeof(env));
    env.stVersion = envSetUpVersion;
    // Points the environment at the option file and log directory in the fixture's own directory,
    // so the run doesn't depend on the machine's configuration.
    snprintf(env.zpmiConfig, sizeof(env.zpmiConfig), "%s/client.opt", dir.c_str());
    snprintf(env.zpmiLog, sizeof(env.zpmiLog), "%s", dir.c_str());
    snprintf(env.logName, sizeof(env.logName), "%s", "qeloerror.log");
    ASSERT_EQ(api.dzpmSetUp(st, 1, &env), 0);

    zpmApiVersionEx apiVer{zpmApiVersionExVersion, 7, 1, 3, 0};
    zpmInitExIn_t in;
    zpmInitExOut_t out;
    memset(&in, 0, sizeof(in));
    memset(&out, 0, sizeof(out));
    in.stVersion = zpmInitExInVersion;
    in.apiVersionExP = &apiVer;
    // Writable arrays, because the record takes non-const char pointers, to which a string literal
    // doesn't convert.
    char node[] = "NODE1", pw[] = "secret1", app[] = "QEL Oracle SUN";
    in.clientNodeNameP = node;
    in.clientPasswordP = pw;
    in.applicationTypeP = app;
    out.stVersion = zpmInitExOutVersion;
    ASSERT_EQ(api.dzpmInitEx(st, &h, &in, &out), 0);
    ASSERT_NE(h, 0u);

    S_regFSData reg;
    memset(&reg, 0, sizeof(reg));
    reg.stVersion = regFSDataVersion;
    char fs[] = "/zevodir", fsType[] = "ORACLE";
    reg.fsName = fs;
    reg.fsType = fsType;
    dsInt16_t rc = api.dzpmRegisterFS(st, h, &reg);
    // Both codes are fine, since the filespace may already be registered and the steps below only
    // need it to exist.
    EXPECT_TRUE(rc == 0 || rc == ZPM_RC_FS_ALREADY_REGED) << rc;

    // Send one object of two blocks and commit it.
    std::string data(6000, 'x');
    // The alphabet repeats every 26 bytes, which doesn't divide 4096: the second block starts with
    // 'o' (4096 % 26 = 14). Blocks that are lost, repeated or swapped therefore change the text.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    S_zpmObjName name;
    objName(name, "/piece_1");
    // Binding, sending and the end of the send all lie between this call and dzpmEndTxn, which
    // commits the object.
    ASSERT_EQ(api.dzpmBeginTxn(st, h), 0);
    mcBindKey key;
    memset(&key, 0, sizeof(key));
    key.stVersion = mcBindKeyVersion;
    // Binds the name to a management class for the same name that is sent below.
    ASSERT_EQ(api.dzpmBindMC(st, h, &name, stBackup, &key), 0);
    ObjAttr attr;
    memset(&attr, 0, sizeof(attr));
    attr.stVersion = ObjAttrVersion;
    // The size is announced before the data is sent, and the query further down expects to get
    // this number back.
    attr.sizeEstimate.lo = static_cast<dsUint32_t>(data.size());
    char info[] = "stStream";
    attr.objInfo = info;
    // Leaves out the terminating zero, so 8 bytes are stored for "stStream". The reader has to go
    // by the length, as the query check does.
    attr.objInfoLength = sizeof(info) - 1;
    ASSERT_EQ(api.dzpmSendObj(st, h, stBackupMountWait, nullptr, &name, &attr, nullptr), 0);
    // 6000 bytes make two blocks, 4096 and then 1904. The min keeps the last one from reaching
    // past the end of the data.
    for (size_t off = 0; off < data.size(); off += 4096) {
        DataBlk blk;
        memset(&blk, 0, sizeof(blk));
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = static_cast<dsUint32_t>(std::min<size_t>(4096, data.size() - off));
        // Points straight into the string, which must not change or be resized while the block is
        // in use.
        blk.bufferPtr = &data[off];
        ASSERT_EQ(api.dzpmSendData(st, h, &blk), 0);
    }
    dsStruct64_t sent{}, compressed{}, lanFree{}, dedupSize{};
    int isCompressed = -1, isDedup = -1;
    unsigned char encr = 0xff;
    ASSERT_EQ(api.dzpmEndSendObjEx(st, h, &sent, &compressed, &lanFree, &isCompressed, &encr,
                                   &isDedup, &dedupSize),
              0);
    EXPECT_EQ(sent.hi, 0u);
    EXPECT_EQ(sent.lo, data.size());
    // Starts at 99, so the 0 checked below must have been written by the commit.
    dsUint16_t reason = 99;
    ASSERT_EQ(api.dzpmEndTxn(st, h, ZPM_VOTE_COMMIT, &reason), 0);
    EXPECT_EQ(reason, 0);

    // Query it back: one active record, then the end answer.
    qryBackupData q;
    // Asks for the active version under exactly the name that was sent, so a single record is
    // expected.
    memset(&q, 0, sizeof(q));
    q.stVersion = qryBackupDataVersion;
    q.objName = &name;
    q.objState = ZPM_ACTIVE;
    ASSERT_EQ(api.dzpmBeginQuery(st, h, qtBackup, &q), 0);
    S_qryRespBackupData resp;
    DataBlk qblk;
    memset(&qblk, 0, sizeof(qblk));
    qblk.stVersion = DataBlkVersion;
    // The record is received as raw bytes in a general data block, so the buffer length has to be
    // the size of the structure.
    qblk.bufferLen = sizeof(resp);
    qblk.bufferPtr = reinterpret_cast<char *>(&resp);
    // This code means that a record was delivered. With null as the last argument no conversion is
    // asked for, and resp holds the API's own layout.
    ASSERT_EQ(api.dzpmGetNextQObj(st, h, &qblk, nullptr), ZPM_RC_MORE_DATA);
    EXPECT_STREQ(resp.objName.ll, "/piece_1");
    EXPECT_EQ(resp.sizeEstimate.lo, data.size());
    EXPECT_EQ(std::string(resp.objInfo, resp.objInfolen), "stStream");
    // The second call finds nothing more, which proves that there was just one match. The query is
    // still open and has to be ended.
    EXPECT_EQ(api.dzpmGetNextQObj(st, h, &qblk, nullptr), ZPM_RC_FINISHED);
    EXPECT_EQ(api.dzpmEndQuery(st, h), 0);

    // Restore it by its object id.
    dsStruct64_t ids[1] = {resp.objId};
    zpmGetList list;
    memset(&list, 0, sizeof(list));
    list.stVersion = zpmGetListVersion;
    // The list refers to the ids array instead of holding the ids, so the array must live until
    // the restore has ended.
    list.numObjId = 1;
    list.objId = ids;
    ASSERT_EQ(api.dzpmBeginGetData(st, h, 1, gtBackup, &list), 0);
    // No data block is passed, so all bytes arrive through the dzpmGetData calls in the loop.
    ASSERT_EQ(api.dzpmGetObj(st, h, &ids[0], nullptr), ZPM_RC_MORE_DATA);
    std::string back;
    std::vector<char> buf(4096);
    for (;;) {
        DataBlk blk;
        memset(&blk, 0, sizeof(blk));
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = static_cast<dsUint32_t>(buf.size());
        blk.bufferPtr = buf.data();
        rc = api.dzpmGetData(st, h, &blk);
        ASSERT_TRUE(rc == ZPM_RC_MORE_DATA || rc == ZPM_RC_FINISHED) << rc;
        // Appended before the end code is tested, because the final answer can carry data too.
        // Only numBytes bytes count, as the buffer may not be full.
        back.append(buf.data(), blk.numBytes);
        if (rc == ZPM_RC_FINISHED) break;
    }
    EXPECT_EQ(back, data);
    // Closes the object first and then the restore that contains it, the reverse of how they were
    // opened.
    EXPECT_EQ(api.dzpmEndGetObj(st, h), 0);
    EXPECT_EQ(api.dzpmEndGetData(st, h), 0);

    // A code's text comes from the library while it is loaded.
    char msg[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
    EXPECT_EQ(api.dzpmRCMsg(st, h, ZPM_RC_NO_MATCH, msg), 0);
    // Neither empty nor the wrappers' own fallback text, so the message really came from the
    // loaded library.
    EXPECT_STRNE(msg, "");
    EXPECT_STRNE(msg, ZPMAPI_NOT_LOADED_TEXT);

    // The session ends before the environment is cleaned up, and both while the library is still
    // bound.
    EXPECT_EQ(api.dzpmTerminate(st, h), 0);
    EXPECT_EQ(api.dzpmCleanUp(st, 1), 0);
    EXPECT_EQ(st->m_inApiCall, 0);
    // Uses the real clock, so the calls may be too short to measure and only a negative total
    // would be wrong.
    EXPECT_GE(st->m_totalMs, 0.0);

    // The channel's clean-up: unload, delete; later look-ups still answer.
    EXPECT_EQ(gZpmApiObjP->Cleanup(), 0);
    delete gZpmApiObjP;
    gZpmApiObjP = nullptr;
    DZpmApiDL late;
    // The entry points are static, so this new object sees them unbound as well. The code says so,
    // and the buffer gets the fixed text in place of the library's message from before.
    EXPECT_EQ(late.dzpmRCMsg(st, 0, ZPM_RC_NO_MATCH, msg), ZPMAPI_RC_NOT_LOADED);
    EXPECT_STREQ(msg, ZPMAPI_NOT_LOADED_TEXT);
}

}  // namespace
