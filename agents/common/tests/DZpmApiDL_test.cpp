// Loading and unloading of the API library, what the wrappers answer
// while it is not loaded, and the loader's trace lines under TR_API.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/tests/api_child_run.h"
#include "agents/common/tests/api_trace_capture.h"

namespace {

// The access object holds the node's password: no copy of it can be made.
static_assert(!std::is_copy_constructible<DZpmApiDL>::value &&
                  !std::is_copy_assignable<DZpmApiDL>::value,
              "the API access object is not copied");

// Names of the entry points that are null (or, with bound=true, not null).
std::vector<std::string> entryPointsWhere(bool bound) {
    std::vector<std::string> names;
#define ZPM_API_FN(name, ret, params, args) \
    if ((DZpmApi::m_fn##name##P != nullptr) == bound) names.push_back(#name);
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    return names;
}

size_t entryPointCount() {
    size_t n = 0;
#define ZPM_API_FN(name, ret, params, args) ++n;
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    return n;
}

bool libraryIsMapped() {
    void *h = dlopen(ZPMAPI_LIBRARY_NAME, RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
}

// What the wrappers answer while nothing is bound: 104, no crash, the void
// ones leave their records alone, the text look-ups give the fixed text.
void expectNotLoadedAnswers() {
    DZpmApiDL api;
    EXPECT_EQ(api.dzpmBeginTxn(ZpmApiStatusObjP, 1), ZPMAPI_RC_NOT_LOADED);
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 1), ZPMAPI_RC_NOT_LOADED);
    EXPECT_EQ(api.dzpmCleanUp(ZpmApiStatusObjP, 1), ZPMAPI_RC_NOT_LOADED);
    dsUint16_t reason = 77;
    EXPECT_EQ(api.dzpmEndTxn(ZpmApiStatusObjP, 1, ZPM_VOTE_COMMIT, &reason), ZPMAPI_RC_NOT_LOADED);
    EXPECT_EQ(reason, 77);

    zpmApiVersionEx v;
    memset(&v, 0, sizeof(v));
    api.dzpmQueryApiVersionEx(ZpmApiStatusObjP, &v);
    EXPECT_EQ(v.version, 0);

    char msg[ZPM_MAX_RC_MSG_LENGTH + 1] = "stale";
    EXPECT_EQ(api.dzpmRCMsg(ZpmApiStatusObjP, 0, 2302, msg), ZPMAPI_RC_NOT_LOADED);
    EXPECT_STREQ(msg, "RVK API is not loaded");

    zpmRCMsgIn_t in;
    zpmRCMsgOut_t out;
    memset(&in, 0, sizeof(in));
    memset(&out, 0, sizeof(out));
    EXPECT_EQ(api.dzpmRCMsgEx(ZpmApiStatusObjP, &in, &out), ZPMAPI_RC_NOT_LOADED);
    EXPECT_STREQ(out.msg, "RVK API is not loaded");
    EXPECT_EQ(qarnApiStatus.m_inApiCall, 0);
}

struct LoadCase {
    const char *label;
    const char *libDir;  // under <build>/tests/apifake
    int rc;
    const char *reason;  // part of the loader's reason kept for the error log
};

void PrintTo(const LoadCase &c, std::ostream *os) {
    *os << c.label;
}

class ApiLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ApiLoad, BindsAllOrNothing) {
    const LoadCase &c = GetParam();
    if (!inChildWithLibraryPath(qelotest::buildPath(std::string("tests/apifake/") + c.libDir)))
        return;
    DZpmApiDL api;
    ASSERT_EQ(api.Setup(), c.rc) << c.label;
    if (c.rc == 0) {
        EXPECT_NE(DZpmApiDL::m_hQarnDll, nullptr);
        EXPECT_EQ(entryPointsWhere(false), std::vector<std::string>{});
        EXPECT_EQ(DZpmApi::m_fnzpmLogMessageP, nullptr);  // has no row: never bound
        // The calls reach the loaded library.
        zpmApiVersionEx v;
        memset(&v, 0, sizeof(v));
        api.dzpmQueryApiVersionEx(ZpmApiStatusObjP, &v);
        EXPECT_EQ(v.version * 1000 + v.release * 100 + v.level * 10 + v.subLevel, 9876);
        char msg[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
        EXPECT_EQ(api.dzpmRCMsg(ZpmApiStatusObjP, 0, 5, msg), 0);
        EXPECT_STREQ(msg, "fake library text 5");
        EXPECT_EQ(api.dzpmLogMessage(ZpmApiStatusObjP, nullptr, nullptr), ZPMAPI_RC_NOT_LOADED);
        EXPECT_STREQ(DZpmApiDL::LoadFailurePath(), "");
        EXPECT_STREQ(DZpmApiDL::LoadFailureReason(), "");
    } else {
        // The cause names the library and says why, for the error log.
        const std::string path = DZpmApiDL::LoadFailurePath();
        if (std::string(c.libDir) == "none")
            EXPECT_EQ(path, ZPMAPI_LIBRARY_NAME);
        else
            EXPECT_EQ(path, qelotest::buildPath(std::string("tests/apifake/") + c.libDir) + "/" +
                                ZPMAPI_LIBRARY_NAME);
        EXPECT_NE(std::string(DZpmApiDL::LoadFailureReason()).find(c.reason), std::string::npos)
            << DZpmApiDL::LoadFailureReason();
        // Closed again, and not one entry point was bound.
        EXPECT_EQ(DZpmApiDL::m_hQarnDll, nullptr);
        EXPECT_FALSE(libraryIsMapped());
        EXPECT_EQ(entryPointsWhere(true), std::vector<std::string>{});
        expectNotLoadedAnswers();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ApiLoad,
    ::testing::Values(LoadCase{"library missing", "none", ZPMAPI_RC_NOT_LOADED,
                               "cannot open shared object"},
                      LoadCase{"lacks the first name", "lacks_zpmBeginGetData",
                               ZPMAPI_RC_NOT_LOADED, "undefined symbol: zpmBeginGetData"},
                      LoadCase{"lacks a middle name", "lacks_zpmInitEx", ZPMAPI_RC_NOT_LOADED,
                               "undefined symbol: zpmInitEx"},
                      LoadCase{"lacks only the last name", "lacks_zpmUpdateObj",
                               ZPMAPI_RC_NOT_LOADED, "undefined symbol: zpmUpdateObj"},
                      LoadCase{"complete", "full", 0, ""}),
    [](const ::testing::TestParamInfo<LoadCase> &i) { return std::string(i.param.libDir); });

TEST(ApiLoadLifecycle, CleanupUnloadsAndSetupLoadsAgain) {
    if (!inChildWithLibraryPath(qelotest::buildPath("tests/apifake/full"))) return;
    ASSERT_EQ(entryPointCount(), static_cast<size_t>(DZPMAPI_NAME_ROWS));

    // Before any Setup nothing is bound and calls answer 104.
    expectNotLoadedAnswers();

    DZpmApiDL first;
    ASSERT_EQ(first.Setup(), 0);
    void *handle = DZpmApiDL::m_hQarnDll;
    zpmBeginTxn_t boundBeginTxn = DZpmApi::m_fnzpmBeginTxnP;
    ASSERT_NE(boundBeginTxn, nullptr);

    // The handle and entry points are class-wide: a second object's Setup
    // finds the library loaded and keeps the binding.
    DZpmApiDL second;
    EXPECT_EQ(second.Setup(), 0);
    EXPECT_EQ(DZpmApiDL::m_hQarnDll, handle);
    EXPECT_EQ(DZpmApi::m_fnzpmBeginTxnP, boundBeginTxn);
    EXPECT_EQ(second.dzpmBeginTxn(ZpmApiStatusObjP, 1), 0);

    // Cleanup unloads and nulls every entry point; calls then answer 104.
    EXPECT_EQ(second.Cleanup(), 0);
    EXPECT_EQ(DZpmApiDL::m_hQarnDll, nullptr);
    EXPECT_FALSE(libraryIsMapped());
    EXPECT_EQ(entryPointsWhere(true), std::vector<std::string>{});
    expectNotLoadedAnswers();

    // Cleanup without a library still nulls and succeeds.
    EXPECT_EQ(first.Cleanup(), 0);
    EXPECT_EQ(entryPointsWhere(true), std::vector<std::string>{});

    // A later Setup loads and binds again.
    ASSERT_EQ(first.Setup(), 0);
    EXPECT_TRUE(libraryIsMapped());
    EXPECT_EQ(entryPointsWhere(false), std::vector<std::string>{});
    EXPECT_EQ(first.dzpmBeginTxn(ZpmApiStatusObjP, 1), 0);
    EXPECT_EQ(first.Cleanup(), 0);
}

TEST(ApiLoadLifecycle, AccessObjectIsDeletedThroughItsGlobal) {
    if (!inChildWithLibraryPath(qelotest::buildPath("tests/apifake/full"))) return;
    // The channel's start-up and clean-up, as they use the access object.
    ASSERT_EQ(gZpmApiObjP, nullptr);
    gZpmApiObjP = new DZpmApiDL();
    EXPECT_STREQ(gZpmApiObjP->GetApiName(), "RVK");
    ASSERT_EQ(gZpmApiObjP->Setup(), 0);
    EXPECT_EQ(gZpmApiObjP->dzpmEndQuery(ZpmApiStatusObjP, 3), 0);
    EXPECT_EQ(gZpmApiObjP->Cleanup(), 0);
    delete gZpmApiObjP;
    gZpmApiObjP = nullptr;
    EXPECT_EQ(DZpmApi::m_fnzpmEndQueryP, nullptr);
}

TEST(ApiLoadNames, NameTableFollowsTheFunctionList) {
    // Rows are NUL-padded names in binding order; spot the ends and a middle.
    EXPECT_STREQ(zpmApiNameTable[0], "zpmBeginGetData");
    EXPECT_STREQ(zpmApiNameTable[25], "zpmInitEx");
    EXPECT_STREQ(zpmApiNameTable[35], "zpmRCMsg");
    EXPECT_STREQ(zpmApiNameTable[DZPMAPI_NAME_ROWS - 1], "zpmUpdateObj");
    for (int row = 0; row < DZPMAPI_NAME_ROWS; ++row)
        EXPECT_LT(strlen(zpmApiNameTable[row]), static_cast<size_t>(DZPMAPI_NAME_ROW_SIZE)) << row;
}

TEST(ApiTrace, MissingLibraryIsTracedAndAnswers104) {
    if (!inChildWithLibraryPath(qelotest::buildPath("tests/apifake/none"))) return;
    ApiTraceCapture trace("API");
    DZpmApiDL api;
    EXPECT_EQ(api.Setup(), ZPMAPI_RC_NOT_LOADED);
    expectInOrder(trace.text(), {
                                    "Enter DZpmApiDL::Setup()\n",
                                    "Calling dlopen()\n",
                                    "ERROR: could not load the RVK API.\nerrno = ",
                                    ", dlerror() returned\n " ZPMAPI_LIBRARY_NAME,
                                    "Enter DZpmApiDL::Cleanup()\n",
                                    "RVK API is not loaded\n",
                                    "Exit DZpmApiDL::Cleanup(), rc = 0\n",
                                });
}

TEST(ApiTrace, LoadedAndAlreadyLoaded) {
    if (!inChildWithLibraryPath(qelotest::buildPath("tests/apifake/full"))) return;
    ApiTraceCapture trace("API");
    DZpmApiDL api;
    EXPECT_EQ(api.Setup(), 0);
    EXPECT_EQ(api.Setup(), 0);
    EXPECT_EQ(api.Cleanup(), 0);
    expectInOrder(trace.text(), {
                                    "RVK API loaded successfully\n",
                                    "Exit DZpmApiDL::Setup(), rc = 0\n",
                                    "Enter DZpmApiDL::Setup()\n",
                                    "RVK API already loaded\n",
                                    "Enter DZpmApiDL::Cleanup()\n",
                                    "Exit DZpmApiDL::Cleanup(), rc = 0\n",
                                });
}

}  // namespace
