/* Behaviour that guards against damage: reports only when a message is
 * really missing, bounded formatting, damaged records kept away from the
 * argument list, cached records released, a failed start not taken for a
 * good one. (The code-set conversion room is in nlsRecord_test.cpp, the
 * conversion decision by code set in nlsCatalogue_test.cpp.) */
#include <gtest/gtest.h>

#include <string>

#include "common/nls/nlsBuffer.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/unx/psLocale.h"
#include "tests/support/CaseName.h"

namespace {

using namespace nlstest;

// Being declared in this unnamed namespace, this class is found before the one of the same name in
// nlstest, so a change there does not reach these tests. The base prepares both catalogues and a
// German locale but starts nothing, which lets a test choose another language or a failing start.
class SoundFixture : public GermanFixture {
protected:
    // Compares the beginning and the end and leaves the part between them open. The size test
    // comes before the subtraction, which would wrap for a text shorter than the tail.
    static bool isReport(const Output &o, const std::string &tail) {
        const std::string head = "KWS9999E nlsC";
        return o.severity == 6 && o.text.compare(0, head.size(), head) == 0 &&
               o.text.size() > tail.size() &&
               o.text.compare(o.text.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(SoundFixture, LocalMissTakenFromEnglishWithoutReport) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    // Under the German locale the number is looked up locally first. The miss there must stay
    // silent because the English catalogue supplies the text.
    EXPECT_EQ(text(160, "a"), "KWS0160I English only: a.");
    EXPECT_EQ(allOutput(), "");
}

TEST_F(SoundFixture, MissingInBothReportedOnce) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    EXPECT_EQ(text(999), "<null>");
    // Two catalogues are searched without success, but the caller must see one report, not one for
    // each. "<null>" above is what text() returns when the output pointer stayed null.
    ASSERT_EQ(outputs().size(), 1u) << allOutput();
    EXPECT_TRUE(isReport(outputs()[0], "): Message No 999 could not be found.\n")) << allOutput();
}

TEST_F(SoundFixture, MissingWhenEnglishServesReportedOnce) {
    // Replaces the German setting of SetUp. It must come before startMessages, since the language
    // is read when the object is created.
    setLanguage("en_US.UTF-8");
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    EXPECT_EQ(text(999), "<null>");
    EXPECT_EQ(outputs().size(), 1u) << allOutput();
}

struct DamagedCase {
    const char *label;
    int msgNum;
};
NLS_PRINT_AS_LABEL(DamagedCase)

class DamagedRecords : public SoundFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedRecords, AreReportedAndNeverFormatted) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    /* The arguments would not fit what the damaged record describes. */
    EXPECT_EQ(text(GetParam().msgNum, 1, 2, 3), "<null>");
    // At least one report is required and only the first is compared, so further ones do not fail
    // the test.
    ASSERT_GE(outputs().size(), 1u);
    char tail[80];
    snprintf(tail, sizeof tail, "): Message No %d is corrupted.\n", GetParam().msgNum);
    EXPECT_TRUE(isReport(outputs()[0], tail)) << allOutput();
}

// Much the same defects go straight to the decoder in nlsRecord_test.cpp; here they are read from
// a built catalogue, so the lookup and the report are exercised as well.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecords,
    ::testing::Values(DamagedCase{"letter_Q", 142}, DamagedCase{"too_short", 143},
                      DamagedCase{"more_than_15_inserts", 145}, DamagedCase{"slot_twice", 146},
                      DamagedCase{"text_conversion_for_an_integer", 148},
                      DamagedCase{"segments_missing", 149}, DamagedCase{"printf_n", 150},
                      DamagedCase{"three_star_values", 151}),
    qelotest::CaseName());

TEST_F(SoundFixture, HiddenRecordIsSilent) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    // A hidden record gives no text, like a missing or damaged one, but must not be reported.
    EXPECT_EQ(text(141), "<null>");
    EXPECT_EQ(allOutput(), "");
}

TEST_F(SoundFixture, PrintfBodyIsBoundedByItsArea) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    std::string big(10000, 'x');
    std::string got = text(200, big.c_str());
    // The limit of 5180 covers the body without its identifier. "Long: " takes 6 of it, so 5174 of
    // the 10000 x remain.
    EXPECT_EQ(got, "KWS0200E Long: " + std::string(5180 - 6, 'x'));
}

TEST_F(SoundFixture, InsertsAreBoundedByTheInsertArea) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    std::string a(4000, 'a'), b(4000, 'b');
    EXPECT_EQ(text(201, a.c_str(), b.c_str()),
              "KWS0201E " + a + "|" + std::string(NLS_MSG_AREA_SIZE - 4001 - 1, 'b'));
    /* A full area still takes every argument: the next message is sound. */
    EXPECT_EQ(text(120, 5, "n"), "KWS0120I 5 Objekte gehören zu Knoten n");
}

TEST_F(SoundFixture, InsertsPastAFullAreaAreShownEmpty) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    std::string a(4000, 'a'), b(4000, 'b');
    // The second insert uses up the area, so "c" appears as nothing. The separator before it still
    // prints, since literal segments do not use the insert area.
    EXPECT_EQ(text(202, a.c_str(), b.c_str(), "c"),
              "KWS0202E " + a + "|" + std::string(NLS_MSG_AREA_SIZE - 4001 - 1, 'b') + "|");
}

/* A body handed to the engine directly: each literal segment goes through an
 * area of its own and is cut to it. */
int orderInsert(nlsCharBuffer *out, const char *body, ...) {
    // nlOrderInsert takes a va_list, which only a variadic function like this one can build from
    // plain arguments.
    va_list args;
    va_start(args, body);
    int len = nlsGlobalObject.nlOrderInsert(out, body, args);
    va_end(args);
    return len;
}

TEST_F(SoundFixture, LongSegmentIsCutToItsArea) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    // This body is in decoded form, with real NULs, because it bypasses the decoder. It describes
    // one insert in slot 0 without stars, of type 0, with "%s". The lengths 12 and 3 are given
    // explicitly, as a string would otherwise end at its first NUL.
    const std::string head(
        "\0\x0e\0\0\0\x01\0"
        "\0\0%s\0",
        12);
    const std::string body = head + std::string(3000, 'x') +
                             std::string(
                                 "\0"
                                 "!\0",
                                 3);
    nlsCharBuffer out;
    // The first segment is cut from 3000 to NLS_CONVERT_LIMIT - 1 characters. The 2 stands for the
    // insert "v" and the second segment "!", which must survive the cut.
    EXPECT_EQ(orderInsert(&out, body.data(), "v"), NLS_CONVERT_LIMIT - 1 + 2);
    EXPECT_EQ(std::string(out.text()), std::string(NLS_CONVERT_LIMIT - 1, 'x') + "v!");
}

TEST_F(SoundFixture, TermReleasesCachedRecords) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    text(100, 1, "a");
    text(160, "b");
    nlsGlobalObject.useEnglish = 1;
    text(100, 1, "a");
    // Both caches must hold something beforehand, or finding them null after nlterm would prove
    // nothing.
    ASSERT_NE(nlsGlobalObject.localCache, nullptr);
    ASSERT_NE(nlsGlobalObject.englishCache, nullptr);
    // TearDown calls nlterm again, so it has to cope with an object that is already ended.
    nlterm();
    EXPECT_EQ(nlsGlobalObject.localCache, nullptr);
    EXPECT_EQ(nlsGlobalObject.englishCache, nullptr);
    EXPECT_EQ(nlsGlobalObject.initialised, 0);
}

TEST_F(SoundFixture, FailedStartIsNotTakenForAGoodOne) {
    outputs().clear();
    // startMessages is not used because it would create a new object for the retry and hide any
    // state left by the failed start.
    newNlsGlobalObject(recordingRoutines(), 1);
    EXPECT_EQ(
        nlinit("nlstest.cat", 10, "/nonexistent", ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        610);
    // Were the flag set here, the next nlinit would be taken for a repeated start, which returns 0
    // without opening any catalogue.
    EXPECT_EQ(nlsGlobalObject.initialised, 0);
    /* A retry with a usable directory opens the catalogues. */
    EXPECT_EQ(
        nlinit("nlstest.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        0);
    EXPECT_EQ(nlsGlobalObject.initialised, 1);
    EXPECT_EQ(text(100, 1, "a"), "KWS0100E Wert 1 und a.");
}

}  // namespace
