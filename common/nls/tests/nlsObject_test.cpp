// The start and end of the message system: nlterm releases the cached
// records, and a failed nlinit is not taken for a good one.
#include <gtest/gtest.h>

#include <string>

#include "common/nls/nlsMessage.h"
#include "common/nls/nlsObject.h"
#include "common/nls/tests/nlsTestSupport.h"

namespace {

using namespace nlstest;

TEST_F(SoundFixture, TermReleasesCachedRecords) {
    ASSERT_EQ(startMessages(dir.path()), 0);
    text(100, 1, "a");
    text(160, "b");
    nlsGlobalObject.useEnglish = 1;
    text(100, 1, "a");
    ASSERT_NE(nlsGlobalObject.localCache, nullptr);
    ASSERT_NE(nlsGlobalObject.englishCache, nullptr);
    nlterm();
    EXPECT_EQ(nlsGlobalObject.localCache, nullptr);
    EXPECT_EQ(nlsGlobalObject.englishCache, nullptr);
    EXPECT_EQ(nlsGlobalObject.initialised, 0);
}

TEST_F(SoundFixture, FailedStartIsNotTakenForAGoodOne) {
    outputs().clear();
    newNlsGlobalObject(recordingRoutines(), 1);
    EXPECT_EQ(
        nlinit("nlstest.cat", 10, "/nonexistent", ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        610);
    EXPECT_EQ(nlsGlobalObject.initialised, 0);
    /* A retry with a usable directory opens the catalogues. */
    EXPECT_EQ(
        nlinit("nlstest.cat", 10, dir.path().c_str(), ctCLUtlAppl, 1, 1, 1, nullptr, "nlstest.cat"),
        0);
    EXPECT_EQ(nlsGlobalObject.initialised, 1);
    EXPECT_EQ(text(100, 1, "a"), "KWS0100E Wert 1 und a.");
}

}  // namespace
