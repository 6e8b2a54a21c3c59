// Output routing by severity, client types, streams, the error-log copy
// and the object's creation and start.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "common/nls/nlsInternal.h"
#include "common/nls/nlsMessage.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/unx/psLocale.h"
#include "common/ut/DLogFile.h"
#include "tests/support/CaseName.h"

namespace {

using namespace nlstest;

// SetUp prepares just the English catalogue directory and the language. Creating the object is
// left to the test, because the routine table and client type are fixed at that point and differ
// from test to test.
class OutputFixture : public MessageFixture {
protected:
    void SetUp() override {
        dir.add("EN_US", "EN_US");
        setLanguage("en_US.UTF-8");
    }
    void TearDown() override {
        // The log stream and nlsErrorLogCopy are globals that outlive a test, so they are reset
        // here. The pointer is cleared after fclose because it would otherwise still name a closed
        // stream during the base TearDown and the next test.
        if (errorLogFile.stream) fclose(errorLogFile.stream);
        errorLogFile.stream = nullptr;
        nlsErrorLogCopy = nlsLogCopy_t{};
        MessageFixture::TearDown();
    }
    // Flushes, then reads from the start up to EOF. That leaves the position at the end, so a
    // later write to the same stream appends and the next call returns the older text as well. c
    // is an int so that a byte 0xff is not mistaken for EOF.
    static std::string contents(FILE *f) {
        fflush(f);
        rewind(f);
        std::string s;
        for (int c; (c = fgetc(f)) != EOF;) s += static_cast<char>(c);
        return s;
    }
};

struct RouteCase {
    const char *label;
    int msgNum;
    int severity;
    std::string text;
};
NLS_PRINT_AS_LABEL(RouteCase)

class Routing : public OutputFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, EachSeverityHasItsRoutine) {
    const RouteCase &c = GetParam();
    ASSERT_EQ(startMessages(dir.path()), 0);
    // Drops whatever the start itself may have reported, so the size check below counts the one
    // message alone.
    outputs().clear();
    EXPECT_EQ(nlprintf(c.msgNum, "v"), 0);
    ASSERT_EQ(outputs().size(), 1u);
    EXPECT_EQ(outputs()[0].severity, c.severity);
    EXPECT_EQ(outputs()[0].text, c.text);
}

// Severities 3 to 7 (K, I, W, E, S) arrive with their identifier, while 0, 1, 2 and 8 (Z, T, R, L)
// carry the body alone.
INSTANTIATE_TEST_SUITE_P(
    Severities, Routing,
    ::testing::Values(RouteCase{"Z", 110, 0, "body v"}, RouteCase{"T", 111, 1, "body v"},
                      RouteCase{"R", 112, 2, "body v"}, RouteCase{"K", 113, 3, "KWS0113K body v"},
                      RouteCase{"I", 114, 4, "KWS0114I body v"},
                      RouteCase{"W", 115, 5, "KWS0115W body v"},
                      RouteCase{"E", 116, 6, "KWS0116E body v"},
                      RouteCase{"S", 117, 7, "KWS0117S body v"}, RouteCase{"L", 118, 8, "body v"}),
    qelotest::CaseName());

TEST_F(OutputFixture, EmptyRoutinesPrintOnStandardOutput) {
    newNlsGlobalObject(nullptr, 1);
    ASSERT_EQ(
        nlinit("nlstest.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        0);
    // Capturing begins after the start, so output from nlinit could not disturb the comparison.
    // The expected string also shows that no newline is put between two messages.
    testing::internal::CaptureStdout();
    nlprintf(116, "e");
    nlprintf(118, "l");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KWS0116E body ebody l");
}

TEST_F(OutputFixture, NullEntryGetsTheDefaultRoutineOnly) {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES];
    // The table is copied because recordingRoutines() returns one static array; a null written
    // there would reach every later test.
    for (int i = 0; i < NLS_NUM_SEVERITIES; i++) routines[i] = recordingRoutines()[i];
    routines[2] = nullptr;
    nlsObject_t *obj = newNlsGlobalObject(routines, 1);
    for (int i = 0; i < NLS_NUM_SEVERITIES; i++)
        EXPECT_EQ(obj->outRoutine[i], i == 2 ? outDeflt : recordingRoutines()[i]) << i;
    EXPECT_STREQ(obj->msgPrefix, "KWS");
    // (nl_catd)-1 is the value catopen gives on failure. Here it marks that creating the object
    // opens no catalogue; that is left to nlinit.
    EXPECT_EQ(obj->localCat, reinterpret_cast<nl_catd>(-1));
    EXPECT_EQ(obj->schedLineStart, 1);
    EXPECT_EQ(actualNLSCode, DS_NLS_SUPPORTED);
    // The language is read when the object is created, so a changed environment needs a new object
    // before actualNLSCode follows it.
    setLanguage("sv_SE");
    newNlsGlobalObject(routines, 1);
    EXPECT_EQ(actualNLSCode, DS_NLS_UNSUPPORTED);
}

TEST_F(OutputFixture, ClientTypeFourPrintsNothing) {
    dir.add("EN_US", "EN_US", "zpmclientV3.cat"); /* the catalogue of other client types */
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), 0);
    ASSERT_EQ(
        nlinit("nlstest.cat", 10, dir.path().c_str(), ctCLAPI, 1, 1, 1, nullptr, "nlstest.cat"), 0);
    nlprintf(116, "e");
    EXPECT_EQ(allOutput(), "");
    testing::internal::CaptureStdout();
    // Naming a stream explicitly does not get round the silence of this client type.
    nlfprintf(stdout, 116, "e");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OutputFixture, StreamFormWritesIntoTheStream) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    FILE *f = tmpfile();
    outputs().clear();
    EXPECT_EQ(nlfprintf(f, 100, 3, "f"), 0);
    // The text in the stream carries the identifier but no trailing newline, and the severity
    // routine is not called as well.
    EXPECT_EQ(contents(f), "KWS0100E Value 3 and f.");
    EXPECT_EQ(allOutput(), "");
    fclose(f);
}

TEST_F(OutputFixture, ErrorLogCopies) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    /* Not switched on: nothing written, 0. */
    FILE *log = tmpfile();
    errorLogFile.stream = log;
    EXPECT_EQ(LogMsg("line"), 0);
    EXPECT_EQ(contents(log), "");
    // A null text gives 109 even while logging is off, so the argument is checked before the
    // switch.
    EXPECT_EQ(LogMsg(static_cast<const char *>(nullptr)), 109);

    SetMsgLoggingMode(1);
    int n = LogMsg("first line");
    std::string got = contents(log);
    // The return value counts every byte written: the date and time in front and the newline
    // behind, not just the text.
    EXPECT_EQ(n, static_cast<int>(got.size()));
    // Guards the substr below: with fewer than 11 bytes, size() - 11 would wrap around to a huge
    // position.
    ASSERT_GT(got.size(), 11u);
    EXPECT_EQ(got.substr(got.size() - 11), "first line\n");
    // One blank follows the date, one follows the time and the third is inside "first line".
    EXPECT_EQ(std::count(got.begin(), got.end(), ' '), 3); /* date time text */

    /* W E S L are copied, I is not; the console copy still goes out. */
    outputs().clear();
    nlprintf(114, "i");
    nlprintf(116, "e");
    got = contents(log);
    EXPECT_NE(got.find("KWS0116E body e\n"), std::string::npos);
    EXPECT_EQ(got.find("KWS0114I"), std::string::npos);
    EXPECT_EQ(allOutput(), "4:KWS0114I body i6:KWS0116E body e");

    char *out = nullptr;
    // The result 6 is the length of "body l". The log line gets the same text, and the buffer
    // allocated into out belongs to the caller.
    EXPECT_EQ(nlLogsprintf(out, 118, "l"), 6);
    EXPECT_STREQ(out, "body l");
    free(out);
    EXPECT_NE(contents(log).find("body l\n"), std::string::npos);

    // The log already holds earlier lines, so the count returned for the wide text is compared
    // with the growth of the file in bytes.
    size_t before = contents(log).size();
    int wide = LogMsg(L"wide line");
    got = contents(log);
    EXPECT_EQ(wide, static_cast<int>(got.size() - before));
    EXPECT_EQ(got.substr(got.size() - 10), "wide line\n");
}

/* A routine that formats a message of its own while the message lock is
 * held by the report it is handed. */
void formattingRoutine(char *text) {
    char *own = nullptr;
    nlsprintf(own, 100, 1, "inner");
    // The 6 is fixed because the test installs this routine for severity 6 alone. Joining both
    // texts with "|" shows that formatting the inner message did not overwrite the report handed
    // in.
    outputs().push_back({6, std::string(text) + "|" + (own ? own : "<null>")});
    free(own);
}

TEST_F(OutputFixture, RoutineMayFormatWhileTheLockIsHeld) {
    nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
    routines[6] = formattingRoutine;
    outputs().clear();
    newNlsGlobalObject(routines, 1);
    ASSERT_EQ(
        nlinit("nlstest.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        0);
    // If formatting waited for a lock its own thread already holds, this call would hang instead
    // of failing.
    EXPECT_EQ(text(999), "<null>"); /* its report reaches the routine under the lock */
    ASSERT_EQ(outputs().size(), 1u);
    const std::string &got = outputs()[0].text;
    EXPECT_NE(got.find("Message No 999 could not be found.\n|KWS0100E Value 1 and inner."),
              std::string::npos)
        << got;
}

TEST_F(OutputFixture, LogWithoutTheMessageLock) {
    SetMsgLoggingMode(1);
    errorLogFile.stream = tmpfile();
    // No object is created in this test, unlike the others that log. Logging is switched on and a
    // stream is present, yet the result is 109, the same code as for a null text.
    EXPECT_EQ(LogMsg("x"), 109);
}

TEST_F(OutputFixture, SecondInitKeepsCataloguesAndSelectsFormats) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    nlsReturnInfo_t info;
    // The directory does not exist, yet the result is 0: on a started object nlinit takes over the
    // formats 3, 2 and 5 and leaves the open catalogues alone. On an object not yet started the
    // same path gives 610.
    EXPECT_EQ(nlinit("nlstest.cat", 10, "/nonexistent", ctCLUtlAppl, 3, 2, 5, &info, "nlstest.cat"),
              0);
    EXPECT_EQ(info.dateFmt, 3u);
    EXPECT_EQ(info.timeFmt, 2u);
    EXPECT_EQ(info.numberFmt, 5u);
    EXPECT_EQ(text(100, 1, "a"), "KWS0100E Value 1 and a.");
}

TEST_F(OutputFixture, MsgOutCutsLongTexts) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    outputs().clear();
    std::string big(8000, 'm');
    msgOut(6, &big[0]);
    // Valid severities run from 0 to 8, so 9 is the first value past the routine table.
    msgOut(9, &big[0]); /* no such severity: ignored */
    ASSERT_EQ(outputs().size(), 1u);
    // 8000 characters are cut to 5180, the same limit that applies to a formatted printf body.
    EXPECT_EQ(outputs()[0].text, std::string(5180, 'm'));
}

TEST_F(OutputFixture, LanguageHelpers) {
    char out[64];
    // Called before any object exists, so the abbreviation must not depend on one.
    getDefaultLangAbbrev(out);
    EXPECT_STREQ(out, "enu");
    newNlsGlobalObject(nullptr, 1);
    EXPECT_STREQ(getDefaultLangRepos(out, sizeof out, nullptr), "EN_US/zpmclientV3.cat");
}

}  // namespace
