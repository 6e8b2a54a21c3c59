// The POSIX file layer.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/unx/psFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Exercises the file layer on real files, in a temporary directory that is made anew for each
// FileLayer test. The expected values pin down the layer's differing ways of reporting: a result
// code such as 104 or 108 returned directly, a byte count with the code in a separate rc, -1 with
// errno, or PS_OPEN_NOT_REGULAR. Where a call must leave something alone, the test also looks at
// the file, link or buffer afterwards. The umask and the PWD variable are process-wide, so the
// tests that depend on them set them just before the call.
class FileLayer : public ::testing::Test {
protected:
    qelotest::TempDir dir{"psfile-"};
    std::string path(const std::string &n) const { return dir.file(n); }
};

TEST(PsBuildCurrentPath, BareNameGetsTheWorkingDirectory) {
    // The directory need not exist: the value of PWD is put in front of the name as it stands, and
    // the name's leading blanks are dropped.
    setenv("PWD", "/some/dir", 1);
    char out[PS_PATH_SIZE] = "";
    EXPECT_EQ(0, psBuildCurrentPath(out, "  trace.out"));
    EXPECT_STREQ("/some/dir/trace.out", out);

    // A name that already holds a '/' is also a success, but nothing is written, so the caller has
    // to go on with its own name.
    char unchanged[PS_PATH_SIZE] = "";
    EXPECT_EQ(0, psBuildCurrentPath(unchanged, "logs/trace.out"));
    EXPECT_STREQ("", unchanged);

    // Without PWD the directory comes from the system, as getcwd reports it.
    unsetenv("PWD");
    char cwd[1024];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    EXPECT_EQ(0, psBuildCurrentPath(out, "t"));
    EXPECT_EQ(std::string(cwd) + "/t", out);

    setenv("PWD", "/some/dir", 1);
    // The result "/some/dir/trace.out" needs 20 bytes with its NUL. When it does not fit, the
    // buffer stays as it was instead of receiving a cut path.
    char small[8] = "";
    EXPECT_EQ(-1, psBuildCurrentPath(small, "trace.out", sizeof small));
    EXPECT_STREQ("", small);
}

TEST_F(FileLayer, SymbolicLinks) {
    qelotest::writeFile(path("file"), "x");
    ASSERT_EQ(0, symlink("file", path("link").c_str()));
    char target[PS_LINK_TARGET_SIZE] = "";
    EXPECT_EQ(0, psIsFileSymLink(path("link").c_str(), target));
    // The target is the text stored in the link, relative as it was written, not a resolved path.
    EXPECT_STREQ("file", target);
    EXPECT_EQ(PS_RC_NOT_FOUND, psIsFileSymLink(path("missing").c_str(), target));
    // An existing file that is no link gives the same code as a missing name, so this code alone
    // does not prove absence. The target buffer may be null here.
    EXPECT_EQ(PS_RC_NOT_FOUND, psIsFileSymLink(path("file").c_str(), nullptr));

    // Removes the link itself; the file it leads to must survive.
    EXPECT_EQ(0, psDeleteSymLink(path("link").c_str()));
    EXPECT_FALSE(qelotest::fileExists(path("link")));
    EXPECT_TRUE(qelotest::fileExists(path("file")));
    EXPECT_EQ(104, psDeleteSymLink(path("link").c_str()));
}

TEST_F(FileLayer, OpenRegularRefusesAtOnceWhatIsNoRegularFile) {
    // A FIFO without a writer (or reader), a directory and a device must
    // neither block nor be read as a file.
    ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0600));
    struct Case {
        std::string name;
        int flags;
        int result;  // -1 (errno) or PS_OPEN_NOT_REGULAR
    };
    // Opening a FIFO for writing without a reader fails in the open itself, hence -1 for that
    // case, while the other special files are recognised by their type.
    const Case cases[] = {
        {path("fifo"), O_RDONLY, PS_OPEN_NOT_REGULAR},
        {path("fifo"), O_WRONLY | O_APPEND | O_CREAT, -1},  // no reader: ENXIO, at once
        {dir.path(), O_RDONLY, PS_OPEN_NOT_REGULAR},
        {"/dev/zero", O_RDONLY, PS_OPEN_NOT_REGULAR},
        {"/dev/null", O_WRONLY | O_APPEND, PS_OPEN_NOT_REGULAR},
        {path("missing"), O_RDONLY, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, psFileOpenRegular(c.name.c_str(), c.flags, 0600, nullptr));
    }

    qelotest::writeFile(path("plain"), "abc");
    ASSERT_EQ(0, symlink(path("plain").c_str(), path("link").c_str()));
    struct stat st;
    int fd = psFileOpenRegular(path("link").c_str(), O_RDONLY, 0, &st);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The descriptor handed back must block like an ordinary one, although the open itself may not
    // wait, and it must not be inherited by programs started through exec.
    EXPECT_EQ(0, fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
    // The same link opened a moment ago for reading; O_NOFOLLOW from the caller is honoured and
    // turns it into an error.
    EXPECT_EQ(-1, psFileOpenRegular(path("link").c_str(), O_RDONLY | O_NOFOLLOW, 0, nullptr));
    EXPECT_EQ(ELOOP, errno);
}

// Whoever may write the directory can plant a name for the file an open
// will write: the open is refused and the file the name leads to is left
// as it was (not created, not cut, not appended to).
TEST_F(FileLayer, OpenRegularForWritingIsNeverAimedElsewhere) {
    const std::string kept = "precious\n";
    qelotest::writeFile(path("victim"), kept);
    ASSERT_EQ(0, symlink(path("victim").c_str(), path("symlink").c_str()));
    // Opening this name with O_CREAT and following the link would create "absent", which is why
    // its existence is checked after each case.
    ASSERT_EQ(0, symlink(path("absent").c_str(), path("dangling").c_str()));
    // A hard link is no link to follow, so O_NOFOLLOW does not stop it. What gives it away is the
    // link count, now 2 for the victim.
    ASSERT_EQ(0, link(path("victim").c_str(), path("hardlink").c_str()));
    struct Case {
        const char *name;
        int flags;
        int err;
    };
    // O_EXCL fails with EEXIST on a name that exists in whatever form, even a dangling link, so
    // that case differs from its neighbours. The O_TRUNC cases demand that cutting waits until the
    // file has been accepted: passed straight to open, the flag would empty the hard-linked victim
    // before its link count could be looked at.
    const Case cases[] = {
        {"symlink", O_WRONLY | O_APPEND | O_CREAT, ELOOP},
        {"symlink", O_RDWR | O_CREAT | O_TRUNC, ELOOP},
        {"symlink", O_WRONLY, ELOOP},
        {"dangling", O_WRONLY | O_APPEND | O_CREAT, ELOOP},
        {"dangling", O_RDWR | O_CREAT | O_EXCL, EEXIST},
        {"hardlink", O_WRONLY | O_APPEND | O_CREAT, EMLINK},
        {"hardlink", O_WRONLY | O_CREAT | O_TRUNC, EMLINK},
        {"hardlink", O_RDWR, EMLINK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        errno = 0;
        EXPECT_EQ(-1, psFileOpenRegular(path(c.name).c_str(), c.flags, 0600, nullptr));
        EXPECT_EQ(c.err, errno);
        // Checked in each case because a correct error code could still come after the victim was
        // cut or appended to.
        EXPECT_EQ(kept, qelotest::readFile(path("victim")));
        EXPECT_FALSE(qelotest::fileExists(path("absent")));
    }
    // Reading goes through a link as ever.
    int fd = psFileOpenRegular(path("symlink").c_str(), O_RDONLY, 0, nullptr);
    EXPECT_LE(0, fd);
    if (fd >= 0) close(fd);
}

// A new file gets the mode asked for whatever the umask; an existing file
// keeps its own and is cut only when asked.
TEST_F(FileLayer, OpenRegularCreatesWithTheModeAskedWhateverTheUmask) {
    struct Case {
        const char *label;
        mode_t umaskNow;
        mode_t asked;
        int flags;
    };
    // The umask would otherwise narrow the mode: 0640 under 077 becomes 0600, and 0644 under 027
    // becomes 0640.
    const Case cases[] = {
        {"narrow umask", 077, 0640, O_WRONLY | O_APPEND | O_CREAT},
        {"no umask", 0, 0600, O_RDWR | O_CREAT},
        {"exclusive", 027, 0644, O_RDWR | O_CREAT | O_EXCL},
        {"truncating", 077, 0640, O_WRONLY | O_CREAT | O_TRUNC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = path(c.label);
        mode_t old = umask(c.umaskNow);
        int fd = psFileOpenRegular(name.c_str(), c.flags, c.asked, nullptr);
        // Put back before the assertion can leave the test, since the umask belongs to the whole
        // process.
        umask(old);
        ASSERT_LE(0, fd);
        close(fd);
        struct stat st;
        ASSERT_EQ(0, stat(name.c_str(), &st));
        EXPECT_EQ(c.asked, st.st_mode & 07777);
    }

    qelotest::writeFile(path("existing"), "old text");
    // Differs from the 0600 asked for below, so a mode reset on an existing file would show.
    ASSERT_EQ(0, chmod(path("existing").c_str(), 0604));
    int fd =
        psFileOpenRegular(path("existing").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600, nullptr);
    ASSERT_LE(0, fd);
    close(fd);
    struct stat st;
    ASSERT_EQ(0, stat(path("existing").c_str(), &st));
    EXPECT_EQ(0604u, st.st_mode & 07777);
    EXPECT_EQ("old text", qelotest::readFile(path("existing")));
    fd = psFileOpenRegular(path("existing").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600, &st);
    ASSERT_LE(0, fd);
    close(fd);
    // The stat data is taken after the cut: 0, not the 8 bytes of "old text".
    EXPECT_EQ(0, st.st_size);
    EXPECT_EQ("", qelotest::readFile(path("existing")));
}

TEST_F(FileLayer, CreateDirectories) {
    EXPECT_EQ(0, psFileCreateDir(path("d").c_str()));
    EXPECT_EQ(0, psFileCreateDir(path("d").c_str())) << "an existing directory is success";
    qelotest::writeFile(path("f"), "x");
    // A name taken by something other than a directory (108) is told apart from a missing parent
    // (104); one call makes one level only.
    EXPECT_EQ(108, psFileCreateDir(path("f").c_str()));
    EXPECT_EQ(104, psFileCreateDir(path("no/such").c_str()));

    // Here 1 means success and 0 failure. The part after the last '/' counts as a file name and is
    // not created.
    EXPECT_EQ(1, psMakePath(path("a/b/c/file.log").c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(path("a/b/c").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(qelotest::fileExists(path("a/b/c/file.log")));
    EXPECT_EQ(1, psMakePath(path("a/b/c/file.log").c_str()));
    EXPECT_EQ(0, psMakePath(path("f/sub/file").c_str()));
}

TEST_F(FileLayer, RemoveTreeDoesNotFollowLinks) {
    ASSERT_EQ(0, mkdir(path("outside").c_str(), 0777));
    qelotest::writeFile(path("outside/keep"), "x");
    // The trailing '/' makes "deeper" a directory to create as well.
    ASSERT_EQ(1, psMakePath(path("tree/sub/deeper/").c_str()));
    qelotest::writeFile(path("tree/a"), "x");
    qelotest::writeFile(path("tree/sub/b"), "x");
    qelotest::writeFile(path("tree/sub/deeper/c"), "x");
    // The removal has to delete this link without descending into it, or outside/keep would be
    // lost.
    ASSERT_EQ(0, symlink(path("outside").c_str(), path("tree/sub/linkdir").c_str()));

    EXPECT_EQ(0, psFileRemoveDirEx(path("tree").c_str()));
    EXPECT_FALSE(qelotest::fileExists(path("tree")));
    EXPECT_TRUE(qelotest::fileExists(path("outside/keep")));
    // A tree that is already gone counts as removed, as do an empty and a null name below.
    EXPECT_EQ(0, psFileRemoveDirEx(path("tree").c_str()));
    EXPECT_EQ(0, psFileRemoveDirEx(""));
    EXPECT_EQ(0, psFileRemoveDir(nullptr));
}

TEST_F(FileLayer, ReadWriteSizeAndRemove) {
    int rc = -1;
    int fd = psFileOpen(path("data").c_str(), O_RDWR, 0, O_CREAT | O_TRUNC, 0, 0600, nullptr);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(5, psFileWrite(fd, "hello", 5, &rc));
    EXPECT_EQ(0, rc);
    psFileClose(fd);

    uint64_t size = 0;
    EXPECT_EQ(0, psFileGetFileSize(path("data").c_str(), &size, 0));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(-1, psFileGetFileSize(path("missing").c_str(), &size, 0));

    fd = psFileOpen(path("data").c_str(), O_RDONLY, 0, 0, 0, 0, nullptr);
    ASSERT_GE(fd, 0);
    char buf[8] = "";
    // Fewer bytes than asked for is no error: 5 of the 8 requested are returned.
    EXPECT_EQ(5, psFileRead(fd, buf, sizeof buf, &rc));
    // A failed transfer returns 0 rather than -1, so rc has to be looked at to tell it from a
    // transfer of no bytes.
    EXPECT_EQ(0, psFileWrite(fd, "x", 1, &rc)) << "descriptor open for reading only";
    EXPECT_EQ(104, rc);
    psFileClose(fd);
    // Nothing is opened after the close, so the descriptor number is still invalid.
    EXPECT_EQ(0, psFileRead(fd, buf, sizeof buf, &rc));
    EXPECT_EQ(104, rc);

    EXPECT_EQ(-1, psFileOpen(path("missing").c_str(), O_RDONLY, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(0, psFileRemove(path("data").c_str()));
    EXPECT_EQ(104, psFileRemove(path("data").c_str()));
}

TEST_F(FileLayer, ExistenceAndTemporaryNames) {
    qelotest::writeFile(path("f"), "x");
    EXPECT_EQ(1, psFileExists(path("f").c_str()));
    EXPECT_EQ(0, psFileExists(path("g").c_str()));
    EXPECT_EQ(0, psFileExists(""));
    std::string p = path("f");
    // Widening byte by byte is right only for an ASCII path.
    EXPECT_EQ(1, psFileExists(std::wstring(p.begin(), p.end()).c_str()));

    char a[L_tmpnam], b[L_tmpnam];
    ASSERT_EQ(0, psFileTempName(a));
    ASSERT_EQ(0, psFileTempName(b));
    EXPECT_STRNE(a, b);
    // Just a name is produced; no file is left behind under it.
    EXPECT_FALSE(qelotest::fileExists(a));
    EXPECT_EQ(-1, psFileTempName(nullptr));
}

TEST_F(FileLayer, RecordLocks) {
    int fd = open(path("lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(0, psFileLockTest(fd, F_WRLCK, 0, SEEK_SET, 0));
    EXPECT_EQ(0, psFileLock(fd, F_SETLK, F_WRLCK, 0, SEEK_SET, 0));
    // A process never conflicts with its own record locks, and a forked child does not inherit
    // them, so it takes a child to see the lock.
    pid_t child = fork();
    if (child == 0) {
        int cfd = open(path("lock").c_str(), O_RDWR);
        // The test returns the process id of the holder. _exit skips the destructors, so the child
        // does not remove the temporary directory under its parent.
        _exit(psFileLockTest(cfd, F_WRLCK, 0, SEEK_SET, 0) == (int)getppid() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the child sees this process as the holder";
    close(fd);
    EXPECT_EQ(-1, psFileLockTest(fd, F_WRLCK, 0, SEEK_SET, 0));
}

TEST(FileLayerStubs, FixedResults) {
    EXPECT_EQ(0, sourceCmp("a.cpp", "a.cpp"));
    EXPECT_EQ(2, sourceCmp("a.cpp", "b.cpp"));
    EXPECT_EQ(906, psFileRemoveEx("x"));
    // Starting from 9 shows that both values are really set to 0.
    uint64_t size = 9, count = 9;
    EXPECT_EQ(4321, psFileGetDirSize("/tmp", &size, &count));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(-1, psCreateFileMap(0, 0));
    EXPECT_EQ(nullptr, psFileMap(0, 0, 0));
}

}  // namespace
