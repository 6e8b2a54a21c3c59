// Password file: layout, location, and the refusal of what the writer never
// produces. A stand-in cipher keeps the test off the server API.
#include "agents/oracle/common/qeloPswdFile.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/tests/channelProcess.h"
#include "agents/oracle/unx/psqeloConfigFile.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"
#include "tests/support/SecretWipes.h"
#include "tests/support/TempDir.h"

namespace {

// Each byte XOR the key's first byte plus its position: a different key
// gives different bytes, and a block never equals its clear text.
void xorCipher(unsigned int *key, const unsigned char *in, unsigned char *out) {
    for (int i = 0; i < 8; ++i) out[i] = in[i] ^ (unsigned char)(key[0] + i + 1);
}
const qeloPswdCipher_t kCipher = {xorCipher, xorCipher};

// The cipher's clear and enciphered blocks as the file code handed them.
std::vector<const void *> cipherBlocks;
void recordingCipher(unsigned int *key, const unsigned char *in, unsigned char *out) {
    xorCipher(key, in, out);
    cipherBlocks.push_back(in);
    cipherBlocks.push_back(out);
}
const qeloPswdCipher_t kRecordingCipher = {recordingCipher, recordingCipher};
const char kHeader[] = "Velmorantiquabrestolind - Password file";

class PswdFile : public ::testing::Test {
protected:
    void SetUp() override {
        qeloPswdSetCipher(&kCipher);
        path_ = dir_.file("QELO.node1");
        key_[0] = 0x21;
    }
    // The cipher is set outside the fixture, so it would otherwise stay in place after the test.
    void TearDown() override { qeloPswdSetCipher(nullptr); }
    // Builds the nine bytes expected for one block: a digit with the number of password
    // characters, then eight enciphered bytes. A short piece is padded with zeros before
    // enciphering, so "ijkl" gives '4' and a full block. The piece must not exceed eight
    // characters, the size of the buffer it is copied to.
    std::string record(const std::string &piece) {
        unsigned char clear[8] = {0}, enc[8];
        memcpy(clear, piece.data(), piece.size());
        xorCipher(key_, clear, enc);
        return std::string(1, char('0' + piece.size())) + std::string((char *)enc, 8);
    }
    qelotest::TempDir dir_{"pswd"};
    std::string path_;
    unsigned int key_[qeloPswdKeyWords] = {0};
};

struct RoundTrip {
    const char *label;
    std::string pswd;
    // 39 for the header plus 9 for each block begun: twelve characters need two blocks, 39 + 18 =
    // 57.
    size_t fileSize;
    std::string digits;
};

TEST_F(PswdFile, WritesRecordsOfEightAndReadsThemBack) {
    const RoundTrip cases[] = {
        {"empty", "", 39, ""},
        {"one", "x", 48, "1"},
        {"eight", "abcdefgh", 48, "8"},
        {"twelve", "abcdefghijkl", 57, "84"},
        {"sixteen", "abcdefghijklmnop", 57, "88"},
        {"sixty-four", std::string(64, 'p'), 39 + 8 * 9, "88888888"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), c.pswd.c_str(), key_),
                  0)
            << c.label;
        std::string b = qelotest::readFile(path_);
        ASSERT_EQ(b.size(), c.fileSize) << c.label;
        EXPECT_EQ(b.substr(0, 39), kHeader) << c.label;
        std::string expect = kHeader;
        for (size_t off = 0; off < c.pswd.size(); off += 8) expect += record(c.pswd.substr(off, 8));
        EXPECT_EQ(b, expect) << c.label;
        // The digits are also checked against literal text, apart from record(): for twelve
        // characters an '8' at offset 39 and a '4' at 48.
        for (size_t i = 0; i < c.digits.size(); ++i)
            EXPECT_EQ(b[39 + 9 * i], c.digits[i]) << c.label;
        char back[qeloPswdBuf];
        // The reader has to write the terminating zero itself, for the empty password too.
        memset(back, 'Z', sizeof back);
        ASSERT_EQ(psqeloReadPswdFromFile(path_.c_str(), back, key_), 0) << c.label;
        EXPECT_EQ(std::string(back), c.pswd) << c.label;
    }
}

TEST_F(PswdFile, ClearBlocksAndTheFilesBytesAreWipedAfterUse) {
    qeloPswdSetCipher(&kRecordingCipher);
    qelotest::SecretWipes wipes;
    cipherBlocks.clear();
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "abcdefghijkl", key_), 0);
    char back[qeloPswdBuf];
    ASSERT_EQ(psqeloReadPswdFromFile(path_.c_str(), back, key_), 0);
    EXPECT_STREQ(back, "abcdefghijkl");
    ASSERT_FALSE(cipherBlocks.empty());
    for (const void *block : cipherBlocks) EXPECT_TRUE(wipes.wiped(block, 8));
}

TEST_F(PswdFile, WriterRefusesWhatItCannotWriteWhole) {
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "keepme", key_), 0);
    const std::string before = qelotest::readFile(path_);
    // Longer than 64 characters: nothing written, the old file stays.
    EXPECT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(),
                                    std::string(65, 'a').c_str(), key_),
              -1);
    EXPECT_EQ(qelotest::readFile(path_), before);
    // A directory that cannot be written: -1, the old file intact, no
    // temporary file left behind.
    if (geteuid() != 0) {
        chmod(dir_.path().c_str(), 0500);
        EXPECT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "newone", key_), -1);
        chmod(dir_.path().c_str(), 0700);
        EXPECT_EQ(qelotest::readFile(path_), before);
        EXPECT_EQ(std::vector<std::string>{"QELO.node1"}, qelotest::listDirectory(dir_.path()));
    }
    // A link in the file's place is not written through.
    std::string target = dir_.path() + "/target";
    qelotest::writeFile(target, "other");
    std::string link = dir_.path() + "/QELO.linked";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), link.c_str(), "pw", key_), -1);
    EXPECT_EQ(qelotest::readFile(target), "other");
}

TEST_F(PswdFile, ModeIsOwnerOnlyAndReadingNeverLoosensIt) {
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "secret12", key_), 0);
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // With the owner's write bit gone, a reader that reset the mode to 0600 would be noticed.
    chmod(path_.c_str(), 0400);
    char back[qeloPswdBuf];
    ASSERT_EQ(psqeloReadPswdFromFile(path_.c_str(), back, key_), 0);
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    // Rewriting replaces the file with a fresh 0600 one.
    chmod(path_.c_str(), 0644);
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "secret13", key_), 0);
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(PswdFile, RootWritesItForTheDirectorysOwner) {
    // Giving a directory to another user takes root, so other users skip the test.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    ASSERT_EQ(chown(dir_.path().c_str(), 4321, 4322), 0);
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "pw", key_), 0);
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(PswdFile, MissingDirectoryIsCreatedPrivate) {
    // The directory is passed with a trailing slash and must still be created under its plain
    // name.
    std::string sub = dir_.path() + "/new/";
    std::string p = dir_.path() + "/new/QELO.node1";
    ASSERT_EQ(psqeloWritePswdToFile(sub.c_str(), p.c_str(), "pw", key_), 0);
    struct stat st;
    ASSERT_EQ(stat((dir_.path() + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    std::string deep = dir_.path() + "/a/b";
    // Only the last level is created: with /a missing as well, the writer returns 167.
    EXPECT_EQ(psqeloWritePswdToFile(deep.c_str(), (deep + "/QELO.x").c_str(), "pw", key_), 167);
    qelotest::writeFile(dir_.path() + "/plain", "x");
    // A plain file where the directory should be has a code of its own, 2521.
    EXPECT_EQ(psqeloWritePswdToFile((dir_.path() + "/plain").c_str(),
                                    (dir_.path() + "/plain/QELO.x").c_str(), "pw", key_),
              2521);
}

struct BadFile {
    const char *label;
    std::string content;
};

TEST_F(PswdFile, ReaderRefusesMalformedFiles) {
    const std::string h = kHeader;
    // A valid record has a digit from 1 to 8 and eight bytes, and only the last may hold fewer
    // than eight characters. The cut record keeps its digit and four of the eight bytes. Nine full
    // records are each valid but add up to 72 characters, more than the 64 allowed.
    const BadFile cases[] = {
        {"short header", h.substr(0, 20)},
        {"other header", "Xelmorantiquabrestolind - Password file" + record("abc")},
        {"digit 0", h + "0" + std::string(8, 'a')},
        {"digit 9", h + "9" + std::string(8, 'a')},
        {"letter", h + "a" + std::string(8, 'a')},
        {"record cut short", h + record("abcdefgh").substr(0, 5)},
        {"short record not last", h + record("abc") + record("defghijk")},
        {"more than 64 characters", h +
                                        [&] {
                                            std::string s;
                                            for (int i = 0; i < 9; ++i) s += record("abcdefgh");
                                            return s;
                                        }()},
    };
    for (const auto &c : cases) {
        qelotest::writeFile(path_, c.content);
        // The 16 extra bytes lie behind the size the reader may use. The first of them must still
        // be 'Z' after nine full records.
        char back[qeloPswdBuf + 16];
        memset(back, 'Z', sizeof back);
        EXPECT_EQ(psqeloReadPswdFromFile(path_.c_str(), back, key_), 168) << c.label;
        // A refusal must not leave the characters of earlier, valid records in the buffer.
        EXPECT_EQ(back[0], '\0') << c.label;
        EXPECT_EQ(back[qeloPswdBuf], 'Z') << c.label << ": wrote past the buffer";
    }
}

TEST_F(PswdFile, ReaderFollowsLinksToARegularFileOnly) {
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "pw", key_), 0);
    std::string link = dir_.path() + "/QELO.link";
    ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
    char back[qeloPswdBuf];
    // Starts with values that no success gives, so a message number of 0 afterwards was set by the
    // call.
    qeloFileCause_t cause = {-1, -1, 0};
    EXPECT_EQ(psqeloReadPswdFromFile(link.c_str(), back, key_, &cause), 0);
    EXPECT_STREQ(back, "pw");
    EXPECT_EQ(cause.msgNum, 0);
}

// A 0 in err or mode means that the case does not compare that field.
struct RefusedCase {
    const char *label;
    std::string path;
    int msgNum;  // the cause
    int err;
    unsigned mode;
};

TEST_F(PswdFile, ReaderRefusesWhatIsNoPlainFileAndSaysWhy) {
    ASSERT_EQ(psqeloWritePswdToFile(dir_.path().c_str(), path_.c_str(), "pw", key_), 0);
    std::string dirLink = dir_.path() + "/QELO.dirlink";
    ASSERT_EQ(symlink(dir_.path().c_str(), dirLink.c_str()), 0);
    std::string fifo = dir_.path() + "/QELO.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string loose = dir_.path() + "/QELO.loose";
    // An exact copy of a good file, so only its mode can be the reason for the refusal.
    qelotest::writeFile(loose, qelotest::readFile(path_));
    ASSERT_EQ(chmod(loose.c_str(), 0606), 0);
    std::string damaged = dir_.path() + "/QELO.damaged";
    qelotest::writeFile(damaged, std::string(kHeader) + "9");
    // The mode is made acceptable so that the reader gets as far as the content, where the digit 9
    // is out of range.
    chmod(damaged.c_str(), 0600);
    const RefusedCase cases[] = {
        {"missing", dir_.path() + "/none", QELO_MSG_FILE_CANNOT_READ, ENOENT, 0},
        {"directory", dir_.path(), QELO_MSG_FILE_NOT_REGULAR, 0, 0},
        {"link to a directory", dirLink, QELO_MSG_FILE_NOT_REGULAR, 0, 0},
        {"FIFO without a writer", fifo, QELO_MSG_FILE_NOT_REGULAR, 0, 0},
        {"writable by others", loose, QELO_MSG_FILE_OTHERS_WRITE, 0, 0606},
        {"damaged", damaged, QELO_MSG_FILE_DAMAGED, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        char back[qeloPswdBuf];
        qeloFileCause_t cause = {-1, -1, 0};
        alarm(20);  // a read that waits fails the test
        // The code is 168 for every reason; only the cause tells them apart.
        EXPECT_EQ(psqeloReadPswdFromFile(c.path.c_str(), back, key_, &cause), 168);
        alarm(0);
        EXPECT_EQ(cause.msgNum, c.msgNum);
        if (c.err) {
            EXPECT_EQ(cause.err, c.err);
        }
        if (c.mode) {
            EXPECT_EQ(cause.mode, c.mode);
        }
        EXPECT_EQ(back[0], '\0');
    }
}

struct Location {
    const char *label;
    const char *pswdPath;
    const char *orcDir;
    const char *node;
    const char *dir;
    const char *path;
};

TEST(PswdFileName, DirectoryRule) {
    const Location cases[] = {
        {"password path first", "/p/w", "/o/d", "n1", "/p/w", "/p/w/QELO.n1"},
        {"then the catalogue directory", "", "/o/d/", "n1", "/o/d/", "/o/d/QELO.n1"},
        {"no file without a node", "/p/w", "/o/d", "", "/p/w", ""},
    };
    for (const auto &c : cases) {
        orcObj_t *ctx = (orcObj_t *)calloc(1, sizeof(orcObj_t));
        strcpy(ORC_OPT(ctx, OPT_QELO_PSWDPATH), c.pswdPath);
        strcpy(ORC_OPT(ctx, OPT_ZPMI_ORC_DIR), c.orcDir);
        strcpy(ORC_OPT(ctx, OPT_QELO_NODE), c.node);
        char dir[1025], path[1025];
        psqeloGetFileName(dir, path, ctx);
        EXPECT_STREQ(dir, c.dir) << c.label;
        EXPECT_STREQ(path, c.path) << c.label;
        free(ctx);
    }
}

// Without QELO_NODE the reader names the missing option, not a file
// "QELO." that cannot be read, and the writer writes no such file.
TEST(PswdFileName, WithoutANodeTheMissingOptionIsNamed) {
    ASSERT_EQ(0, channeltest::startMessages());
    qelotest::TempDir dir("pswd");
    channeltest::useOptions(dir, "ZPMI_LOG " + dir.path() + "\n");
    orcObj_t *ctx = (orcObj_t *)calloc(1, sizeof(orcObj_t));
    strcpy(ORC_OPT(ctx, OPT_QELO_PSWDPATH), dir.path().c_str());
    char pswd[qeloPswdBuf];
    EXPECT_EQ(168, psqeloReadPswd(pswd, ctx));
    const char kNoNode[] = "KWU2663E The option QELO_NODE is not set, but the password is kept";
    EXPECT_EQ(0u, std::string(ctx->errText).find(kNoNode)) << ctx->errText;
    std::vector<std::string> lines = channeltest::linesOf(dir.file("qeloerror.log"), getpid());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(kNoNode)) << lines[0];

    EXPECT_EQ(-1, psqeloUpdatePswd("secret", ctx));
    struct stat st;
    EXPECT_NE(0, stat(dir.file("QELO.").c_str(), &st));
    free(ctx);
}

}  // namespace
