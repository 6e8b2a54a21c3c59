// Typed answers and the prompts on them, with standard input fed from a
// pipe: answer letters of the product catalogue (yes/no) and of a test
// catalogue with the letters no product message has ('*', '#', Enter);
// typed numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "agents/common/utConsole.h"
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"
#include "tests/support/BuildTree.h"
#include "tests/support/SecretWipes.h"
#include "tests/support/StdioRedirect.h"

namespace {

using qelotest::withInput;

class Prompt : public ::testing::Test {
protected:
    // The product catalogue, or the test catalogue of the choice letters.
    void start(bool product) {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
        ASSERT_NE(nullptr, newNlsGlobalObject(routines, 1));
        nlsReturnInfo_t info;
        const std::string dir =
            product ? QELO_INSTALL_DIR : qelotest::buildPath("console-testdata");
        const char *cat = product ? "qelo.cat" : "consoletest.cat";
        ASSERT_EQ(0, nlinit(cat, 10, dir.c_str(), ctCLUtlAppl, 1, 1, 1, &info, cat));
    }
    void TearDown() override {
        nlterm();
        destroyNlsGlobalObject();
    }
};

TEST_F(Prompt, ReadAnswerDropsNewlineAndLeadingBlanksAndCuts) {
    start(true);
    char a[6], b[32], c[32];
    std::string out = withInput("  hello world\n\tx\n", [&] {
        ReadAnswer(a, sizeof a);
        ReadAnswer(b, sizeof b);
        ReadAnswer(c, sizeof c);  // end of input
    });
    EXPECT_STREQ("hello", a);
    EXPECT_STREQ("\tx", b);  // only blanks are skipped
    EXPECT_STREQ("", c);
    EXPECT_EQ("", out);
}

TEST_F(Prompt, TheLineReadIsWipedOnceTheAnswerIsTaken) {
    start(true);
    char answer[32];
    qelotest::SecretWipes wipes;
    withInput("tiger\n", [&] { ReadAnswer(answer, sizeof answer); });
    EXPECT_STREQ("tiger", answer);
    EXPECT_TRUE(wipes.wipedOfSize(1024));  // the whole line buffer
}

TEST_F(Prompt, AnEmptyLineIsNoEndOfInput) {
    start(true);
    char a[8] = "x", b[8] = "x", c[8] = "x";
    int ra = -1, rb = -1, rc = -1;
    withInput("\n  y\n", [&] {
        ra = ReadAnswerLine(a, sizeof a);
        rb = ReadAnswerLine(b, sizeof b);
        rc = ReadAnswerLine(c, sizeof c);
    });
    EXPECT_EQ(1, ra);
    EXPECT_STREQ("", a);
    EXPECT_EQ(1, rb);
    EXPECT_STREQ("y", b);
    EXPECT_EQ(0, rc);
    EXPECT_STREQ("", c);
}

TEST_F(Prompt, YesNoTakesTheFirstLetterAndAsksAgainAfterAWrongAnswer) {
    start(true);
    struct Case {
        std::string input;
        int yes;
        int refusals;  // times the choice list was shown
    } cases[] = {
        {"y\n", 1, 0},
        {"yes\n", 1, 0},
        {"  Y\n", 1, 0},
        {"n\n", 0, 0},
        {"x\nY\n", 1, 1},
        {"\n\nn\n", 0, 2},
        {"", 0, 0},         // end of input: no
        {"maybe\n", 0, 1},  // then end of input
        // The tail of an answer longer than a line is no answer of its own.
        {std::string(1023, 'x') + "y\nn\n", 0, 1},
    };
    for (const Case &c : cases) {
        int r = -1;
        std::string out = withInput(c.input, [&] { r = PromptYN(); });
        EXPECT_EQ(c.yes, r) << c.input.substr(0, 20);
        size_t shown = 0;
        for (size_t p = 0; (p = out.find("Y, N", p)) != std::string::npos; ++p) ++shown;
        EXPECT_EQ(static_cast<size_t>(c.refusals), shown) << c.input.substr(0, 20) << "\n" << out;
        EXPECT_EQ(0u, out.find("Do you want to continue?")) << out;
    }
}

TEST_F(Prompt, ChoiceLettersOfEveryKind) {
    start(false);
    struct Case {
        unsigned msg;
        const char *input;
        int result;
    } cases[] = {
        {903, "n\n", 2},         {903, "Yes please\n", 1},
        {900, "q\n", 'q' + 256}, {900, "\n", 256},
        {901, "17\n", -17},      {901, "0\n", 0},
        {901, "n\n", 2},         {901, "x\n4\n", -4},  // not a number: refused
        {901, "-3\n12\n", -12},                        // not a whole non-negative number: refused
        {901, "4b\nN\n", 2},     {902, "\n", 2},       // Enter alone is the second letter
        {902, "n\n", 3},         {902, "01234567890123\n", 0},  // refused, then end of input
    };
    for (const Case &c : cases) {
        int r = 12345;
        withInput(c.input, [&] { r = CheckResp(c.msg); });
        EXPECT_EQ(c.result, r) << c.msg << ": " << c.input;
    }
}

TEST_F(Prompt, RefusedAnswerListsTheChoicesWithEnterByName) {
    start(false);
    std::string out = withInput("x\ny\n", [] { CheckResp(902); });
    EXPECT_NE(std::string::npos, out.find("Not valid. Enter one of Y, Enter, N: ")) << out;
    // Only the first ten characters of an answer count.
    int r = 0;
    withInput("12345678909\n5\n", [&] { r = CheckResp(901); });
    EXPECT_EQ(-1234567890, r);
}

TEST(ConsoleNumbers, WholeNonNegativeDecimalsOnly) {
    struct Case {
        const char *text;
        int rc;
        unsigned long value;
    } cases[] = {
        {"0", 0, 0},  {"42", 0, 42}, {"007", 0, 7}, {"", 1, 0},
        {"-1", 1, 0}, {"12a", 1, 0}, {"4 ", 1, 0},  {"99999999999999999999999", 1, 0},
    };
    for (const Case &c : cases) {
        unsigned long v = 12345;
        EXPECT_EQ(c.rc, Num2Int(c.text, &v)) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(c.value, v) << c.text;
        }
    }
    unsigned long v = 0;
    EXPECT_EQ(1, Num2Int(nullptr, &v));
}

}  // namespace
