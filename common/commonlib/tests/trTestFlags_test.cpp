// Test flags by name: the parser, ALL, INSTRUMENT and DISABLECONSISTENTRC.
#include "common/commonlib/tests/trTestSupport.h"
#include "tests/support/Files.h"

#include <vector>

namespace {

// Expected end state of one flag record. All three values are compared, so a row of zeros with no
// text checks that the flag is still off.
struct Expect {
    TestFlag *flag;
    uint8_t set;
    int32_t number;
    const char *text;  // null: no text
};

// One run of the parser. Only the flags listed in expect are looked at, so a flag that must stay
// off needs a row of its own.
struct ParseCase {
    const char *label;
    const char *flags;
    int rc;
    std::vector<Expect> expect;
};

class TraceTestFlags : public TraceFixture {};

TEST_F(TraceTestFlags, ParserTable) {
    // The rows with -1 pin down that parsing stops at the first bad token without undoing earlier
    // ones: "CRC TIMEOUT:5k HARDLINK" leaves CRC at 1, TIMEOUT at 0 with no number stored, and
    // HARDLINK at 0.
    const std::vector<ParseCase> cases = {
        {"empty string", "", 0, {{&TEST_CRC, 0, 0, nullptr}}},
        {"name", "crc", 0, {{&TEST_CRC, 1, 0, nullptr}}},
        {"name and number",
         "TIMEOUT:45 crc",
         0,
         {{&TEST_TIMEOUT, 1, 45, nullptr}, {&TEST_CRC, 1, 0, nullptr}}},
        {"negative number", "TIMEOUT:-3", 0, {{&TEST_TIMEOUT, 1, -3, nullptr}}},
        {"empty value", "TIMEOUT:", 0, {{&TEST_TIMEOUT, 1, 0, nullptr}}},
        {"quoted text keeps blanks",
         "CORE_DIR:\"a b\" CRC",
         0,
         {{&TEST_CORE_DIR, 1, 0, "a b"}, {&TEST_CRC, 1, 0, nullptr}}},
        {"trailing characters after number",
         "CRC TIMEOUT:5k HARDLINK",
         -1,
         {{&TEST_CRC, 1, 0, nullptr},
          {&TEST_TIMEOUT, 0, 0, nullptr},
          {&TEST_HARDLINK, 0, 0, nullptr}}},
        {"unknown name stops the rest",
         "CRC NOSUCHFLAG HARDLINK",
         -1,
         {{&TEST_CRC, 1, 0, nullptr}, {&TEST_HARDLINK, 0, 0, nullptr}}},
        {"unterminated quote", "CORE_DIR:\"abc", -1, {{&TEST_CORE_DIR, 0, 0, nullptr}}},
        {"instrument takes no value", "INSTRUMENT:7", 0, {{&TEST_INSTRUMENT, 1, 0, nullptr}}},
        {"instrument passes over any value",
         "INSTRUMENT:DETAIL CRC",
         0,
         {{&TEST_INSTRUMENT, 1, 0, nullptr}, {&TEST_CRC, 1, 0, nullptr}}},
        {"instrument passes over a quoted value",
         "INSTRUMENT:\"a b\" CRC",
         0,
         {{&TEST_INSTRUMENT, 1, 0, nullptr}, {&TEST_CRC, 1, 0, nullptr}}},
        {"consistent-rc rule",
         "SHOWALLCONSISTENTRC DISABLECONSISTENTRC",
         0,
         {{&TEST_DISABLECONSISTENTRC, 1, 0, nullptr},
          {&TEST_IGNOREPRESCHEDULECMD, 1, 0, nullptr},
          {&TEST_IGNOREPOSTSCHEDULECMD, 1, 0, nullptr},
          {&TEST_SHOWALLCONSISTENTRC, 0, 0, nullptr}}},
    };
    for (const auto &c : cases) {
        // Each row starts from cleared state and a new trace object; otherwise a CRC set by one
        // row could still be on in the next.
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
        EXPECT_EQ(trProcTestFlags(c.flags), c.rc) << c.label;
        for (const auto &e : c.expect) {
            EXPECT_EQ(e.flag->set, e.set) << c.label;
            EXPECT_EQ(e.flag->number, e.number) << c.label;
            if (e.text)
                EXPECT_STREQ(e.flag->text, e.text) << c.label;
            else
                EXPECT_EQ(e.flag->text, nullptr) << c.label;
        }
    }
}

TEST_F(TraceTestFlags, AllSetsEveryRowWithItsOwnCopy) {
    static TestFlag one = {0, 0, nullptr}, two = {0, 0, nullptr};
    // A private table keeps ALL away from the real flags; the null row ends it.
    const TestClass table[] = {{"ONE", &one}, {"TWO", &two}, {nullptr, nullptr}};
    EXPECT_EQ(trProcTestFlags("all:7", table), 0);
    EXPECT_EQ(one.set, 1);
    EXPECT_EQ(one.number, 7);
    EXPECT_EQ(two.number, 7);
    EXPECT_EQ(trProcTestFlags("ALL:\"x y\"", table), 0);
    ASSERT_NE(one.text, nullptr);
    EXPECT_STREQ(two.text, "x y");
    // The rows must not share one string, because each is freed on its own below.
    EXPECT_NE(one.text, two.text);
    EXPECT_EQ(trProcTestFlags("ONE", TestClassTable), -1) << "names are per table";
    free(one.text);
    free(two.text);
}

TEST_F(TraceTestFlags, CreationAndDestructionClearTheBaseRecords) {
    ASSERT_EQ(trProcTestFlags("CORE_DIR:\"/tmp/x\" TIMEOUT:9"), 0);
    delete_TraceObject();
    // Text is checked before the new object exists, so destruction alone must clear it; set and
    // number are read only after creation.
    EXPECT_EQ(TEST_CORE_DIR.text, nullptr);
    ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
    EXPECT_EQ(TEST_TIMEOUT.set, 0);
    EXPECT_EQ(TEST_TIMEOUT.number, 0);
}

TEST_F(TraceTestFlags, EnabledListing) {
    std::string f = path("t");
    // Both are switched off so that the listing's lines stand bare in the file and can be matched
    // across line breaks.
    ASSERT_EQ(trEnable("-PREFIX -TIMESTAMP", 1), 0);
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    ASSERT_EQ(trProcTestFlags("INSTRUMENT TIMEOUT:3 CORE_DIR:\"/c\" CRC"), 0);
    // The parser stores no number for INSTRUMENT, so the value that must be listed as DETAIL DBOPS
    // is written straight into the record.
    TEST_INSTRUMENT.number = 5;
    trPrintEnabledTestFlags();
    trClose(1);
    std::string text = qelotest::readFile(f);
    // The two flags named last must come right after the heading, so the listing does not follow
    // the order of the flag string.
    EXPECT_NE(text.find("Current testflags enabled: \nCORE_DIR:/c\nCRC\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("INSTRUMENT:DETAIL DBOPS \n"), std::string::npos);
    EXPECT_NE(text.find("TIMEOUT:3\n"), std::string::npos);
}

}  // namespace
