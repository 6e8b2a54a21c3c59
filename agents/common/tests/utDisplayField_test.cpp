// Display fields of whole characters, and help topics that fit their buffer.
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include "agents/common/tests/console_catalogue_fixture.h"
#include "agents/common/utConsole.h"

namespace {

// Checks two functions that write into a buffer of limited size. Field width counts bytes, not
// characters: the two-byte é fits after the a in width 3, while in width 2 a blank takes its
// place. A null text gives blanks, like an empty one.
TEST(ConsoleFields, WholeCharactersPaddedToTheWidth) {
    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    struct Case {
        const char *text;
        int width;
        const char *out;
    } cases[] = {
        {"abc", 5, "abc  "},           {"abcdef", 3, "abc"}, {"", 2, "  "}, {nullptr, 2, "  "},
        {"a\xc3\xa9", 2, "a "},  // é does not fit whole
        {"a\xc3\xa9", 3, "a\xc3\xa9"},
    };
    for (const Case &c : cases) {
        char out[16];
        memset(out, 'x', sizeof out);
        formatDisplayField(c.text, out, c.width);
        EXPECT_STREQ(c.out, out) << (c.text ? c.text : "(null)") << " in " << c.width;
    }
    setlocale(LC_CTYPE, "C");
}

TEST_F(ConsoleText, HelpTopicFitsItsBufferOrLeavesItAlone) {
    char out[10] = "untouched";
    // The topic's nine characters and the terminator fill the ten bytes exactly, so a shorter
    // buffer would not hold them.
    EXPECT_EQ(out, nlsGetHelpTopic(out, sizeof out, 2622));
    EXPECT_STREQ("KWU2622E ", out);
    char keep[16] = "untouched";
    nlsGetHelpTopic(keep, sizeof keep, 9999);
    EXPECT_STREQ("untouched", keep);
    char full[200] = "";
    nlsGetHelpTopic(full, sizeof full, 2521, "/pw");
    EXPECT_NE(nullptr, strstr(full, "/pw")) << full;
}

}  // namespace
