// Upper-casing with a record of the former case, and the way back.
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include "agents/common/utConsole.h"

namespace {

TEST(ConsoleCase, BitsRecordTheCaseAndMixCaseRestoresIt) {
    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    struct Case {
        const char *text;
        const char *upper;
        unsigned mode;
        unsigned short bytes;
    } cases[] = {
        {"", "", 0, 1},
        {"123-/", "123-/", 0, 1},
        {"ABC", "ABC", 0, 1},
        {"abc", "ABC", 2, 1},
        {"a1b2", "A1B2", 2, 1},
        {"aBc", "ABC", 1, 1},
        {"Oracle Backup Piece", "ORACLE BACKUP PIECE", 1, 3},  // 17 letters from bit 2 on
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9", 2, 1},      // é takes no bit and stays
    };
    for (const Case &c : cases) {
        char text[64];
        snprintf(text, sizeof text, "%s", c.text);
        unsigned char bits[16];
        memset(bits, 0xee, sizeof bits);
        unsigned short used = 0;
        UpperCase(text, bits, &used);
        EXPECT_STREQ(c.upper, text) << c.text;
        EXPECT_EQ(c.mode, bits[0] & 3u) << c.text;
        EXPECT_EQ(c.bytes, used) << c.text;
        MixCase(text, bits);
        EXPECT_STREQ(c.text, text) << c.text;
    }
    // In mode 1 the bits follow the letters: a (lower), B, c (lower).
    char text[] = "aBc";
    unsigned char bits[4] = {};
    unsigned short used = 0;
    UpperCase(text, bits, &used);
    EXPECT_EQ(1u | (1u << 2) | (1u << 4), bits[0]);
    setlocale(LC_CTYPE, "C");
}

}  // namespace
