// The owned message text: it frees what it holds (the sanitizer build finds
// a text left behind), moves without copying, hands its text over on
// release(); and the formatting calls that return one give what their
// caller-frees forms give.
#include "common/nls/nlsText.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <utility>

#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/ut/DLogFile.h"

namespace {

using namespace nlstest;

static_assert(!std::is_copy_constructible<nlsText>::value, "an owned text is not copied");
static_assert(!std::is_copy_assignable<nlsText>::value, "an owned text is not copied");
// Since copying is ruled out, a move is the only way to pass a text to another nlsText object.
static_assert(std::is_nothrow_move_constructible<nlsText>::value, "moves hand the text on");
static_assert(std::is_nothrow_move_assignable<nlsText>::value, "moves hand the text on");

// The copy comes from malloc, so the pointer that release() hands back can go to free().
char *heapText(const char *s) {
    return strdup(s);
}

TEST(OwnedText, EmptyIsNoText) {
    nlsText none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none);
    EXPECT_STREQ(none.str(), "");
    EXPECT_EQ(none.length(), 0u);
    EXPECT_EQ(none.release(), nullptr);
}

TEST(OwnedText, HoldsAndReleasesItsText) {
    nlsText text(heapText("KWU2522E words"));
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "KWU2522E words");
    EXPECT_STREQ(text.str(), "KWU2522E words");
    // 8 characters of id, a space and 5 of "words" make 14; the terminator is not counted.
    EXPECT_EQ(text.length(), 14u);
    // From here the test owns the memory, and the object must be empty or its destructor would
    // free the text a second time.
    char *handed = text.release();
    EXPECT_STREQ(handed, "KWU2522E words");
    EXPECT_FALSE(text);
    free(handed);
}

TEST(OwnedText, MovesHandTheTextOn) {
    nlsText first(heapText("first"));
    nlsText moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_STREQ(moved.get(), "first");

    nlsText second(heapText("second"));
    moved = std::move(second); /* "first" is freed here */
    EXPECT_FALSE(second);
    EXPECT_STREQ(moved.get(), "second");

    // The self-move goes through a reference because compilers may warn about a direct one. An
    // assignment that freed its old text before taking the new one would lose "second" here.
    nlsText &same = moved;
    moved = std::move(same);
    EXPECT_STREQ(moved.get(), "second");
}

class OwnedTextFormat : public MessageFixture {
protected:
    void SetUp() override { dir.add("EN_US", "EN_US"); }
    // Catalogues are added to dir before this call. A failed ASSERT leaves only this helper, not
    // the calling test.
    void start(const char *lang) {
        setLanguage(lang);
        ASSERT_EQ(startMessages(dir.path()), 0);
    }
    // severity is the last named parameter, so va_start begins after it; va_end has to run before
    // the return.
    static nlsText viaList(int msgNum, unsigned char *severity, ...) {
        va_list args;
        va_start(args, severity);
        nlsText text = nlvText(msgNum, args, severity);
        va_end(args);
        return text;
    }
    static nlsText englishViaList(int msgNum, ...) {
        va_list args;
        va_start(args, msgNum);
        nlsText text = nlEngvText(msgNum, args);
        va_end(args);
        return text;
    }
};

TEST_F(OwnedTextFormat, GivesTheTextOfTheCallerFreesForms) {
    start("en_US.UTF-8");
    // The temporary nlsText lives until the comparison is done, so the pointer from get() stays
    // valid that long.
    EXPECT_STREQ(nlText(100, 7, "x").get(), "KWS0100E Value 7 and x.");
    // The arguments go in as 17, "nodeA" but appear in the opposite order, so the message text
    // chooses their positions.
    EXPECT_STREQ(nlText(120, 17, "nodeA").get(), "KWS0120I Node nodeA has 17 objects");
    EXPECT_STREQ(nlText(118, "l").get(), "body l");
    // 99 is neither expected result, so reading 6 proves that the call stored a severity.
    unsigned char severity = 99;
    EXPECT_STREQ(viaList(116, &severity, "e").get(), "KWS0116E body e");
    EXPECT_EQ(severity, 6);
    EXPECT_STREQ(viaList(118, nullptr, "l").get(), "body l");
}

TEST_F(OwnedTextFormat, NoMessageGivesNoText) {
    start("en_US.UTF-8");
    EXPECT_FALSE(nlText(4711));
    unsigned char severity = 99;
    EXPECT_FALSE(viaList(4711, &severity));
    // A failed lookup still overwrites the severity, 99 becoming 0.
    EXPECT_EQ(severity, 0);
    nlterm();
    destroyNlsGlobalObject();
    EXPECT_FALSE(nlText(100, 7, "x")); /* no message system */
    EXPECT_FALSE(nlLogText(118, "l"));
}

TEST_F(OwnedTextFormat, EnglishFormsIgnoreTheLocalCatalogue) {
    dir.add("DE_DE", "DE_DE");
    start("de_DE.UTF-8");
    EXPECT_STREQ(nlText(100, 1, "a").get(), "KWS0100E Wert 1 und a.");
    EXPECT_STREQ(nlEngText(100, 1, "a").get(), "KWS0100E Value 1 and a.");
    EXPECT_STREQ(englishViaList(100, 1, "a").get(), "KWS0100E Value 1 and a.");
    // Repeating the first call shows that the English forms did not switch the current language.
    EXPECT_STREQ(nlText(100, 1, "a").get(), "KWS0100E Wert 1 und a.");
}

TEST_F(OwnedTextFormat, LogFormsCopyToTheErrorLog) {
    start("en_US.UTF-8");
    FILE *log = tmpfile();
    ASSERT_NE(log, nullptr);
    errorLogFile.stream = log;
    SetMsgLoggingMode(1);
    EXPECT_STREQ(nlLogText(118, "l").get(), "body l");
    EXPECT_STREQ(nlLogText(114, "i").get(), "KWS0114I body i");
    fflush(log);
    // The stream was last written, so it must be flushed or repositioned before it is read.
    rewind(log);
    std::string got;
    for (int c; (c = fgetc(log)) != EOF;) got += static_cast<char>(c);
    // The log settings outlive this test, so they are reset before fclose; otherwise errorLogFile
    // would keep a closed stream.
    errorLogFile.stream = nullptr;
    nlsErrorLogCopy = nlsLogCopy_t{};
    fclose(log);
    EXPECT_NE(got.find("body l\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("KWS0114I"), std::string::npos) << got;
}

}  // namespace
