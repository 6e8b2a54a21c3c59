// What the wrappers hand to the API and back: arguments unchanged, records
// built by the wrappers, the few argument rules, and the timing of each call.
// The entry points are pointed at recording fakes; no library is loaded.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/tests/api_scripted_clock.h"

namespace {

// What the last fake saw.
struct Seen {
    int calls = 0;
    // -1 means that fakeTerminate has not run, which neither 0 nor 1 could tell apart from a real
    // flag value.
    int inCallDuringCall = -1;
    dsUint32_t handle = 0;
    const void *ptr = nullptr;
    // Starts as a non-null marker, so a null found here was really passed by the wrapper. The
    // marker is only compared, not dereferenced.
    char *password = reinterpret_cast<char *>(1);
    zpmInitExIn_t initIn{};
    // A copy of the record behind appVersionP. The wrapper may point at a record that lives only
    // as long as the call, so the tests must not follow the pointer in initIn afterwards.
    zpmAppVersion appVersion{};
    bool appVersionSeen = false;
    zpmEndSendObjExIn_t sendExIn{};
    dsUint16_t sendExOutVersion = 0;
    zpmEndTxnExIn_t txnExIn{};
    dsUint16_t txnExOutVersion = 0;
    zpmEndGetDataExIn_t getExIn{};
    dsUint16_t getExOutVersion = 0;
};
// Global because the entry points are plain function pointers, which leave the fakes no other way
// to reach the test's state.
Seen seen;
dsInt16_t nextRc = 0;

dsInt16_t fakeTerminate(dsUint32_t h) {
    ++seen.calls;
    seen.handle = h;
    // Sampled from inside the call, the one moment when the wrapper's in-call flag can be seen
    // set.
    seen.inCallDuringCall = qarnApiStatus.m_inApiCall;
    return nextRc;
}

dsInt16_t fakeInitEx(dsUint32_t *hP, zpmInitExIn_t *in, zpmInitExOut_t *) {
    ++seen.calls;
    seen.initIn = *in;
    seen.appVersionSeen = in->appVersionP != nullptr;
    // Below version 5 the pointer is recorded in initIn but not followed.
    if (in->appVersionP != nullptr && in->stVersion >= 5) seen.appVersion = *in->appVersionP;
    *hP = 42;
    return nextRc;
}

dsInt16_t fakeInit(dsUint32_t *hP, zpmApiVersion *, char *, char *, char *pw, char *, char *,
                   char *) {
    ++seen.calls;
    seen.password = pw;
    *hP = 7;
    return nextRc;
}

dsInt16_t fakeSendData(dsUint32_t h, DataBlk *blk) {
    ++seen.calls;
    seen.handle = h;
    // Keeps the address and not the contents, so a test can tell the caller's own block from a
    // copy.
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

dsInt16_t fakeEndSendObjEx(zpmEndSendObjExIn_t *in, zpmEndSendObjExOut_t *out) {
    ++seen.calls;
    seen.sendExIn = *in;
    // Read before the results are filled in: the wrapper has to set the version of the output
    // record before it calls.
    seen.sendExOutVersion = out->stVersion;
    // The halves run from 1 to 8 across the four sizes, so a swapped field or a swapped hi and lo
    // shows up in the comparison.
    out->totalBytesSent = s64(1, 2);
    out->totalCompressSize = s64(3, 4);
    out->totalLFBytesSent = s64(5, 6);
    out->objCompressed = 1;
    out->encryptionType = ZPM_ENCRYPT_AES_128BIT;
    out->objDeduplicated = 1;
    out->totalDedupSize = s64(7, 8);
    return nextRc;
}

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
    // Differs from the 4 of fakeEndTxnEx because one test passes the same reason variable to both
    // calls, and a value left over from the first must not pass for the second.
    out->reason = 6;
    out->totalLFBytesRecv = s64(11, 12);
    return nextRc;
}

class ApiWrappers : public ::testing::Test {
protected:
    // The entry points, the status record and the fakes' state are shared by the whole process, so
    // each test starts by resetting them. The fresh status record also puts the time total back to
    // its initial value.
    void SetUp() override {
        seen = Seen();
        nextRc = 0;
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
    // Unbinds the fakes and gives the clock back, so that nothing set here reaches tests outside
    // this fixture.
    void TearDown() override {
        DZpmApi::ClearPointers();
        DIfcTimeUtil::setClock(nullptr);
    }
    // Setup() is not called on it; the wrappers work from the pointers bound in SetUp().
    DZpmApiDL api;
};

TEST_F(ApiWrappers, CodesComeBackUnchanged) {
    for (dsInt16_t rc : {0, -50, 121, 157, 2200, 2302, -1}) {
        nextRc = rc;
        EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 5), rc);
        EXPECT_EQ(seen.handle, 5u);
    }
    // The flag is 1 while the entry point runs and 0 again once the wrapper returns, here after a
    // call that answered -1.
    EXPECT_EQ(seen.inCallDuringCall, 1);
    EXPECT_EQ(qarnApiStatus.m_inApiCall, 0);
}

TEST_F(ApiWrappers, TerminateWithoutSessionCallsNothing) {
    qarnApiStatus.m_totalMs = 3.0;
    // Would come back as the result if the fake were reached. Handle 0 must give 0 instead, with
    // no call counted and no time added to the 3.0 ms.
    nextRc = 2014;
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 0), 0);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_DOUBLE_EQ(qarnApiStatus.m_totalMs, 3.0);
}

TEST_F(ApiWrappers, InitExPointsNewRecordsAtTheProductLevel) {
    // The fives differ from the product level 7/1/3/0, so it is clear whose record the fake
    // received.
    zpmAppVersion callersOwn{1, 5, 5, 5, 5};
    struct Case {
        const char *label;
        dsUint16_t stVersion;
        bool expectOurs;
    };
    // Versions 4 and 5 sit on either side of the limit from which the wrapper puts in its own
    // record.
    const std::vector<Case> cases = {
        {"version 5 gets the product level", 5, true},
        {"version 6 gets the product level", 6, true},
        {"version 4 is passed as set", 4, false},
        {"version 1 is passed as set", 1, false},
    };
    for (const auto &c : cases) {
        seen = Seen();
        zpmInitExIn_t in;
        zpmInitExOut_t out;
        memset(&in, 0, sizeof(in));
        memset(&out, 0, sizeof(out));
        in.stVersion = c.stVersion;
        in.appVersionP = &callersOwn;
        dsUint32_t h = 0;
        EXPECT_EQ(api.dzpmInitEx(ZpmApiStatusObjP, &h, &in, &out), 0) << c.label;
        // 42 is written by the fake through the handle pointer, so the caller's own variable was
        // passed on.
        EXPECT_EQ(h, 42u) << c.label;
        if (c.expectOurs) {
            EXPECT_NE(seen.initIn.appVersionP, &callersOwn) << c.label;
            const zpmAppVersion &v = seen.appVersion;
            EXPECT_EQ(std::vector<int>({v.stVersion, v.applicationVersion, v.applicationRelease,
                                        v.applicationLevel, v.applicationSubLevel}),
                      std::vector<int>({1, 7, 1, 3, 0}))
                << c.label;
            // The caller's record gets its own pointer back, none into the call.
            EXPECT_EQ(in.appVersionP, &callersOwn) << c.label;
        } else {
            EXPECT_EQ(seen.initIn.appVersionP, &callersOwn) << c.label;
            EXPECT_EQ(in.appVersionP, &callersOwn) << c.label;
        }
    }
}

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
        // Compares pointers, not text: a given password must arrive as the caller's own buffer,
        // while an empty one becomes null.
        EXPECT_EQ(seen.password, c.expected) << c.label;
    }
}

TEST_F(ApiWrappers, DataBlockIsHandedOverInPlace) {
    char buf[64];
    DataBlk blk{DataBlkVersion, sizeof(buf), 0, buf};
    EXPECT_EQ(api.dzpmSendData(ZpmApiStatusObjP, 9, &blk), 0);
    EXPECT_EQ(seen.ptr, &blk);
    // The block still points at the caller's buffer after the call, so the wrapper did not swap in
    // one of its own.
    EXPECT_EQ(blk.bufferPtr, buf);
}

TEST_F(ApiWrappers, EndSendObjExBuildsRecordsAndCopiesSevenResults) {
    dsStruct64_t sent{}, compressed{}, lanFree{}, dedup{};
    int isCompressed = 0, isDedup = 0;
    unsigned char encr = 0;
    // A nonzero code on purpose: the results must be copied out to the caller even when the call
    // does not answer 0.
    nextRc = 2302;
    EXPECT_EQ(api.dzpmEndSendObjEx(ZpmApiStatusObjP, 31, &sent, &compressed, &lanFree,
                                   &isCompressed, &encr, &isDedup, &dedup),
              2302);
    // The caller passes only a handle and result pointers, so the versions, 1 for the input and 3
    // for the output record, come from the wrapper.
    EXPECT_EQ(seen.sendExIn.stVersion, 1);
    EXPECT_EQ(seen.sendExIn.zpmHandle, 31u);
    EXPECT_EQ(seen.sendExOutVersion, 3);
    EXPECT_EQ(std::vector<dsUint32_t>({sent.hi, sent.lo, compressed.hi, compressed.lo, lanFree.hi,
                                       lanFree.lo, dedup.hi, dedup.lo}),
              std::vector<dsUint32_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(isCompressed, 1);
    EXPECT_EQ(encr, ZPM_ENCRYPT_AES_128BIT);
    EXPECT_EQ(isDedup, 1);
}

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
    // The same reason variable goes in again and has to change from 4 to 6.
    EXPECT_EQ(api.dzpmEndGetDataEx(ZpmApiStatusObjP, 13, &reason, &lf), 0);
    EXPECT_EQ(seen.getExIn.stVersion, 1);
    EXPECT_EQ(seen.getExIn.zpmHandle, 13u);
    EXPECT_EQ(seen.getExOutVersion, 1);
    EXPECT_EQ(reason, 6);
    EXPECT_EQ(lf.hi, 11u);
    EXPECT_EQ(lf.lo, 12u);
}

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
        // The buffer serves only as a non-null pointer that asks for a record; its contents are
        // not checked.
        QELS_qryRespBackupData *resp =
            c.askRecord ? reinterpret_cast<QELS_qryRespBackupData *>(buf) : nullptr;
        // Code 102 replaces the API's own only when a record was both delivered (2200) and asked
        // for. With 121 there is nothing to convert, so the code passes through even when a record
        // is asked for.
        EXPECT_EQ(api.dzpmGetNextQObj(ZpmApiStatusObjP, 1, &blk, resp), c.rc) << c.label;
        EXPECT_EQ(seen.ptr, &blk) << c.label;
    }
}

TEST_F(ApiWrappers, EachCallIsTimedIntoTheStatusRecord) {
    // Calls of 5, 7 and 0 ms, then a session-less end that must not read
    // the clock (it would take the last 1000 ms pair).
    ScriptedClock clock(
        {{10, 0}, {10, 5000}, {10, 995000}, {11, 2000}, {12, 0}, {12, 0}, {20, 0}, {21, 0}});
    // Each call takes two readings. The second pair crosses a full second: 10 s 995000 us to 11 s
    // 2000 us is 7 ms, so the seconds must count in the difference as well as the microseconds.
    for (int i = 0; i < 3; ++i) api.dzpmTerminate(ZpmApiStatusObjP, 1);
    api.dzpmTerminate(ZpmApiStatusObjP, 0);
    // The status record adds the calls up: 5 + 7 + 0 = 12. Had the call with handle 0 been timed,
    // the pair 20 s and 21 s would have made it 1012, with 8 readings taken.
    EXPECT_DOUBLE_EQ(qarnApiStatus.m_totalMs, 12.0);
    EXPECT_EQ(clock.readingsTaken(), 6u);
}

TEST_F(ApiWrappers, UnboundEntryPointAnswersNotLoaded) {
    DZpmApi::m_fnzpmTerminateP = nullptr;
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 1), ZPMAPI_RC_NOT_LOADED);
    // SetUp() binds no fake for this entry point, nor for the key call below, so both are unbound
    // without being cleared here.
    EXPECT_EQ(api.dzpmLogMessage(ZpmApiStatusObjP, nullptr, nullptr), ZPMAPI_RC_NOT_LOADED);
    unsigned int key[ZPM_DES_KEY_WORDS] = {5};
    char node[] = "NODE";
    api.dzpmCreateDesKeyEx(ZpmApiStatusObjP, key, node);
    // The key call's result is not looked at; the check is that the caller's key keeps its first
    // word when the entry point is unbound.
    EXPECT_EQ(key[0], 5u);
    EXPECT_EQ(QarnFunctionNotLoaded(), ZPMAPI_RC_NOT_LOADED);
}

}  // namespace
