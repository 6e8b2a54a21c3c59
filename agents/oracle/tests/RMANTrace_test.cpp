// SBT trace file: line headers, the lost-header mark, per-thread header
// slots, byte dumps, the banner, names planted for the file and the mode of
// a new file.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "agents/oracle/common/RMANTrace.h"
#include "agents/oracle/tests/channelProcess.h"
#include "tests/support/CaseName.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

using namespace channeltest;
using namespace qelotest;

namespace {

// Checks the trace writer by the files it leaves: each case names a file with trBegin, calls the
// print methods and compares the result with exact text or a pattern. A header call leaves a
// header pending for its thread, and that thread's next text call uses it up. The banner comes
// with the first headed line, so text without a header and bare dumps appear without it. The
// threaded cases share one RMANTrace among several pthreads, and the dump cases run from a table
// whose expected text is built by seq and hexOf.
const char kBanner[] =
    "===========================================================\n"
    "Tracing started for:\n"
    "-----------------------------------------------------------\n"
    "   Application Client :   QEL Oracle SUN\n"
    "              Version :   7.1.3.0\n"
    "===========================================================\n";

class RmanTraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("sbt.trc");
        ASSERT_EQ(0u, trc.trBegin(path.c_str()));
    }
    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. sizeof
    // kBanner counts the closing NUL, hence the minus one; the min keeps substr from throwing when
    // the file is shorter than the banner.
    std::string body() {  // the file without its banner
        std::string all = readFile(path);
        EXPECT_EQ(0u, all.find(kBanner));
        return all.substr(std::min(all.size(), sizeof kBanner - 1));
    }
    TempDir dir;
    std::string path;
    RMANTrace trc;
};

// The path is cut to its last part, and the blank after the header's colon comes from the text
// itself, which starts with one. The pattern lets seconds run to 6x for a leap second.
TEST_F(RmanTraceFile, LineIsHeaderThenTextUnchanged) {
    trc.trPrintHdr("/some/dir/sbtbackup.cpp", 42);
    trc.trPrintBdy(" %s: Enter %d%%\n", "sbtbackup()", 5);
    const std::string pid = std::to_string(getpid());
    std::regex line("SBT-" + pid +
                    " [01][0-9]/[0-3][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
                    "sbtbackup\\.cpp\\(42\\): sbtbackup\\(\\): Enter 5%\n");
    EXPECT_TRUE(std::regex_match(body(), line)) << body();
}

TEST_F(RmanTraceFile, BannerOnceBeforeTheFirstHeader) {
    trc.trPrintHdr("a.cpp", 1);
    trc.trPrintBdy("one\n");
    trc.trPrintHdr("a.cpp", 2);
    trc.trPrintBdy("two\n");
    std::string all = readFile(path);
    EXPECT_EQ(0u, all.find(kBanner));
    // The search starts just past the first banner, so a hit could only be a second one.
    EXPECT_EQ(std::string::npos, all.find("Tracing started", sizeof kBanner - 1));
}

// The percent sign arrives as an argument and must come out as it is, not be read as a format
// again.
TEST_F(RmanTraceFile, TextWithoutHeaderIsMarkedLost) {
    trc.trPrintBdy("text %s\n", "50%");
    EXPECT_EQ("(Lost Message Hdr) text 50%\n", readFile(path));
}

// Pending headers of one thread are used newest first: A takes second.cpp(2), B takes
// first.cpp(1), and C finds none left and gets the lost mark.
TEST_F(RmanTraceFile, SecondHeaderIsTakenFirstStaysPending) {
    trc.trPrintHdr("first.cpp", 1);
    trc.trPrintHdr("second.cpp", 2);
    trc.trPrintBdy("A\n");
    trc.trPrintBdy("B\n");
    trc.trPrintBdy("C\n");
    std::string b = body();
    size_t a = b.find("second.cpp(2):A\n");
    size_t bb = b.find("first.cpp(1):B\n");
    EXPECT_NE(std::string::npos, a) << b;
    EXPECT_NE(std::string::npos, bb) << b;
    EXPECT_LT(a, bb);
    EXPECT_NE(std::string::npos, b.find("(Lost Message Hdr) C\n")) << b;
}

struct HoldArgs {
    RMANTrace *trc;
    pthread_barrier_t *allHold;
};

void *holdHeader(void *arg) {
    HoldArgs *a = static_cast<HoldArgs *>(arg);
    a->trc->trPrintHdr("thread.cpp", 7);
    pthread_barrier_wait(a->allHold);  // all six hold a pending header at once
    return nullptr;
}

// Five slots exist at the start. The barrier opens only when all six threads have left a header
// without text, so the sixth finds no free slot and the table grows by three, 5 + 3 = 8. The
// arguments live on this stack, so the joins must come before the return.
TEST_F(RmanTraceFile, SixPendingThreadsGrowTheSlotsByThree) {
    EXPECT_EQ(5, trc.slotCount());
    pthread_barrier_t b;
    pthread_barrier_init(&b, nullptr, 6);
    HoldArgs args{&trc, &b};
    pthread_t t[6];
    for (auto &th : t) ASSERT_EQ(0, pthread_create(&th, nullptr, holdHeader, &args));
    for (auto &th : t) pthread_join(th, nullptr);
    pthread_barrier_destroy(&b);
    EXPECT_EQ(8, trc.slotCount());
}

struct WriterArgs {
    RMANTrace *trc;
    int id;
};

// Puts the thread's number and the line's number into both the header and the text, so that a
// header joined to another call's text shows up as a mismatch.
void *writeLines(void *arg) {
    WriterArgs *a = static_cast<WriterArgs *>(arg);
    const std::string file = "thread" + std::to_string(a->id) + ".cpp";
    for (int i = 0; i < 200; ++i) {
        a->trc->trPrintHdr(file.c_str(), static_cast<unsigned>(i));
        a->trc->trPrintBdy(" thread %d line %d\n", a->id, i);
    }
    return nullptr;
}

TEST_F(RmanTraceFile, InterleavingThreadsKeepHeaderAndTextTogether) {
    pthread_t t[4];
    WriterArgs args[4];
    for (int i = 0; i < 4; ++i) {
        args[i] = {&trc, i};
        ASSERT_EQ(0, pthread_create(&t[i], nullptr, writeLines, &args[i]));
    }
    for (auto &th : t) pthread_join(th, nullptr);
    std::regex shape(R"(SBT-\d+ \S+ \S+ thread(\d)\.cpp\((\d+)\): thread (\d) line (\d+))");
    int lines = 0;
    for (const std::string &line : splitLines(body())) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        EXPECT_EQ(m[1], m[3]) << line;
        EXPECT_EQ(m[2], m[4]) << line;
        ++lines;
    }
    // Four threads with 200 lines each; the banner is already cut off by body().
    EXPECT_EQ(800, lines);  // none lost
}

TEST(RmanTrace, EmptyNameWritesNothingWhateverTheClasses) {
    TempDir dir;
    // A file made under some default relative name would land in the working directory, so that
    // directory is made the one whose listing is checked.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    RMANTrace trc;
    ASSERT_EQ(0u, trc.trBegin(""));
    for (int c = 0; c < 3; ++c) trc.trEnable(c, 1);
    EXPECT_TRUE(trc.isOn(RMAN_TR_DETAIL));
    trc.trPrintHdr("a.cpp", 1);
    trc.trPrintBdy("text\n");
    const unsigned char bytes[] = "abc";
    trc.trPrintStr(bytes, 3, RMAN_DUMP_HEX);
    const std::string listing = qelotest::joinLines(qelotest::listDirectory(dir.path()));
    EXPECT_EQ("", listing);
}

TEST(RmanTrace, NoRegularFileTakesLinesAndNothingWaits) {
    // A FIFO that no one reads would hold the channel in open for ever.
    TempDir dir;
    const std::string fifo = dir.file("sbt.fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string &name : {fifo, dir.path()}) {
        SCOPED_TRACE(name);
        RMANTrace trc;
        ASSERT_EQ(0u, trc.trBegin(name.c_str()));
        // SIGALRM ends the process by default, so a blocked open becomes a failure after 20
        // seconds instead of a hang. The alarm is cancelled before the next name is tried.
        alarm(20);  // a line that waits fails the test
        trc.trPrintHdr("a.cpp", 1);
        trc.trPrintBdy("line\n");
        const unsigned char bytes[4] = {1, 2, 3, 4};
        trc.trPrintStr(bytes, 4, 2);
        alarm(0);
    }
    struct stat st;
    ASSERT_EQ(0, stat(fifo.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The name RMAN gives may sit in a directory that others write: a link
// planted there takes no banner, line or dump, and the file it leads to
// stays as it was.
TEST(RmanTrace, PlantedNameIsNeverWrittenThrough) {
    TempDir dir;
    const std::string victim = dir.file("victim"), kept = "precious\n";
    writeFile(victim, kept);
    const std::string names[] = {dir.file("symlink.trc"), dir.file("hardlink.trc")};
    ASSERT_EQ(0, symlink(victim.c_str(), names[0].c_str()));
    // A hard link is the same regular file under a second name, so a check for symbolic links
    // alone would let it pass.
    ASSERT_EQ(0, link(victim.c_str(), names[1].c_str()));
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        RMANTrace trc;
        ASSERT_EQ(0u, trc.trBegin(name.c_str()));
        trc.trPrintHdr("a.cpp", 1);
        trc.trPrintBdy("line\n");
        const unsigned char bytes[4] = {1, 2, 3, 4};
        trc.trPrintStr(bytes, 4, 2);
        EXPECT_EQ(kept, readFile(victim));
    }
}

// The two masks catch opposite slips: under 077 a plain create with 0640 would end as 0600, and
// under 0 a create with 0666 would stay 0666. The mask belongs to the whole process, so it is put
// back before anything is checked.
TEST(RmanTrace, NewFileIsReadableByOwnerAndGroupWhateverTheUmask) {
    for (mode_t mask : {0, 077}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const std::string name = dir.file("sbt.trc");
        RMANTrace trc;
        ASSERT_EQ(0u, trc.trBegin(name.c_str()));
        mode_t old = umask(mask);
        trc.trPrintHdr("a.cpp", 1);
        trc.trPrintBdy("line\n");
        umask(old);
        struct stat st;
        ASSERT_EQ(0, stat(name.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 07777);
    }
}

// The second trBegin also answers 0 but has no effect on the name; the one line without a header
// is enough to create the file.
TEST(RmanTrace, LaterNameDoesNotRenameTheFile) {
    TempDir dir;
    RMANTrace trc;
    ASSERT_EQ(0u, trc.trBegin(dir.file("one.trc").c_str()));
    ASSERT_EQ(0u, trc.trBegin(dir.file("two.trc").c_str()));
    trc.trPrintBdy("x\n");
    EXPECT_TRUE(fileExists(dir.file("one.trc")));
    EXPECT_FALSE(fileExists(dir.file("two.trc")));
}

TEST(RmanTrace, ClassesAreOffUntilEnabled) {
    RMANTrace trc;
    EXPECT_FALSE(trc.isOn(RMAN_TR_ERROR));  // not begun
    // Enabling a class before trBegin is not lost: it stays invisible to isOn until the trace has
    // begun, then counts.
    trc.trEnable(RMAN_TR_ERROR, 1);
    EXPECT_FALSE(trc.isOn(RMAN_TR_ERROR));
    trc.trBegin("");
    EXPECT_TRUE(trc.isOn(RMAN_TR_ERROR));
    EXPECT_FALSE(trc.isOn(RMAN_TR_FLOW));
    EXPECT_FALSE(trc.isOn(3));
}

struct DumpCase {
    const char *label;
    std::vector<unsigned char> bytes;
    int form;
    std::string expected;  // without the final line break
};

// GoogleTest finds this by the argument's type and prints the label instead of the raw bytes of
// the case.
void PrintTo(const DumpCase &c, std::ostream *os) {
    *os << c.label;
}

std::vector<unsigned char> seq(int n, int start = 0) {
    std::vector<unsigned char> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(start + i));
    return v;
}

// Covers the half-open range from..to; b holds two digits and the closing NUL.
std::string hexOf(const std::vector<unsigned char> &v, size_t from, size_t to) {
    std::string s;
    char b[3];
    for (size_t i = from; i < to; ++i) {
        snprintf(b, sizeof b, "%.2X", v[i]);
        s += b;
    }
    return s;
}

class RmanDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(RmanDump, Renders) {
    TempDir dir;
    RMANTrace trc;
    std::string path = dir.file("d.trc");
    ASSERT_EQ(0u, trc.trBegin(path.c_str()));
    const DumpCase &c = GetParam();
    trc.trPrintStr(c.bytes.data(), static_cast<int>(c.bytes.size()), c.form);
    EXPECT_EQ(c.expected + "\n", readFile(path));  // no header, no banner
}

// These vectors must stay above kDumps, which copies them while it is initialised; within one
// source file that follows the order of definition.
const std::vector<unsigned char> k36 = seq(36, 0x10);
const std::vector<unsigned char> k40 = seq(40, 0x40);
const std::vector<unsigned char> k71(71, 'x');

// Plain hex holds 70 digits a line, which is 35 bytes, so byte 36 starts a new line. Grouped hex
// holds eight groups of four bytes, 32 in all; the blank after the eighth group stays before the
// break, while the very last group has none. Characters break after 70.
const DumpCase kDumps[] = {
    {"hex 32 bytes one line", seq(32), RMAN_DUMP_HEX, hexOf(seq(32), 0, 32)},
    {"hex 36 bytes 70 digits then 2", k36, RMAN_DUMP_HEX,
     hexOf(k36, 0, 35) + "\n" + hexOf(k36, 35, 36)},
    {"grouped hex breaks after 32 bytes", k40, RMAN_DUMP_HEX4,
     hexOf(k40, 0, 4) + " " + hexOf(k40, 4, 8) + " " + hexOf(k40, 8, 12) + " " +
         hexOf(k40, 12, 16) + " " + hexOf(k40, 16, 20) + " " + hexOf(k40, 20, 24) + " " +
         hexOf(k40, 24, 28) + " " + hexOf(k40, 28, 32) + " \n" + hexOf(k40, 32, 36) + " " +
         hexOf(k40, 36, 40)},
    {"characters with dots for the rest",
     {'A', 'z', '9', ' ', '%', 0x00, 0x0A, 0xFF},
     RMAN_DUMP_CHAR,
     "Az9 %..."},
    {"characters break before byte 70", k71, RMAN_DUMP_CHAR, std::string(70, 'x') + "\n" + "x"},
};

INSTANTIATE_TEST_SUITE_P(RmanTrace, RmanDump, ::testing::ValuesIn(kDumps), qelotest::CaseName());

}  // namespace
