// The trace lines of the loader and the wrappers, under TR_API and
// TR_PERFORMANCE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/tests/api_child_run.h"
#include "agents/common/tests/api_scripted_clock.h"
#include "agents/common/tests/api_trace_capture.h"

namespace {

// Finds the parts in order, with gaps allowed between them. Inside this unnamed namespace the name
// hides the global inline function of the same name from api_trace_capture.h, so the tests below
// call this one.
void expectInOrder(const std::string &text, const std::vector<std::string> &parts) {
    size_t at = 0;
    for (const auto &p : parts) {
        size_t found = text.find(p, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: \"" << p << "\"\n--- trace:\n"
                                            << text;
        // EXPECT_NE does not end the function. Without this return, npos plus the part's length
        // would wrap round: a part of 10 characters would set at to 9, and later parts would be
        // searched from near the start.
        if (found == std::string::npos) return;
        at = found + p.size();
    }
}

TEST(ApiTrace, MissingLibraryIsTracedAndAnswers104) {
    if (!inChildWithLibraryPath(qelotest::buildPath("tests/apifake/none"))) return;
    ApiTraceCapture trace("API");
    DZpmApiDL api;
    // The test calls only Setup() and text() ends tracing before api is destroyed, so the
    // Cleanup() lines expected below must come from the failing Setup() itself. That inner cleanup
    // ends with 0 while Setup() still answers 104.
    EXPECT_EQ(api.Setup(), ZPMAPI_RC_NOT_LOADED);
    // The errno value and the rest of the dlerror() text depend on the system, so the parts stop
    // short of them.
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
    // The second part is the exit of the first Setup(). The search resumes behind it, so the next
    // "Enter" line can only belong to the second call.
    expectInOrder(trace.text(), {
                                    "RVK API loaded successfully\n",
                                    "Exit DZpmApiDL::Setup(), rc = 0\n",
                                    "Enter DZpmApiDL::Setup()\n",
                                    "RVK API already loaded\n",
                                    "Enter DZpmApiDL::Cleanup()\n",
                                    "Exit DZpmApiDL::Cleanup(), rc = 0\n",
                                });
}

dsInt16_t answerMinus50(dsUint32_t) {
    return -50;
}

TEST(ApiTrace, WrapperFrameAndElapsedTime) {
    // From 1 s 0 us to 1 s 5000 us is 5 ms, the figure expected in the trace.
    ScriptedClock clock({{1, 0}, {1, 5000}});
    DZpmApi::m_fnzpmTerminateP = answerMinus50;
    ApiTraceCapture trace("API PERFORMANCE");
    DZpmApiDL api;
    EXPECT_EQ(api.dzpmTerminate(ZpmApiStatusObjP, 3), -50);
    // With the pointers cleared, the next wrapper takes its not-loaded branch, and the fake does
    // not stay bound for later tests.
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
    // The return type is spelled out because a plain "return 0" would make the lambda return int,
    // and it would then not convert to the entry point's type.
    DZpmApi::m_fnzpmInitExP = [](dsUint32_t *, zpmInitExIn_t *, zpmInitExOut_t *) -> dsInt16_t {
        return 0;
    };
    ApiTraceCapture trace("API");
    DZpmApiDL api;
    zpmInitExIn_t in{};
    zpmInitExOut_t out{};
    in.stVersion = zpmInitExInVersion;
    dsUint32_t h = 0;
    api.dzpmInitEx(ZpmApiStatusObjP, &h, &in, &out);
    DZpmApi::ClearPointers();
    expectInOrder(trace.text(), {"DZpmApi::dzpmInitEx(): qelVersion = 7/1/3/0\n"});
}

}  // namespace
