// Stdio wrappers: bounded formatting, file copies that never leave a
// truncated target, the wide-format rewriter.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/ut/pkStdio.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Checks the stdio wrappers by running them on small files and comparing return codes, file
// contents and directory listings. The file tests share this fixture, which gives each one its own
// directory and can lower the process's file-size limit to make writes fail midway. A test
// prepares its files before it lowers the limit, as the limit would hit its own writes too, and
// TearDown puts the old limit back. The formatting and scanstr tests need no files and use plain
// TEST.
class TempDir : public ::testing::Test {
protected:
    qelotest::TempDir dir{"pkstdio-"};
    void TearDown() override {
        // Restored only when a limit was really set; otherwise savedLimit is still all zeros, and
        // applying it would forbid file writes to the rest of the process.
        if (limited) setrlimit(RLIMIT_FSIZE, &savedLimit);
    }

    std::string path(const std::string &name) const { return dir.file(name); }
    std::vector<std::string> entries() const { return qelotest::listDirectory(dir.path()); }
    /* Writes past this many bytes fail with EFBIG, as on a full disk. */
    void limitFileSize(rlim_t bytes) {
        // The default action of SIGXFSZ ends the process; with the signal ignored, the write call
        // returns the error instead.
        signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &savedLimit));
        // Only the soft limit is lowered. Keeping the hard one allows TearDown to raise the limit
        // again without privileges.
        struct rlimit rl = {bytes, savedLimit.rlim_max};
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &rl));
        limited = true;
    }
    // Turns each byte into one wide character, which is right for the plain ASCII names used here
    // but does not decode multibyte text.
    static std::wstring wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }
    struct rlimit savedLimit = {};
    bool limited = false;
};

// Adds whole lines until at least n bytes are there, so the result can be longer: n = 20 gives 15
// + 16 = 31 bytes, and n = 0 gives an empty string. Each line holds its own offset, so a lost or
// repeated block shows up in a comparison.
std::string bigText(size_t n) {
    std::string s;
    while (s.size() < n) s += "line of text " + std::to_string(s.size()) + "\n";
    return s;
}

TEST(PkSprintf, BoundedAndAlwaysTerminated) {
    char buf[8];
    // The result is the number of characters stored, 7 plus the terminator in 8 bytes, and not the
    // 10 that snprintf would report.
    EXPECT_EQ(7, pkSprintf(0, buf, sizeof buf, "%s", "abcdefghij"));
    EXPECT_STREQ("abcdefg", buf);
    EXPECT_EQ(5, pkSprintf(0, buf, sizeof buf, "%d-%s", 12, "ab"));
    EXPECT_STREQ("12-ab", buf);
    EXPECT_EQ(-1, pkSprintf(0, nullptr, 8, "%d", 1));
    char one[1] = {'x'};
    // A buffer of one byte has room for the terminator alone, so the count is 0.
    EXPECT_EQ(0, pkSprintf(0, one, 1, "%s", "abc"));
    EXPECT_EQ('\0', one[0]);
}

TEST(PkFprintf, NullStreamIsMinusOne) {
    EXPECT_EQ(-1, pkFprintf(0, nullptr, "%d", 5));
}

TEST_F(TempDir, CopyFileCopiesEveryByte) {
    // The explicit length of 8 keeps both zero bytes; without it the string would end at the first
    // one and the copy would not be tested on binary data.
    std::string content = bigText(5000) + std::string("\0binary\0", 8);
    qelotest::writeFile(path("src"), content);
    ASSERT_EQ(1, pkCopyFile(path("src").c_str(), path("dst").c_str()));
    EXPECT_EQ(content, qelotest::readFile(path("dst")));
    // The listing also shows that a successful copy leaves no extra file behind.
    EXPECT_EQ((std::vector<std::string>{"dst", "src"}), entries());
}

TEST_F(TempDir, CopyFileKeepsTargetModeAndLink) {
    qelotest::writeFile(path("src"), "new\n");
    qelotest::writeFile(path("real"), "old\n");
    ASSERT_EQ(0, chmod(path("real").c_str(), 0640));
    // The relative target is resolved from the link's own directory, so the link leads to the file
    // beside it.
    ASSERT_EQ(0, symlink("real", path("link").c_str()));
    ASSERT_EQ(1, pkCopyFile(path("src").c_str(), path("link").c_str()));
    struct stat st;
    ASSERT_EQ(0, lstat(path("link").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("new\n", qelotest::readFile(path("real")));
    ASSERT_EQ(0, stat(path("real").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST_F(TempDir, CopyFileFailingWriteReportsFailureAndKeepsOldTarget) {
    qelotest::writeFile(path("src"), bigText(64 * 1024));
    qelotest::writeFile(path("dst"), "GOOD OLD CONTENT\n");
    // The source has at least 65536 bytes, so the copy fails after part of it could be written,
    // which is the moment when an old target might be lost.
    limitFileSize(4096);
    EXPECT_EQ(0, pkCopyFile(path("src").c_str(), path("dst").c_str()));
    EXPECT_EQ("GOOD OLD CONTENT\n", qelotest::readFile(path("dst")));
    EXPECT_EQ((std::vector<std::string>{"dst", "src"}), entries()) << "no partial copy left behind";
}

TEST_F(TempDir, CopyFileOpenFailures) {
    qelotest::writeFile(path("src"), "x\n");
    qelotest::writeFile(path("dst"), "old\n");
    EXPECT_EQ(0, pkCopyFile(path("missing").c_str(), path("dst").c_str()));
    EXPECT_EQ("old\n", qelotest::readFile(path("dst")));
    EXPECT_EQ(0, pkCopyFile(path("src").c_str(), path("nodir/dst").c_str()));
}

TEST_F(TempDir, CopyFileIntoUnwritableDirectoryFails) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    qelotest::writeFile(path("src"), "x\n");
    ASSERT_EQ(0, mkdir(path("ro").c_str(), 0555));
    EXPECT_EQ(0, pkCopyFile(path("src").c_str(), path("ro/dst").c_str()));
}

TEST_F(TempDir, CopyFileWideNames) {
    qelotest::writeFile(path("src"), "wide\n");
    std::wstring s = wide(path("src")), t = wide(path("dst"));
    ASSERT_EQ(1, pkCopyFile(s.c_str(), t.c_str()));
    EXPECT_EQ("wide\n", qelotest::readFile(path("dst")));
}

struct BinCase {
    const char *label;
    size_t size;
    unsigned long block;
};

TEST_F(TempDir, BinCopyEndsCleanlyAtEndOfSource) {
    // 4096 bytes are exactly 8 blocks of 512, so the end shows up as an empty read; 5000 leave 392
    // for a tenth block. A block size of 0 must still copy everything.
    const BinCase cases[] = {
        {"empty", 0, 512},
        {"multipleOfBlock", 4096, 512},
        {"partialLastBlock", 5000, 512},
        {"blockAboveLimit", 70000, 1000000},
        {"zeroBlock", 100, 0},
    };
    for (const BinCase &c : cases) {
        std::string content = bigText(c.size).substr(0, c.size);
        qelotest::writeFile(path("src"), content);
        EXPECT_EQ(PK_COPY_OK, pkBinCopyFile(path("src").c_str(), path("dst").c_str(), c.block))
            << c.label;
        // The target is reused from case to case, so the step from 70000 down to 100 bytes also
        // shows that old content is cut off.
        EXPECT_EQ(content, qelotest::readFile(path("dst"))) << c.label;
    }
}

TEST_F(TempDir, BinCopyFailures) {
    qelotest::writeFile(path("src"), bigText(64 * 1024));
    EXPECT_EQ(PK_COPY_OPEN_FAIL, pkBinCopyFile(path("missing").c_str(), path("dst").c_str(), 512));
    EXPECT_EQ(PK_COPY_OPEN_FAIL,
              pkBinCopyFile(path("src").c_str(), path("nodir/dst").c_str(), 512));
    limitFileSize(4096);
    EXPECT_EQ(PK_COPY_WRITE_FAIL, pkBinCopyFile(path("src").c_str(), path("dst").c_str(), 1000));
}

TEST_F(TempDir, BinCopyReadOnlySource) {
    qelotest::writeFile(path("src"), "data");
    ASSERT_EQ(0, chmod(path("src").c_str(), 0444));
    EXPECT_EQ(PK_COPY_OK, pkBinCopyFile(path("src").c_str(), path("dst").c_str(), 512));
    EXPECT_EQ("data", qelotest::readFile(path("dst")));
}

TEST_F(TempDir, RemoveAndRename) {
    qelotest::writeFile(path("a"), "1");
    EXPECT_EQ(0, pkRename(path("a").c_str(), path("b").c_str()));
    // The first rename moved the file away, so the same source name must now fail; the second
    // remove below works the same way.
    EXPECT_NE(0, pkRename(path("a").c_str(), path("c").c_str()));
    EXPECT_EQ(0, pkRemove(path("b").c_str()));
    EXPECT_NE(0, pkRemove(path("b").c_str()));
    std::wstring w = wide(path("x"));
    FILE *fp = pkFopen(w.c_str(), L"w");
    ASSERT_NE(nullptr, fp);
    EXPECT_GE(pkFputs("abc", fp), 0);
    fclose(fp);
    EXPECT_EQ(0, pkRemove(w.c_str()));
}

struct ScanCase {
    unsigned mask;
    const wchar_t *format;
    const wchar_t *result;
};

// Bit 0 of the mask stands for the first conversion, bit 1 for the second and so on. Mask 5
// (binary 101) widens the first and third and passes over %d. A %% takes up a bit as well, which
// is why mask 2 reaches the %s after it. Selected conversions other than strings and characters
// stay as they are.
TEST(Scanstr, WidensSelectedStringAndCharConversions) {
    const ScanCase cases[] = {
        {1, L"%-10s %d %s", L"%-10ls %d %s"},
        {5, L"%-10s %d %s", L"%-10ls %d %ls"},
        {2, L"%% %s", L"%% %ls"},
        {3, L"%c%d", L"%lc%d"},
        {0xFFFFFFFFu, L"%5.2f x", L"%5.2f x"},
        {1, L"no conversions", L"no conversions"},
    };
    for (const ScanCase &c : cases) {
        wchar_t *r = scanstr(c.mask, c.format);
        ASSERT_NE(nullptr, r);
        EXPECT_STREQ(c.result, r) << c.format;
        // The result is a heap block that the caller has to free.
        free(r);
    }
    EXPECT_EQ(nullptr, scanstr(1, nullptr));
}

TEST(Scanstr, AtMost21ConversionsWidened) {
    std::wstring fmt, expect;
    for (int i = 0; i < 23; ++i) {
        fmt += L"%s";
        // Conversions 0 to 20 are widened and the last two stay %s, although the mask selects them
        // all.
        expect += i < 21 ? L"%ls" : L"%s";
    }
    wchar_t *r = scanstr(0xFFFFFFFFu, fmt.c_str());
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(expect, r);
    free(r);
}

}  // namespace
