// The test copies of a piece's data that the test flag ORACLEDATA makes the
// channel write beside its error log ("<piece>.SEND" while backing up,
// "<piece>.GET" while restoring): private files holding the piece's bytes,
// never written through a name that another user of the log directory
// planted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/datapath_harness.h"

namespace {

class TestCopy : public dp::ChannelTest {
protected:
    void SetUp() override { start(true, {"QELO_TEST_FLAGS ORACLEDATA"}); }
    std::string copyOf(const std::string &piece, const char *suffix) const {
        return server_.dir() + "/log/" + piece + suffix;
    }
};

TEST_F(TestCopy, CopiesHoldThePieceAndArePrivateWhateverTheUmask) {
    const auto data = dp::pattern(3 * 4096, 7);
    mode_t old = umask(0);
    ASSERT_EQ(rman_.backupData("copied", 4096, data), 0) << rman_.text();
    std::vector<unsigned char> back;
    ASSERT_EQ(rman_.restoreData("copied", 4096, &back), 0) << rman_.text();
    umask(old);
    const std::string bytes(data.begin(), data.end());
    for (const char *suffix : {".SEND", ".GET"}) {
        SCOPED_TRACE(suffix);
        struct stat st;
        ASSERT_EQ(0, stat(copyOf("copied", suffix).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(bytes, dp::readFile(copyOf("copied", suffix)));
    }
}

TEST_F(TestCopy, PlantedNameIsNeverWrittenThroughAndThePieceIsKept) {
    const std::string victim = server_.dir() + "/victim", kept = "precious\n";
    dp::writeFile(victim, kept);
    const auto data = dp::pattern(2 * 4096, 9);
    for (bool hard : {false, true}) {
        const std::string piece = hard ? "hard" : "soft";
        SCOPED_TRACE(piece);
        for (const char *suffix : {".SEND", ".GET"}) {
            const std::string at = copyOf(piece, suffix);
            ASSERT_EQ(
                0, hard ? link(victim.c_str(), at.c_str()) : symlink(victim.c_str(), at.c_str()));
        }
        ASSERT_EQ(rman_.backupData(piece, 4096, data), 0) << rman_.text();
        std::vector<unsigned char> back;
        ASSERT_EQ(rman_.restoreData(piece, 4096, &back), 0) << rman_.text();
        EXPECT_TRUE(back == data);
        EXPECT_EQ(kept, dp::readFile(victim));
    }
}

}  // namespace
