// The size-limited trace file: header bytes, END OF DATA, wrap, segment
// files, reuse and refusal of files that are not trace files.
#include "common/commonlib/tests/trTestSupport.h"
#include "tests/support/Files.h"

#include <thread>
#include <vector>

namespace {

const size_t kMB = 1048576;

// The helpers rest on one file layout: 12 bytes of tag, a 12-byte offset field, then at byte 24
// the header text, and the trace data right behind it.
class TraceWrap : public TraceFixture {
protected:
    // The offset is decimal text in bytes 12 to 23; stoul stops at the padding blanks. It throws
    // on a file that is too short or holds no digits there, so check the size first.
    static unsigned long headerOffset(const std::string &text) {
        return std::stoul(text.substr(12, 12));
    }
    // The maximum is padded to ten columns, which fits any 32-bit value, so the header has the
    // same length for every maximum and the start of the data can be computed as 24 plus its size.
    static std::string headerFor(unsigned maxSize) {
        char buf[256];
        snprintf(buf, sizeof buf, "%-10u ZEQ Vaultrix 7.1.3.0 DEVBUILD Build date: %s\n\n", maxSize,
                 trBuildDate());
        return buf;
    }
    // Lines of about 1 KB, numbered, under a given tag.
    static void writeLines(const char *tag, int first, int last) {
        // With tag "a" a line is 14 + 1000 + 1 = 1015 bytes, so 1100 lines make 1116500 bytes:
        // enough to pass a 1 MB limit once, not twice.
        static const std::string pad(1000, '.');
        for (int i = first; i <= last; ++i)
            trPrintf("w.cpp", 1, "%s line %06d %s\n", tag, i, pad.c_str());
    }
    // Sizes must be set before trBegin, which opens the file by them. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void openWrapped(const std::string &f, unsigned maxSize, unsigned segSize = 0) {
        ASSERT_EQ(trSetMaxTraceSize(maxSize), 0);
        if (segSize) {
            ASSERT_EQ(trSetMaxTraceSegSize(segSize), 0);
        }
        ASSERT_EQ(trEnable("GENERAL", 1), 0);
        ASSERT_EQ(trBegin(f.c_str(), 0), 0);
        // A configured size switches both on at the first begin.
        EXPECT_EQ(TR_TIMESTAMP, 1);
        EXPECT_EQ(TR_PREFIX, 1);
        // Without timestamp and prefix the written bytes are exactly the formatted text, which the
        // offset and substring checks count on.
        TR_TIMESTAMP = 0;
        TR_PREFIX = 0;
    }
    // Stands for a new process: the trace state is dropped while the files in the scratch
    // directory stay, so a following openWrapped meets the earlier run's file.
    void restart() {
        trResetForTests();
        ASSERT_EQ(new_TraceObject(ctUtlAppl, pthread_self(), nullptr, 0), 0);
    }
};

TEST_F(TraceWrap, HeaderBytesAndEndOfDataMarker) {
    std::string f = path("w.trc");
    openWrapped(f, 1);
    trPrintf("w.cpp", 1, "first\n");
    trPrintf("w.cpp", 2, "second\n");

    std::string text = qelotest::readFile(f);
    ASSERT_GE(text.size(), 24u);
    EXPECT_EQ(text.substr(0, 12), "RVK Trace   ");
    std::string hdr = headerFor(1);
    EXPECT_EQ(text.substr(24, hdr.size()), hdr);
    size_t dataStart = 24 + hdr.size();
    EXPECT_EQ(text.substr(dataStart, 21), "BEGINNING NEW TRACE\n\n");
    unsigned long off = headerOffset(text);
    // The offset points at the line break that begins the marker, and nothing follows the marker
    // in a file that has not wrapped.
    EXPECT_EQ(text.substr(off), "\nEND OF DATA\n\n");
    EXPECT_EQ(text.substr(off - 7, 7), "second\n");
    char field[13];
    snprintf(field, sizeof field, "%-12lu", off);
    EXPECT_EQ(text.substr(12, 12), field) << "left-justified, blank-padded";

    trClose(1);
    text = qelotest::readFile(f);
    EXPECT_EQ(text.substr(headerOffset(text)), "\nEND OF DATA - close\n\n");
}

TEST_F(TraceWrap, WrapsBehindTheHeaderAtTheLimit) {
    std::string f = path("w.trc");
    openWrapped(f, 1);
    writeLines("a", 1, 1100);
    std::string text = qelotest::readFile(f);
    EXPECT_LE(text.size(), kMB);
    size_t cont = text.find("\nContinued at beginning of file\n\n");
    ASSERT_NE(cont, std::string::npos);
    size_t dataStart = 24 + headerFor(1).size();
    // Writing resumed at the start of the data area with the newest lines.
    EXPECT_EQ(text.substr(dataStart, 2), "a ");
    unsigned long off = headerOffset(text);
    // After the wrap the end of the data lies before the older lines still in the file, so only 14
    // bytes are compared instead of the rest of the text.
    EXPECT_LT(off, cont);
    EXPECT_EQ(text.substr(off, 14), "\nEND OF DATA\n\n");
    EXPECT_NE(text.find("a line 001100"), std::string::npos);
    EXPECT_EQ(text.find("BEGINNING NEW TRACE"), std::string::npos) << "overwritten by the wrap";
    trClose(1);
}

TEST_F(TraceWrap, SegmentFilesCycle) {
    std::string base = path("seg.trc");
    openWrapped(base, 2, 1);
    EXPECT_EQ(std::string(trGetTraceFileName()), base + ".1");
    writeLines("s", 1, 1100);  // fills .1, continues in .2
    EXPECT_EQ(std::string(trGetTraceFileName()), base + ".2");
    std::string one = qelotest::readFile(base + ".1");
    std::string two = qelotest::readFile(base + ".2");
    EXPECT_NE(one.find("\nContinued at beginning of segment 2\n\n"), std::string::npos);
    // The header of a segment carries the total maximum, 2, and not the segment size.
    size_t dataStart = 24 + headerFor(2).size();
    EXPECT_EQ(two.substr(0, 12), "RVK Trace   ");
    EXPECT_EQ(two.substr(dataStart, 33), "Continued from end of segment 1\n\n");

    // Segment .2 already holds the overflow of the s lines, so these 1100 lines fill it and go on
    // in .1 without filling that again.
    writeLines("t", 1, 1100);  // fills .2, back to .1
    EXPECT_EQ(std::string(trGetTraceFileName()), base + ".1");
    one = qelotest::readFile(base + ".1");
    EXPECT_EQ(one.substr(dataStart, 33), "Continued from end of segment 2\n\n");
    EXPECT_EQ(one.find("s line"), std::string::npos) << "the old segment is started anew";
    EXPECT_NE(qelotest::readFile(base + ".2").find("\nContinued at beginning of segment 1\n\n"),
              std::string::npos);
    EXPECT_FALSE(qelotest::fileExists(base)) << "no unnumbered file with segments";
    EXPECT_FALSE(qelotest::fileExists(base + ".3"));
    trClose(1);
}

TEST_F(TraceWrap, SegmentArithmetic) {
    struct Case {
        unsigned max, seg, count, last;
    };
    // The last segment takes what is left: 2500 gives 1000 + 1000 + 500, and 10 with segments of 4
    // gives 4 + 4 + 2. A maximum of 800 needs no segments, so both values are 0.
    const std::vector<Case> cases = {
        {2500, 0, 3, 500},  // over 1000 MB: 1000 MB segments by default
        {2000, 0, 2, 1000}, {800, 0, 0, 0},
        {10, 4, 3, 2},      {3, 5, 1, 3},  // segment size cut to the maximum
        {0, 7, ~0u, 7},                    // no maximum: unbounded segments
    };
    for (const auto &c : cases) {
        restart();
        // A zero means the setter is not called at all; either setter alone must already turn wrap
        // mode on.
        if (c.max) trSetMaxTraceSize(c.max);
        if (c.seg) trSetMaxTraceSegSize(c.seg);
        EXPECT_EQ(traceObj->segCount, c.count) << c.max << "/" << c.seg;
        EXPECT_EQ(traceObj->lastSegSize, c.last) << c.max << "/" << c.seg;
        EXPECT_EQ(traceObj->wrapMode, 1u);
    }
}

TEST_F(TraceWrap, ReuseResumesAtTheRecordedEnd) {
    std::string f = path("r.trc");
    openWrapped(f, 1);
    writeLines("one", 1, 1100);  // wraps: the newest lines sit behind the header
    std::string before = qelotest::readFile(f);
    size_t cont = before.find("\nContinued at beginning of file");
    ASSERT_NE(cont, std::string::npos);
    // The lines written after the wrap are the previous run's newest.
    size_t dataStart = 24 + headerFor(1).size();
    std::string firstAfterWrap = before.substr(dataStart, 14);
    trClose(1);

    restart();
    openWrapped(f, 1);
    trPrintf("w.cpp", 1, "two line\n");
    trClose(1);
    std::string after = qelotest::readFile(f);
    EXPECT_EQ(after.substr(dataStart, 14), firstAfterWrap);
    EXPECT_NE(after.find("one line 001100"), std::string::npos);
    // The new run starts right behind the previous run's newest line.
    size_t begin = after.find("BEGINNING NEW TRACE\n\ntwo line\n");
    ASSERT_NE(begin, std::string::npos);
    size_t newest = after.find("one line 001100");
    ASSERT_NE(newest, std::string::npos);
    // No byte may lie between the old run's last line and the new heading, so the close marker of
    // the old run must have been overwritten.
    EXPECT_EQ(after.find('\n', newest) + 1, begin);
    EXPECT_LE(after.size(), kMB);
}

TEST_F(TraceWrap, ReuseWithSameLargerAndSmallerMaximum) {
    struct Case {
        const char *label;
        unsigned first, second;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"same maximum", 2, 2, true},
        {"larger maximum", 2, 3, true},
        {"smaller maximum starts anew", 3, 2, false},
    };
    for (const auto &c : cases) {
        restart();
        std::string f = path(std::string("m") + std::to_string(&c - &cases[0]));
        openWrapped(f, c.first);
        trPrintf("w.cpp", 1, "old run\n");
        trClose(1);
        restart();
        openWrapped(f, c.second);
        trPrintf("w.cpp", 1, "new run\n");
        trClose(1);
        std::string text = qelotest::readFile(f);
        EXPECT_EQ(text.find("old run\n") != std::string::npos, c.kept) << c.label;
        EXPECT_NE(text.find("new run\n"), std::string::npos) << c.label;
        // The first ten header bytes hold the maximum, so a kept file must still get the new
        // value: 2 becomes 3 in the second case.
        EXPECT_EQ(text.substr(24, 10), headerFor(c.second).substr(0, 10)) << c.label;
        if (c.kept) {
            EXPECT_LT(text.find("old run\n"), text.find("new run\n")) << c.label;
            EXPECT_EQ(count(text, "BEGINNING NEW TRACE"), 2u) << c.label;
        }
    }
}

TEST_F(TraceWrap, RecordedOffsetBeyondTheFileIsNotTrusted) {
    std::string f = path("o.trc");
    openWrapped(f, 1);
    trPrintf("w.cpp", 1, "old line\n");
    trClose(1);
    std::string text = qelotest::readFile(f);
    text.replace(12, 12, "999999999   ");
    qelotest::writeFile(f, text);
    restart();
    openWrapped(f, 1);
    trPrintf("w.cpp", 1, "new line\n");
    trClose(1);
    std::string after = qelotest::readFile(f);
    // The comparison starts at byte 24 because the offset field itself changes; the rest of the
    // old text, its close marker included, must survive.
    EXPECT_EQ(after.compare(24, text.size() - 24, text, 24, text.size() - 24), 0)
        << "resumed at the end of the file";
    EXPECT_NE(after.find("new line\n", text.size()), std::string::npos);
}

TEST_F(TraceWrap, ConcurrentWritersAcrossSegmentSwitches) {
    std::string base = path("mt.trc");
    openWrapped(base, 2, 1);
    // Four threads write 2400 lines of at least 1005 bytes, over 2.4 million in all. That is more
    // than the two segments hold, so the switch from .2 back to .1 happens under load too.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            static const std::string pad(1000, '-');
            for (int i = 0; i < 600; ++i)
                trPrintf("mt.cpp", (unsigned)t, "%d %d %s\n", t, i, pad.c_str());
        });
    for (auto &w : writers) w.join();
    std::string cur = trGetTraceFileName();
    trClose(1);
    std::string text = qelotest::readFile(cur);
    unsigned long off = headerOffset(text);
    // The offset must hit the marker exactly; a header update mixed with another thread's write
    // would miss it.
    EXPECT_EQ(text.substr(off, 22), "\nEND OF DATA - close\n\n");
    EXPECT_LE(qelotest::readFile(base + ".1").size(), kMB);
    EXPECT_LE(qelotest::readFile(base + ".2").size(), kMB);
}

TEST_F(TraceWrap, FileThatIsNotATraceFileIsNeverTruncated) {
    std::string f = path("data.db");
    qelotest::writeFile(f, "customer records\n");
    ASSERT_EQ(trSetMaxTraceSize(1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(trBegin(f.c_str(), 0), TR_RC_OPEN_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to open trace output file " + f + "\n");
    EXPECT_EQ(qelotest::readFile(f), "customer records\n");
}

TEST_F(TraceWrap, PlainTraceFileIsTakenOverInWrapMode) {
    std::string f = path("plain.trc");
    ASSERT_EQ(trBegin(f.c_str(), 0), 0);
    trClose(1);
    restart();
    openWrapped(f, 1);
    trPrintf("w.cpp", 1, "wrapped now\n");
    trClose(1);
    std::string text = qelotest::readFile(f);
    EXPECT_EQ(text.substr(24, 10), "1         ");
    EXPECT_NE(text.find("wrapped now\n"), std::string::npos);
}

TEST_F(TraceWrap, SymbolicLinkIsNotFollowedInWrapMode) {
    std::string target = path("victim"), link = path("l.trc");
    // The target begins with the trace tag, so its content would pass for a trace file and the
    // refusal has to come from the link.
    qelotest::writeFile(target, "RVK Trace   keep me\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(trSetMaxTraceSize(1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(trBegin(link.c_str(), 0), TR_RC_OPEN_FAILED);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(qelotest::readFile(target), "RVK Trace   keep me\n");
}

// A name planted for the next segment file is never written through: the
// switch fails as for a segment that cannot be opened, and the file the
// name leads to stays as it was; a segment made anew is owner's and
// group's whatever the umask.
TEST_F(TraceWrap, PlantedSegmentNameIsNeverWrittenThrough) {
    std::string victim = path("victim");
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        restart();
        qelotest::writeFile(victim, "RVK Trace   keep me\n");
        std::string base = path(hard ? "hard.trc" : "soft.trc");
        std::string next = base + ".2";
        ASSERT_EQ(hard ? link(victim.c_str(), next.c_str()) : symlink(victim.c_str(), next.c_str()),
                  0);
        mode_t old = umask(077);
        openWrapped(base, 2, 1);
        testing::internal::CaptureStdout();
        writeLines("x", 1, 1100);
        std::string out = testing::internal::GetCapturedStdout();
        umask(old);
        EXPECT_NE(out.find("Unable to open trace output file " + next + "\n"), std::string::npos)
            << out;
        EXPECT_EQ(qelotest::readFile(victim), "RVK Trace   keep me\n");
        struct stat st;
        ASSERT_EQ(stat((base + ".1").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        trClose(1);
    }
}

TEST_F(TraceWrap, SegmentThatCannotBeOpenedDisablesTracingSafely) {
    std::string base = path("bad.trc");
    ASSERT_EQ(mkdir((base + ".2").c_str(), 0700), 0);  // the next segment cannot be a file
    openWrapped(base, 2, 1);
    testing::internal::CaptureStdout();
    writeLines("x", 1, 1100);
    // By now the switch to .2 has failed; each kind of output must cope with the missing stream.
    trPrint("unprefixed\n");
    trPrintStr(reinterpret_cast<const unsigned char *>("abc"), 3, CF_HEX);
    trLogDiagMsg("w.cpp", 1, 1, "diag\n");
    trClose(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open trace output file " + base + ".2\n"), std::string::npos)
        << out;
    EXPECT_EQ(traceObj->stream, nullptr);
    EXPECT_EQ(trCanOutPut(), 0);
    EXPECT_EQ(TR_GENERAL, 0) << "the failed switch resets the facility";
    // The notice is in .1 although segment 2 never opened, so it is written before the switch is
    // tried.
    EXPECT_NE(qelotest::readFile(base + ".1").find("\nContinued at beginning of segment 2\n\n"),
              std::string::npos);
}

}  // namespace
