// Enabling trace classes by name: simple names, aggregates, ALL, negation,
// the first-enable rule and quiet mode.
#include "common/commonlib/tests/trTestSupport.h"

#include <type_traits>
#include <vector>

namespace {

static_assert(!std::is_copy_constructible<TraceObject>::value &&
                  !std::is_copy_assignable<TraceObject>::value,
              "the trace object owns the output stream and its lock");

using Flags = std::vector<unsigned char *>;

// Drives trEnable with flag strings and compares the return code and the global flag bytes it
// leaves behind. The table-driven test rebuilds the trace object for each row; several of the
// others build on the state left by their own earlier calls, so the order of calls inside a test
// matters. The later tests check what outlives a reset, a deletion and a second creation of the
// object, and that errno comes back unchanged.
struct EnableCase {
    const char *label;
    const char *flags;
    int rc;
    Flags on;
    Flags off;
};

class TraceEnable : public TraceFixture {};

TEST_F(TraceEnable, NamesAggregatesAndNegation) {
    // Names take effect from left to right. "PID BOGUS TID" returns -1 with TR_PID already on,
    // because the names before the bad one are not undone, and TR_TID still off.
    const std::vector<EnableCase> cases = {
        {"simple name", "GENERAL", 0, {&TR_GENERAL}, {&TR_API}},
        {"lower case", "general api", 0, {&TR_GENERAL, &TR_API}, {&TR_NLS}},
        {"negated after enabled", "GENERAL -GENERAL", 0, {}, {&TR_GENERAL}},
        {"aggregate", "ALL_API", 0, {&TR_API, &TR_API_DETAIL}, {&TR_GENERAL}},
        {"negated aggregate", "ALL_API -ALL_API", 0, {}, {&TR_API, &TR_API_DETAIL}},
        {"aggregate of aggregates",
         "ALL_PROC",
         0,
         {&TR_INCR, &TR_OFS_FILE_NAME, &TR_SESSVERB, &TR_C2C},
         {&TR_API}},
        {"member negation inside aggregate",
         "DEVELOP",
         0,
         {&TR_GENERAL, &TR_API},
         {&TR_TIMESTAMP, &TR_NLS, &TR_MEMORY}},
        {"service in lower case",
         "service",
         0,
         {&TR_GENERAL, &TR_ERROR, &TR_PID},
         {&TR_NLS, &TR_COMMDETAIL, &TR_WARN_FAILED, &TR_DEDUPDETAIL}},
        {"renamed flag by table name", "IC49009 JBBDAEMON", 0, {&TR_WARN_FAILED, &TR_JBBD}, {}},
        {"object-database aggregate resolves",
         "ALL_FMDB",
         0,
         {&TR_FMDB_NPDB, &TR_FMDB_FSDB, &TR_FMDB_OBJDB, &TR_FMDB},
         {}},
        {"unknown name stops the rest", "PID BOGUS TID", -1, {&TR_PID}, {&TR_TID}},
    };
    for (const auto &c : cases) {
        // The flags are globals, so each row needs a reset and a new object. Otherwise TR_PID left
        // on by the "service" row would satisfy the last row even if PID had been ignored there.
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        EXPECT_EQ(trEnable(c.flags, 1), c.rc) << c.label;
        for (auto *f : c.on) EXPECT_EQ(*f, 1) << c.label;
        for (auto *f : c.off) EXPECT_EQ(*f, 0) << c.label;
    }
}

TEST_F(TraceEnable, AllLeavesPrefixAndTimestampAlone) {
    // The first enable would switch both flags on, so they are negated in that same call; only
    // then does a 0 after ALL show that ALL skips them.
    ASSERT_EQ(trEnable("-PREFIX -TIMESTAMP", 1), 0);
    ASSERT_EQ(trEnable("ALL", 1), 0);
    EXPECT_EQ(TR_PREFIX, 0);
    EXPECT_EQ(TR_TIMESTAMP, 0);
    for (const TrClass *c = ClassTable; c->name; ++c) {
        if (c->flag != &TR_PREFIX && c->flag != &TR_TIMESTAMP) {
            EXPECT_EQ(*c->flag, 1) << c->name;
        }
    }

    // Set by hand to give -ALL a value that it must leave standing.
    TR_PREFIX = 1;
    ASSERT_EQ(trEnable("-ALL", 1), 0);
    EXPECT_EQ(TR_PREFIX, 1);
    for (const TrClass *c = ClassTable; c->name; ++c) {
        if (c->flag != &TR_PREFIX && c->flag != &TR_TIMESTAMP) {
            EXPECT_EQ(*c->flag, 0) << c->name;
        }
    }
}

TEST_F(TraceEnable, FirstEnableSwitchesPrefixAndTimestampOnce) {
    // An explicit negation in the first call wins over the automatic switch-on: PREFIX ends at 0
    // while TIMESTAMP, not mentioned, ends at 1.
    ASSERT_EQ(trEnable("PID -PREFIX", 1), 0);
    EXPECT_EQ(TR_PID, 1);
    EXPECT_EQ(TR_PREFIX, 0);
    EXPECT_EQ(TR_TIMESTAMP, 1);
    EXPECT_EQ(trGetTraceState(), 1);
    ASSERT_EQ(trEnable("TID", 1), 0);
    EXPECT_EQ(TR_PREFIX, 0) << "only the first enable switches the prefix on";
}

TEST_F(TraceEnable, InvalidFlagMessageUnlessQuiet) {
    testing::internal::CaptureStdout();
    // The message names the flag without its minus sign and in upper case. The second argument is
    // the quiet switch: 0 prints, 1 keeps silent.
    EXPECT_EQ(trEnable("PID -bogus TID", 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid trace flag: BOGUS\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(trEnable("BOGUS", 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TraceEnable, CommunicationFlagFollowsTheCommClasses) {
    // GENERAL carries no communication marker in ClassTable and DELTA does, so only the second
    // call raises the answer.
    EXPECT_EQ(trEnable("GENERAL", 1), 0);
    EXPECT_EQ(trIsCommTracingEnabled(), 0);
    EXPECT_EQ(trEnable("DELTA", 1), 0);
    EXPECT_EQ(trIsCommTracingEnabled(), 1);
    EXPECT_EQ(trEnable("-DELTA", 1), 0);
    EXPECT_EQ(trIsCommTracingEnabled(), 0);
}

TEST_F(TraceEnable, ErrorFlagSurvivesResetAndRecreation) {
    ASSERT_EQ(trEnable("ERROR GENERAL", 1), 0);
    trReset(0);
    EXPECT_EQ(TR_ERROR, 1);
    EXPECT_EQ(TR_GENERAL, 0);
    ASSERT_EQ(trEnable("GENERAL", 1), 0);
    EXPECT_EQ(TR_PREFIX, 1) << "reset arms the first-enable rule again";
    delete_TraceObject();
    EXPECT_EQ(TR_ERROR, 1);
    EXPECT_EQ(TR_GENERAL, 0);
    ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
    EXPECT_EQ(TR_ERROR, 1);
}

TEST_F(TraceEnable, SecondCreationKeepsTheFirstObject) {
    ASSERT_EQ(trSetMaxTraceSize(5), 0);
    ASSERT_EQ(trEnable("GENERAL", 1), 0);
    // Different arguments are passed on purpose: the call still reports 0, yet client type, size
    // limit, thread procedure and flags must keep their first values.
    EXPECT_EQ(new_TraceObject((cliType_t)10, pthread_self(), trTIDProc, 0), 0);
    EXPECT_EQ(traceObj->clientType, ctUtlAppl);
    EXPECT_EQ(traceObj->maxSize, 5u);
    EXPECT_EQ(traceObj->tidProc, nullptr);
    EXPECT_EQ(TR_GENERAL, 1);
}

TEST_F(TraceEnable, ErrnoIsKept) {
    errno = 1234;
    trEnable("BOGUS", 1);
    EXPECT_EQ(errno, 1234);
    trEnable("ALL", 1);
    EXPECT_EQ(errno, 1234);
}

}  // namespace
