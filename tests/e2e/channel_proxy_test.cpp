// sbtinit's output list and function table, with and without the
// proxy-copy library, and the announced interface version. These tests put
// a stand-in at the proxy-copy library's fixed path (or take it away), so
// they run one at a time (resource lock).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "agents/oracle/common/sbtapi.h"
#include "qelo_build_config.h"
#include "tests/e2e/channel_site.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectoryTree.h"

using namespace ch;
using namespace qelotest;

namespace {

// Each kind is a state of the proxy-copy path that a test sets up before sbtinit runs. Only the
// complete library adds output types 9 and 10 and fills the last ten slots of the function table;
// an incomplete one must give the same result as none at all.
enum ProxyKind { kNoProxy, kCompleteProxy, kIncompleteProxy };

// The old file is unlinked first, so the copy becomes a new file and a process that still has the
// former library mapped is not disturbed. The function returns void because ASSERT_TRUE needs
// that; a failure there leaves this function only, not the calling test.
void placeProxy(ProxyKind kind) {
    const std::string target = QELO_PROXY_COPY_LIB;
    unlink(target.c_str());
    if (kind == kNoProxy) return;
    ASSERT_TRUE(makeDirectories(target.substr(0, target.rfind('/'))));
    std::string src = buildDir() + (kind == kCompleteProxy ? "/lib/libqelopc_standin.so"
                                                           : "/lib/libqelopc_incomplete.so");
    writeFile(target, readFile(src));
}

struct ListCase {
    const char *label;
    ProxyKind proxy;
    const char *qelOracle;  // null: unset
    // Expected entry types in the order sbtinit lists them, the closing end entry included.
    std::vector<uint64_t> types;
    uint64_t apiVersion;
    std::string description;
};

void PrintTo(const ListCase &c, std::ostream *os) {
    *os << c.label;
}

const std::vector<uint64_t> kPlain = {3, 4, 5, 6, 7, 8, 1};
const std::vector<uint64_t> kWithProxy = {3, 4, 5, 6, 7, 8, 9, 10, 1};
const std::string kDesc = "Varnel: version 7.1.3.0";

// Only the exact value 2.1.10 lowers the announced version to 0x0101. The last case uses 2.1.1, a
// prefix of it, so a comparison of the leading characters alone would be caught.
const ListCase kCases[] = {
    {"no proxy library", kNoProxy, nullptr, kPlain, 0x0200, kDesc},
    {"proxy library", kCompleteProxy, nullptr, kWithProxy, 0x0200,
     kDesc + " Proxy Copy stand-in 1.0"},
    {"incomplete proxy library", kIncompleteProxy, nullptr, kPlain, 0x0200, kDesc},
    {"version 1.1 asked", kNoProxy, "2.1.10", kPlain, 0x0101, kDesc},
    {"other QEL_ORACLE value", kNoProxy, "2.1.1", kPlain, 0x0200, kDesc},
};

class OutputList : public ::testing::TestWithParam<ListCase> {};

TEST_P(OutputList, InProcess) {
    const ListCase &c = GetParam();
    Site site;
    ASSERT_EQ(0, site.initStatus());
    site.enter();
    if (c.qelOracle) setenv("QEL_ORACLE", c.qelOracle, 1);
    placeProxy(c.proxy);
    // Loaded first and with RTLD_GLOBAL, so that its symbols can serve libraries loaded later.
    // libvel itself stays local and is reached through its handle.
    ASSERT_NE(nullptr, dlopen((buildDir() + "/lib/libApiQX64.so").c_str(), RTLD_NOW | RTLD_GLOBAL));
    void *lib = dlopen((buildDir() + "/lib/libvel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << dlerror();
    // decltype takes only the type from the header's declaration; the function called is the one
    // found in libvel.
    auto init = reinterpret_cast<decltype(&::sbtinit)>(dlsym(lib, "sbtinit"));
    bserc se = {-1, -1};
    sbtItem_t in[] = {{SBTINIT_IN_END, nullptr}};
    sbtItem_t *out = nullptr;
    ASSERT_EQ(0, init(&se, in, &out));
    // Taken away before any further assertion can end the test. A library that sbtinit has loaded
    // stays mapped after its file is unlinked, so the slot checks below still work.
    placeProxy(kNoProxy);
    std::vector<uint64_t> types;
    sbt_mms_fptr *ft = nullptr;
    // The type is recorded before the end test, so the end entry is part of the compared list.
    // Nothing else bounds the loop: it relies on the list being closed.
    for (sbtItem_t *it = out;; ++it) {
        types.push_back(it->type);
        if (it->type == SBTINIT_OUT_END) break;
        switch (it->type) {
            case SBTINIT_OUT_MAXSIZE: EXPECT_EQ(0u, *static_cast<uint64_t *>(it->value)); break;
            case SBTINIT_OUT_APIVSN:
                EXPECT_EQ(c.apiVersion, *static_cast<uint64_t *>(it->value));
                break;
            case SBTINIT_OUT_DESC: EXPECT_EQ(c.description, static_cast<char *>(it->value)); break;
            case SBTINIT_OUT_FUNCTABLE: ft = static_cast<sbt_mms_fptr *>(it->value); break;
            case SBTINIT_OUT_CTXSIZE:
                EXPECT_EQ(1048576u, *static_cast<uint64_t *>(it->value));
                break;
            case SBTINIT_OUT_LIBVSN:
                EXPECT_EQ(0x07010300u, *static_cast<uint64_t *>(it->value));
                break;
            case SBTINIT_OUT_PROXY: EXPECT_EQ(nullptr, it->value); break;
            case SBTINIT_OUT_PROXYLIMIT:
                EXPECT_EQ(100u, *static_cast<uint64_t *>(it->value));
                break;
            default: ADD_FAILURE() << "unexpected type " << it->type;
        }
    }
    EXPECT_EQ(c.types, types);
    ASSERT_NE(nullptr, ft);
    // Slots 0 to 10: the library's own functions in their order.
    const char *own[] = {"sbtbackup",  "sbtclose2",  "sbtcommand", "sbtend",
                         "sbterror",   "sbtinfo2",   "sbtinit2",   "sbtread2",
                         "sbtremove2", "sbtrestore", "sbtwrite2"};
    // Reads the table as an array of 21 pointers, which holds only while sbt_mms_fptr consists of
    // function pointers alone: slots 0 to 10, then 11 to 20 for proxy copy.
    void **slots = reinterpret_cast<void **>(ft);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(dlsym(lib, own[i]), slots[i]) << own[i];
    const char *pc[] = {"sbtpcbackup",      "sbtpccancel",       "sbtpccommit",  "sbtpcend",
                        "sbtpcquerybackup", "sbtpcqueryrestore", "sbtpcrestore", "sbtpcstart",
                        "sbtpcstatus",      "sbtpcvalidate"};
    // RTLD_NOLOAD gives a handle only if the library is already in this process, so a non-null
    // result shows that sbtinit loaded it.
    void *pcLib =
        c.proxy == kCompleteProxy ? dlopen(QELO_PROXY_COPY_LIB, RTLD_NOW | RTLD_NOLOAD) : nullptr;
    for (int i = 0; i < 10; ++i) {
        if (c.proxy == kCompleteProxy) {
            ASSERT_NE(nullptr, pcLib);
            // The proxy functions follow the eleven own ones: sbtpcbackup is slot 11 and
            // sbtpcvalidate slot 20.
            EXPECT_EQ(dlsym(pcLib, pc[i]), slots[11 + i]) << pc[i];
        } else {
            EXPECT_EQ(nullptr, slots[11 + i]) << pc[i];
        }
    }
    // As large as the announced context size, and filled with a non-zero pattern so that sbtinit2
    // cannot depend on zeroed memory.
    std::vector<char> ctx(1048576, 0x5A);
    uint64_t level = 0, vsn = 0x0200;
    sbtItem_t in2[] = {{1, &level}, {2, &vsn}, {9999, nullptr}};
    ASSERT_EQ(0, ft->sbtinit2(ctx.data(), 0, in2, nullptr));
    EXPECT_EQ(0, ft->sbtend(ctx.data(), 0));
}

// The same cases with sbtinit called in sbtdrive's process, judged by the text it prints.
TEST_P(OutputList, ThroughSbtdrive) {
    const ListCase &c = GetParam();
    Site site;
    ASSERT_EQ(0, site.initStatus());
    placeProxy(c.proxy);
    RunResult r = site.sbtdrive({"init"}, {{"QEL_ORACLE", c.qelOracle ? c.qelOracle : ""}});
    placeProxy(kNoProxy);
    ASSERT_EQ(0, r.status) << r.out;
    std::vector<uint64_t> types;
    for (const auto &line : splitLines(r.out)) {
        unsigned long long t = 0;
        // Lines of another form do not convert and are skipped.
        if (sscanf(line.c_str(), "output %llu", &t) == 1) types.push_back(t);
    }
    EXPECT_EQ(c.types, types) << r.out;
    // The buffer fits the longest case exactly: 14 characters of prefix, 16 hex digits, the
    // newline and the final null. 0x0200 is printed as 0x200, without the leading zero.
    char vsn[32];
    snprintf(vsn, sizeof vsn, "api-version 0x%llx\n",
             static_cast<unsigned long long>(c.apiVersion));
    EXPECT_NE(std::string::npos, r.out.find(vsn)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("description '" + c.description + "'\n")) << r.out;
    // One mark for each slot, F for a filled one and - for a null one.
    const std::string slots = c.proxy == kCompleteProxy
                                  ? "slots F F F F F F F F F F F F F F F F F F F F F\n"
                                  : "slots F F F F F F F F F F F - - - - - - - - - -\n";
    EXPECT_NE(std::string::npos, r.out.find(slots)) << r.out;
}

struct LoaderTrace {
    const char *label;
    ProxyKind proxy;
    // Fragments that must each occur somewhere in the trace; their order is not checked.
    std::vector<std::string> lines;
};

void PrintTo(const LoaderTrace &c, std::ostream *os) {
    *os << c.label;
}

class ProxyLoaderTrace : public ::testing::TestWithParam<LoaderTrace> {};

TEST_P(ProxyLoaderTrace, NamesWhatFailed) {
    Site site;
    ASSERT_EQ(0, site.initStatus());
    const std::string trc = site.path("product.trc");
    // Written before sbtdrive starts, since the trace must already cover the loading of the proxy
    // library during init.
    site.writeOptions(
        {"QELO_TRACE_FILE " + trc, "QELO_TRACE_FLAGS PROXY0 PROXY1 PROXY2 ORCLEVEL1"});
    placeProxy(GetParam().proxy);
    RunResult r = site.sbtdrive({"init"});
    placeProxy(kNoProxy);
    ASSERT_EQ(0, r.status) << r.out;
    std::string text = readFile(trc);
    for (const auto &l : GetParam().lines)
        EXPECT_NE(std::string::npos, text.find(l)) << l << "\n" << text;
}

// For the missing library the second fragment stops after "Exit - ", so the reason that follows is
// left open. The incomplete library must be refused by the name of the function not found,
// sbtpcstatus.
INSTANTIATE_TEST_SUITE_P(
    Channel, ProxyLoaderTrace,
    ::testing::Values(LoaderTrace{"missing library",
                                  kNoProxy,
                                  {" psLoadPCFunctions(): Enter\n",
                                   std::string(" ") + QELO_PROXY_COPY_LIB + ": Exit - ",
                                   " loadFuncPs(): Proxy Copy library loading failed, assign sbtpc "
                                   "function with null\n"}},
                      LoaderTrace{
                          "missing function",
                          kIncompleteProxy,
                          {" psLoadPCFunctions(): Exit - Cannot find address of sbtpcstatus()\n\n",
                           " loadFuncPs(): Proxy Copy library loading failed, assign sbtpc "
                           "function with null\n"}},
                      LoaderTrace{"complete library",
                                  kCompleteProxy,
                                  {" loadFuncPs(): Enter\n", " psLoadPCFunctions(): Exit - OK\n\n",
                                   " loadFuncPs(): Exit - OK\n\n"}}),
    qelotest::CaseName());

// Runs both OutputList tests on each of the five cases, ten tests in all.
INSTANTIATE_TEST_SUITE_P(Channel, OutputList, ::testing::ValuesIn(kCases), qelotest::CaseName());

}  // namespace
