// The entry frame called in-process, as RMAN calls it: the context copy of
// sbtinit2, sbtcommand, sbterror, a second sbtinit while a channel is open,
// a new channel after sbtend, null contexts, and qeloQueryVersion.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/common/sbtapi.h"
#include "tests/e2e/channel_site.h"
#include "tests/support/InstallLogLease.h"

using namespace ch;
using namespace qelotest;

namespace {

// Loads libvel.so into the test process and calls it the way a media-management client would. Only
// sbtinit and qeloQueryVersion are looked up by name; start() calls sbtinit and takes the table of
// the other functions and the context size from its output list. newArea() then allocates a
// context of that size and init2() has sbtinit2 fill it, after which tests read its fields
// directly. The helpers share ft, ctxSize and area, so start() has to succeed first. The library
// is not unloaded between tests, so each test that opens a channel finishes with sbtend.
class Entry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, site.initStatus());
        site.enter();
        // The bare-name load of the API library finds this copy.
        ASSERT_NE(nullptr,
                  dlopen((buildDir() + "/lib/libApiQX64.so").c_str(), RTLD_NOW | RTLD_GLOBAL))
            << dlerror();
        // RTLD_LOCAL keeps the library's names out of the lookups of other libraries; the test
        // reaches them through dlsym and the function table.
        lib = dlopen((buildDir() + "/lib/libvel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, lib) << dlerror();
        // The pointer types are taken from the header's declarations, so a changed signature there
        // carries over to these calls.
        init = reinterpret_cast<decltype(init)>(dlsym(lib, "sbtinit"));
        queryVersion = reinterpret_cast<decltype(queryVersion)>(dlsym(lib, "qeloQueryVersion"));
        ASSERT_NE(nullptr, init);
        ASSERT_NE(nullptr, queryVersion);
    }
    // Only the latest area is still held here, since newArea() frees the one before it.
    void TearDown() override { free(area); }

    // sbtinit; the function table and context size from the output list.
    int start(bserc *se, const char *traceFile = nullptr) {
        sbtItem_t in[] = {{SBTINIT_IN_TRACEFILE, const_cast<char *>(traceFile)},
                          {SBTINIT_IN_END, nullptr}};
        sbtItem_t *out = nullptr;
        // Without a trace file the list starts at its second entry, the end marker, and is
        // therefore empty.
        int rc = init(se, traceFile ? in : in + 1, &out);
        // On a refusal ft and ctxSize keep the values of the last successful call.
        if (rc != 0) return rc;
        for (sbtItem_t *it = out; it->type != SBTINIT_OUT_END; ++it) {
            // The table is used where the library keeps it, and is not freed here; the context
            // size is copied.
            if (it->type == SBTINIT_OUT_FUNCTABLE) ft = static_cast<sbt_mms_fptr *>(it->value);
            if (it->type == SBTINIT_OUT_CTXSIZE) ctxSize = *static_cast<uint64_t *>(it->value);
        }
        return 0;
    }
    // sbtinit, a fresh context area and sbtinit2: a live channel, or null.
    orcObj_t *openChannel() {
        bserc se;
        if (start(&se) != 0) {
            // ADD_FAILURE with a null return stands in for ASSERT, which cannot be used in a
            // function that returns a value. Callers must check for null.
            ADD_FAILURE() << "sbtinit: " << se.oer << "," << se.rc;
            return nullptr;
        }
        orcObj_t *ctx = newArea();
        if (init2(ctx) != 0) {
            ADD_FAILURE() << "sbtinit2 failed";
            return nullptr;
        }
        return ctx;
    }
    orcObj_t *newArea() {
        // Every context pointer obtained from an earlier call is invalid from here on.
        free(area);
        area = malloc(ctxSize);
        // The area is filled with a non-zero pattern so that a field sbtinit2 leaves unset does
        // not pass for a zero or an empty string.
        memset(area, 0xA5, ctxSize);
        return static_cast<orcObj_t *>(area);
    }
    int init2(void *ctx, uint64_t level = 0, uint64_t vsn = 0x0200) {
        sbtItem_t in[] = {{SBTINIT2_IN_TRACELEVEL, &level},
                          {SBTINIT2_IN_CLIENTVSN, &vsn},
                          {SBTINIT2_IN_END, nullptr}};
        return ft->sbtinit2(ctx, 0, in, nullptr);
    }

    Site site;
    void *lib = nullptr;
    decltype(&::sbtinit) init = nullptr;
    decltype(&::qeloQueryVersion) queryVersion = nullptr;
    sbt_mms_fptr *ft = nullptr;
    uint64_t ctxSize = 0;
    void *area = nullptr;
};

TEST_F(Entry, Sbtinit2CopiesTheMasterContext) {
    // The codes start at -1, so the zeros checked below must have been written by sbtinit.
    bserc se = {-1, -1};
    ASSERT_EQ(0, start(&se));
    EXPECT_EQ(0, se.oer);
    EXPECT_EQ(0, se.rc);
    EXPECT_EQ(1048576u, ctxSize);
    orcObj_t *ctx = newArea();
    ASSERT_EQ(0, init2(ctx));
    EXPECT_EQ(ORC_STATE_READY, ctx->state);
    EXPECT_EQ(0u, ctx->zpmHandle);
    EXPECT_EQ(ctUtlAppl, ctx->cliType);
    EXPECT_EQ(1, ctx->bUsePwGenerate);
    EXPECT_STREQ(site.logDir().c_str(), ctx->optValues[OPT_ZPMI_LOG]);
    EXPECT_STREQ("/zevodir", ctx->optValues[OPT_QELO_FS]);
    EXPECT_EQ('\0', ctx->sessOptions[0]);
    EXPECT_EQ(0u, ctx->numNames);
    // The three outputs start with values sbterror should not return, which shows that it sets
    // each one, the null for utf8 included.
    uint64_t code = 99;
    char *native = nullptr;
    char *utf8 = reinterpret_cast<char *>(1);
    ASSERT_EQ(0, ft->sbterror(ctx, 0, &code, &native, &utf8));
    EXPECT_EQ(0u, code);              // nothing failed yet
    EXPECT_EQ(ctx->errText, native);  // read in place
    EXPECT_STREQ("", native);
    EXPECT_EQ(nullptr, utf8);
    EXPECT_EQ(0, ft->sbtend(ctx, 0));
}

TEST_F(Entry, PromptModeSetsTheEnvironmentUpWithoutGeneration) {
    site.writeClientOptions("prompt", "");
    bserc se = {-1, -1};
    ASSERT_EQ(0, start(&se));
    orcObj_t *ctx = newArea();
    ASSERT_EQ(0, init2(ctx));
    // The first test finds 1 here with the site's default options; the prompt setting turns
    // generation off, yet the channel still becomes ready.
    EXPECT_EQ(0, ctx->bUsePwGenerate);
    EXPECT_EQ(ORC_STATE_READY, ctx->state);
    EXPECT_EQ(0, ft->sbtend(ctx, 0));
}

TEST_F(Entry, GeneratedPasswordLeaves2610InTheMasterContext) {
    site.writeOptions({"QELO_OWNER owner1"});
    bserc se = {-1, -1};
    ASSERT_EQ(0, start(&se));
    orcObj_t *ctx = newArea();
    ASSERT_EQ(0, init2(ctx));
    // The owner set in the options is blank in the copied context, and message 2610 is left in its
    // error text. Neither counts as a failure: sbtinit2 returns 0 and sbterror reports code 0
    // along with the text.
    EXPECT_STREQ("", ctx->optValues[OPT_QELO_OWNER]);
    EXPECT_NE(nullptr, strstr(ctx->errText, "KWU2610")) << ctx->errText;
    uint64_t code = 1;
    char *native = nullptr;
    ft->sbterror(ctx, 0, &code, &native, nullptr);
    EXPECT_EQ(0u, code);
    EXPECT_STREQ(ctx->errText, native);
    ft->sbtend(ctx, 0);
}

TEST_F(Entry, CommandsAreConcatenatedUpTo512Characters) {
    orcObj_t *ctx = openChannel();
    ASSERT_NE(nullptr, ctx);
    // Nothing is put between the pieces, so the second command brings its own leading blank. The
    // empty and the null command succeed and add nothing.
    char a[] = "-A=1";
    char b[] = " -B=2";
    char empty[] = "";
    EXPECT_EQ(0, ft->sbtcommand(ctx, 0, a));
    EXPECT_EQ(0, ft->sbtcommand(ctx, 0, empty));
    EXPECT_EQ(0, ft->sbtcommand(ctx, 0, nullptr));
    EXPECT_EQ(0, ft->sbtcommand(ctx, 0, b));
    EXPECT_STREQ("-A=1 -B=2", ctx->sessOptions);
    // Nine characters are already stored, so 503 of these 600 fit below the limit of 512. The call
    // still returns 0; the cut is silent.
    std::string big(600, 'x');
    EXPECT_EQ(0, ft->sbtcommand(ctx, 0, &big[0]));
    EXPECT_EQ(512u, strlen(ctx->sessOptions));
    // Twelve characters cover the nine stored earlier and the first three of the long command, so
    // the cut falls at the end and not on the older text.
    EXPECT_EQ(0, strncmp("-A=1 -B=2xxx", ctx->sessOptions, 12));
    ft->sbtend(ctx, 0);
}

TEST_F(Entry, NullContextIsRefusedWith2539) {
    orcObj_t *ctx = openChannel();
    ASSERT_NE(nullptr, ctx);
    uint64_t code;
    char *text;
    EXPECT_EQ(-1, ft->sbtcommand(nullptr, 0, nullptr));
    EXPECT_EQ(-1, ft->sbterror(nullptr, 0, &code, &text, &text));
    // With no context to hold an error text, each refusal is found in the error log instead, one
    // line per call in the order of the calls.
    std::vector<std::string> lines = readLinesFrom(site.errorLog(), 0);
    ASSERT_EQ(2u, lines.size()) << joinLines(lines);
    EXPECT_NE(std::string::npos, lines[0].find(" ==> KWU2539E")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("sbtcommand()")) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("sbterror()")) << lines[1];
    ft->sbtend(ctx, 0);
}

TEST_F(Entry, Sbtinit2WithNullContextEndsTheChannel) {
    bserc se;
    ASSERT_EQ(0, start(&se));
    EXPECT_EQ(-1, init2(nullptr));
    std::vector<std::string> lines = readLinesFrom(site.errorLog(), 0);
    ASSERT_EQ(1u, lines.size()) << joinLines(lines);
    EXPECT_NE(std::string::npos, lines[0].find("sbtinit2()")) << lines[0];
    // The channel is gone: a context can no longer be had.
    orcObj_t *ctx = newArea();
    // The area itself is valid, so this refusal shows that the failed call above dropped the
    // master context.
    EXPECT_EQ(-1, init2(ctx));
    // ... and a new channel starts from scratch.
    ASSERT_EQ(0, start(&se));
    ASSERT_EQ(0, init2(newArea()));
    // newArea() has freed what ctx pointed to, so the new channel is ended through area.
    ft->sbtend(area, 0);
}

TEST_F(Entry, SecondSbtinitWhileOpenIsRefusedAndKeepsTheChannel) {
    orcObj_t *ctx = openChannel();
    ASSERT_NE(nullptr, ctx);
    sbt_mms_fptr *first = ft;
    // Both codes start at zero, so the 7011 and -1 expected below must come from the refused call.
    bserc se2 = {0, 0};
    {
        InstallLogLease log;  // the refusal comes before the options
        EXPECT_EQ(-1, start(&se2));
        std::vector<std::string> lines = log.lines();
        ASSERT_EQ(1u, lines.size()) << joinLines(lines);
        EXPECT_NE(std::string::npos,
                  lines[0].find("  ==>   qeloInit(): Error - Could not initialize InitOrcBlock()"))
            << lines[0];
    }
    EXPECT_EQ(7011, se2.oer);
    EXPECT_EQ(-1, se2.rc);
    ft = first;
    char cmd[] = "-STILL=1";
    EXPECT_EQ(0, ft->sbtcommand(ctx, 0, cmd));
    // This context is allocated apart because newArea() would free ctx, which belongs to the open
    // channel and is still needed for sbtend.
    orcObj_t *other = static_cast<orcObj_t *>(malloc(ctxSize));
    EXPECT_EQ(0, init2(other));  // the master context is still there
    free(other);
    EXPECT_EQ(0, ft->sbtend(ctx, 0));
}

TEST_F(Entry, NewChannelAfterSbtendStartsFromScratch) {
    // The second round would be refused by sbtinit if sbtend had left the first channel open.
    for (int round = 0; round < 2; ++round) {
        bserc se = {-1, -1};
        ASSERT_EQ(0, start(&se)) << "round " << round << ": " << se.oer << "," << se.rc;
        orcObj_t *ctx = newArea();
        ASSERT_EQ(0, init2(ctx));
        EXPECT_EQ(ORC_STATE_READY, ctx->state);
        EXPECT_EQ(0, ft->sbtend(ctx, 0));
    }
}

TEST_F(Entry, SbterrorKeepsTheLastFailureAfterASuccess) {
    ASSERT_EQ(0, site.addNode());
    orcObj_t *ctx = openChannel();
    ASSERT_NE(nullptr, ctx);
    char missing[] = "missing-piece";
    ASSERT_EQ(-1, ft->sbtrestore(ctx, 0, missing, 65536));
    uint64_t code = 0;
    char *text = nullptr;
    ASSERT_EQ(0, ft->sbterror(ctx, 0, &code, &text, nullptr));
    const uint64_t failedCode = code;
    // sbterror hands out a pointer into the context, so the text is copied before further calls;
    // otherwise the later comparison would set the buffer against itself.
    const std::string failedText = text;
    EXPECT_EQ(7502u, failedCode);
    EXPECT_FALSE(failedText.empty());
    char cmd[] = "-AFTER=1";
    // A successful call in between must not clear the stored failure: the code and the text are
    // expected unchanged.
    ASSERT_EQ(0, ft->sbtcommand(ctx, 0, cmd));
    ASSERT_EQ(0, ft->sbterror(ctx, 0, &code, &text, nullptr));
    EXPECT_EQ(failedCode, code);
    EXPECT_EQ(failedText, text);
    EXPECT_EQ(0, ft->sbtend(ctx, 0));
}

TEST_F(Entry, QueryVersion) {
    qeloVersion_t v;
    memset(&v, 0, sizeof v);
    queryVersion(&v);
    EXPECT_EQ(7, v.version);
    EXPECT_EQ(1, v.release);
    EXPECT_EQ(3, v.level);
    EXPECT_EQ(0, v.sublevel);
    EXPECT_STREQ("64bit QEL Oracle SUN", v.text);
    queryVersion(nullptr);  // no effect
}

// This test needs no site and no loaded library, as it reads the dynamic symbol table of the built
// file with nm.
TEST(EntryExports, OnlyTheSbtFunctionsAndQueryVersion) {
    RunResult r =
        runProgram({"/usr/bin/nm", "-D", "--defined-only", buildDir() + "/lib/libvel.so"}, {});
    ASSERT_EQ(0, r.status) << r.out;
    std::set<std::string> names;
    for (const auto &line : splitLines(r.out)) {
        std::istringstream in(line);
        std::string addr, kind, name;
        in >> addr >> kind >> name;
        // A defined symbol is listed as address, kind and name; a line with fewer fields leaves
        // the name empty and is skipped.
        if (!name.empty()) names.insert(name);
    }
    const std::set<std::string> expected = {
        "sbtinit",    "sbtinit2", "sbtcommand", "sbtbackup",       "sbtwrite2",
        "sbtrestore", "sbtread2", "sbtclose2",  "sbtinfo2",        "sbtremove2",
        "sbterror",   "sbtend",   "sbtopen",    "sbtwrite",        "sbtread",
        "sbtclose",   "sbtinfo",  "sbtremove",  "qeloQueryVersion"};
    // The sets must be equal, so an additional exported symbol fails the test just as a missing
    // one does. A new entry point has to be added to the list.
    EXPECT_EQ(expected, names);
}

}  // namespace
