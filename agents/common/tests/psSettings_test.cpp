// Platform helpers of the server API layer: environment copies, the API's and
// the agent's paths, directory creation and the file helpers.
#include "agents/common/unx/psSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qelo_build_config.h"
#include "tests/support/TempDir.h"

namespace {

// Environment copies, path lookups, directory creation and file helpers are checked through return
// codes and results. Variables are set and removed in the test process itself, so each case sets
// up the state it needs first. Output variables start with marker values, which separates a result
// that was written from one that was left alone.
TEST(PsGetEnvVariable, ValueMustBeShorterThanSize) {
    struct Case {
        const char *value;
        short size;
        int rc;
        const char *out;
    } cases[] = {
        {"1234567", 8, 1, "1234567"},
        {"12345678", 8, 0, ""},
        {"", 8, 0, ""},
    };
    for (const Case &c : cases) {
        setenv("QELO_TEST_VAR", c.value, 1);
        char out[16] = "untouched";
        EXPECT_EQ(c.rc, psGetEnvVariable("QELO_TEST_VAR", out, c.size)) << c.value;
        EXPECT_STREQ(c.out, out) << c.value;
    }
    unsetenv("QELO_TEST_VAR");
    char out[16] = "untouched";
    EXPECT_EQ(0, psGetEnvVariable("QELO_TEST_VAR", out, 8));
    EXPECT_STREQ("", out);
    char keep[16] = "untouched";
    EXPECT_EQ(0, psGetEnvVariable(nullptr, keep, 8));
    EXPECT_EQ(0, psGetEnvVariable("", keep, 8));
    EXPECT_EQ(0, psGetEnvVariable("PATH", keep, 0));
    // An unset or too long value empties the buffer, but a null or empty name or a size of 0
    // returns before the buffer is touched.
    EXPECT_STREQ("untouched", keep);
}

TEST(PsApiPaths, EnvironmentOrDefaults) {
    char out[1024];
    // The directory comes back with one closing slash, whether or not the variable has it.
    setenv("ZPMI_DIR", "/a/b", 1);
    ASSERT_EQ(0, psGetQARNAPIDir(out, sizeof out));
    EXPECT_STREQ("/a/b/", out);
    setenv("ZPMI_DIR", "/a/b/", 1);
    ASSERT_EQ(0, psGetQARNAPIDir(out, sizeof out));
    EXPECT_STREQ("/a/b/", out);
    // "/a/b/" needs six bytes with its end.
    EXPECT_EQ(PS_RC_PATH_TOO_LONG, psGetQARNAPIDir(out, 5));
    EXPECT_EQ(0, psGetQARNAPIDir(out, 6));
    unsetenv("ZPMI_DIR");
    ASSERT_EQ(0, psGetQARNAPIDir(out, sizeof out));
    EXPECT_STREQ(QELO_ZPMI_DIR_DEFAULT, out);

    unsetenv("ZPMI_CONFIG");
    ASSERT_EQ(0, psGetQARNAPIConfig(out, sizeof out));
    // Without the variable, the options file is looked for in the installation directory; a set
    // variable is taken as the complete file name.
    EXPECT_EQ(std::string(QELO_INSTALL_DIR) + "/zpm.opt", out);
    setenv("ZPMI_CONFIG", "/etc/x.opt", 1);
    ASSERT_EQ(0, psGetQARNAPIConfig(out, sizeof out));
    EXPECT_STREQ("/etc/x.opt", out);

    unsetenv("ZPMI_LOG");
    ASSERT_EQ(0, psGetQARNAPILog(out, sizeof out));
    // Unlike the API directory, the log default is returned without an added slash.
    EXPECT_STREQ(QELO_INSTALL_DIR, out);
    ASSERT_EQ(0, psGetAgentConfig(out, sizeof out));
    EXPECT_EQ(std::string(QELO_INSTALL_DIR) + "/qelo.opt", out);
}

// Everything up to the last slash is created and the last part is taken as a file name, so a
// caller can prepare the place for a file it opens later.
TEST(PsCreateDirectory, CreatesParentsButNotTheLeaf) {
    qelotest::TempDir dir("pssettings");
    const std::string &base = dir.path();
    std::string path = base + "/a/b/c/file";
    ASSERT_EQ(0, psCreateDirectory(path.c_str()));
    struct stat st;
    ASSERT_EQ(0, stat((base + "/a/b/c").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(0, stat(path.c_str(), &st));

    EXPECT_EQ(PS_RC_INVALID_PATH, psCreateDirectory("relative/file"));
    // A plain file in the place of a parent directory makes the creation fail below it.
    std::string blocker = base + "/plain";
    FILE *f = fopen(blocker.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_EQ(PS_RC_MKDIR_FAILED, psCreateDirectory((blocker + "/x/file").c_str()));
    std::string longPath = "/" + std::string(1100, 'd') + "/file";
    EXPECT_EQ(PS_RC_DIR_TOO_LONG, psCreateDirectory(longPath.c_str()));
}

TEST(PsFileHelpers, FileTestDiskSpaceAndByteOrder) {
    qelotest::TempDir dir("pssettings");
    const std::string &base = dir.path();
    // The 7 shows that the flag is written. A directory and a missing path both return 0 with the
    // flag at 0, so the return code alone does not tell whether a file exists.
    int isFile = 7;
    EXPECT_EQ(0, psIsAFile(base.c_str(), isFile));
    EXPECT_EQ(0, isFile);
    EXPECT_EQ(0, psIsAFile((base + "/missing").c_str(), isFile));
    EXPECT_EQ(0, isFile);
    std::string file = base + "/f";
    // Mode 1 creates the missing file for writing, while mode 0 fails with -1 when there is none.
    int fd = psOpen(file.c_str(), 1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(3, psWrite(fd, "abc", 3));
    EXPECT_EQ(0, psClose(fd));
    EXPECT_EQ(0, psIsAFile(file.c_str(), isFile));
    EXPECT_EQ(1, isFile);
    EXPECT_EQ(-1, psOpen((base + "/missing").c_str(), 0));

    uint64_t freeBytes = 0, total = 0;
    EXPECT_EQ(0, psGetDiskSpaceInfo(file.c_str(), freeBytes, total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    EXPECT_EQ(PS_RC_CHECK_FAILED, psGetDiskSpaceInfo("nodir", freeBytes, total));
    // A failed query resets the total, so the figure from the call before does not survive.
    EXPECT_EQ(0u, total);

    unsigned char b[4];
    // The high byte comes first whatever the machine's own order; read the same way, {0, 0, 1, 0}
    // is 1 * 256.
    psSetTwo(b, 0x1234);
    EXPECT_EQ(0x12, b[0]);
    EXPECT_EQ(0x34, b[1]);
    const unsigned char four[4] = {0, 0, 1, 0};
    EXPECT_EQ(256u, psGetFour(four));
}

}  // namespace
