// The version 1.1 calls through the stand-in server: every row of their
// error records, a round trip, failed sends that keep nothing, the query and
// the deletion, and pieces shared with the version 2.0 calls.
#include <gtest/gtest.h>

#include <stdint.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/oracle/common/sbtapi.h"
#include "tests/e2e/datapath_harness.h"

namespace {

// Block size that open() uses by default. The interface's write takes no length, so test data
// passed to backup11 is a whole number of these blocks; a shorter tail would be read past the end
// of the vector.
const size_t kBlock = 4096;

// Drives the six version 1.1 entry points directly. start11 has to run first, because it starts
// the channel and fills the function pointers. After that the short wrappers pass the one shared
// record se_ to each call, and backup11 and restore11 chain them into whole pieces. Tests arm
// faults on server_, call, then look at se_ and at what the server holds. Calls that end the
// channel must be followed by fresh() before the next one.
class Sbt11 : public dp::ChannelTest {
protected:
    // Starts the channel as the base fixture does, then looks up the entry points by name. It
    // returns void because the ASSERT macros need that.
    void start11(bool generate = true, const std::vector<std::string> &extra = {}) {
        start(generate, extra);
        // The cast takes its type from the member, so a signature is written down once, in the
        // declaration below.
        open_ = reinterpret_cast<decltype(open_)>(rman_.sym("sbtopen"));
        write_ = reinterpret_cast<decltype(write_)>(rman_.sym("sbtwrite"));
        read_ = reinterpret_cast<decltype(read_)>(rman_.sym("sbtread"));
        close_ = reinterpret_cast<decltype(close_)>(rman_.sym("sbtclose"));
        info_ = reinterpret_cast<decltype(info_)>(rman_.sym("sbtinfo"));
        remove_ = reinterpret_cast<decltype(remove_)>(rman_.sym("sbtremove"));
        // The wrappers call these pointers without a check of their own, so one missing symbol is
        // reported here.
        ASSERT_TRUE(open_ && write_ && read_ && close_ && info_ && remove_);
    }
    // A new channel: the version 1.1 query, deletion and read close end one.
    void fresh() {
        // The old channel has to end before the new one starts. The entry points are not looked up
        // again: the pointers stored by start11 stay in use.
        rman_.end();
        ASSERT_TRUE(rman_.start());
    }
    // Gives a handle above 0, or -1 on failure. The tests use mode 2 to write and mode 1 to read.
    // The const_cast is there because the interface takes a plain char pointer.
    int open(const char *name, uint64_t mode, uint64_t bs = kBlock) {
        return open_(&se_, const_cast<char *>(name), mode, bs);
    }
    // The buffer must hold a full block of the size given at open. Rows that nest open() in this
    // call may pass on a failed handle: -1 becomes 4294967295 through the cast.
    int write(int fd, const void *buf) {
        return write_(&se_, (uint32_t)fd, static_cast<char *>(const_cast<void *>(buf)));
    }
    // Fills one block and gives 0. Anything else is a failure or the end of the data, and only se_
    // tells the two apart.
    int read(int fd, void *buf) { return read_(&se_, (uint32_t)fd, static_cast<char *>(buf)); }
    // Flags 1 is the default here, 2 is also accepted after a read, and 3 is refused with 7021 and
    // 2509.
    int close(int fd, uint64_t flags = 1) { return close_(&se_, (uint32_t)fd, flags); }
    // Gives a null-terminated array of strings, or null on failure.
    char **info(const char *name) { return info_(&se_, const_cast<char *>(name)); }
    int remove(const char *name) { return remove_(&se_, const_cast<char *>(name)); }

    // A whole piece through the version 1.1 calls: 0, or -1 at the first
    // failing call (its record kept).
    int backup11(const std::string &name, const std::vector<unsigned char> &data) {
        int fd = open(name.c_str(), 2);
        if (fd < 0) return -1;
        // Five blocks make writes at offsets 0, 4096, 8192, 12288 and 16384. A failing write
        // returns without a close, since close would be handed the same se_.
        for (size_t off = 0; off < data.size(); off += kBlock)
            if (write(fd, data.data() + off) != 0) return -1;
        // The close commits the piece, so its result decides whether the backup worked.
        return close(fd);
    }
    int restore11(const std::string &name, std::vector<unsigned char> *data) {
        // Callers pass vectors that may already hold an earlier piece.
        data->clear();
        int fd = open(name.c_str(), 1);
        if (fd < 0) return -1;
        std::vector<unsigned char> buf(kBlock);
        while (read(fd, buf.data()) == 0) data->insert(data->end(), buf.begin(), buf.end());
        // The loop stops at whichever read fails first. Only 7061, the end of the data, means the
        // piece was read whole; any other code is a real failure.
        if (se_.oer != 7061) return -1;
        return close(fd);
    }
    // Both halves must match, because several causes share one oer. A refused deletion and a
    // failed lookup both give 7085, for example, and a missing piece and a failed set-up differ in
    // rc as well.
    bool record(int32_t oer, int32_t rc) const { return se_.oer == oer && se_.rc == rc; }

    // Shared by all the wrappers, so it holds the outcome of the latest call only. Check it before
    // calling anything else.
    bserc se_ = {0, 0};
    // Null until start11 has run. The parameter types must match the library's, as nothing checks
    // them across the cast.
    int (*open_)(bserc *, char *, uint64_t, uint64_t) = nullptr;
    int (*write_)(bserc *, uint32_t, char *) = nullptr;
    int (*read_)(bserc *, uint32_t, char *) = nullptr;
    int (*close_)(bserc *, uint32_t, uint64_t) = nullptr;
    char **(*info_)(bserc *, char *) = nullptr;
    int (*remove_)(bserc *, char *) = nullptr;
};

// One row of the error records: what is arranged, the failing call, and the
// record it leaves.
struct RecordRow {
    const char *label;
    // The row's whole scenario, including arming its fault. It runs in the loop, after the channel
    // has been renewed, not when the table is built.
    std::function<long()> call;  // -1 (or 0 for a null answer) when it fails
    int32_t oer, rc;
};

TEST_F(Sbt11, EveryErrorRecordRow) {
    start11();
    auto data = dp::pattern(2 * kBlock, 1);
    ASSERT_EQ(backup11("there", data), 0) << se_.oer << " " << se_.rc;
    std::vector<unsigned char> buf(kBlock);
    auto fault = [&](const char *func, int rc, int nth = 1, int reason = 0) {
        server_.fault(func, rc, nth, 1, reason);
    };
    auto noEntry = [&] { rman_.end(); };
    auto info = [&](const char *n) { return info_(&se_, const_cast<char *>(n)) ? 1L : 0L; };
    const RecordRow rows[] = {
        {"open: no entry",
         [&] {
             noEntry();
             return (long)open("p", 2);
         },
         7060, 2014},
        {"open: mode 3", [&] { return (long)open("p", 3); }, 7002, 2500},
        {"open: null name", [&] { return (long)open_(&se_, nullptr, 2, kBlock); }, 7012, 2501},
        {"open: empty name", [&] { return (long)open("", 1); }, 7012, 2501},
        {"open: block size 1000", [&] { return (long)open("p", 2, 1000); }, 7003, 2502},
        {"open: block size 0", [&] { return (long)open("p", 2, 0); }, 7003, 2510},
        {"open: block size 4 GiB", [&] { return (long)open("p", 2, 1ull << 32); }, 7003, 2510},
        {"open: init refused",
         [&] {
             fault("zpmInit", 137);
             return (long)open("p", 2);
         },
         7009, 137},
        {"open: object to read missing", [&] { return (long)open("missing", 1); }, 7000, 0},
        {"open: object to write exists", [&] { return (long)open("there", 6); }, 7011, 2503},
        {"open: failed lookup starts no send",
         [&] {
             fault("zpmGetNextQObj", 2019);
             return (long)open("there", 2);
         },
         7011, 2019},
        {"open: send set-up fails",
         [&] {
             fault("zpmBeginTxn", 2019);
             return (long)open("p", 2);
         },
         7011, 2019},
        {"open: class binding answers no match",
         [&] {
             fault("zpmBindMC", 2);
             return (long)open("p", 2);
         },
         7000, 0},
        {"open: object start answers no match",
         [&] {
             fault("zpmSendObj", 2);
             return (long)open("p", 6);
         },
         7000, 0},
        {"write: no entry",
         [&] {
             noEntry();
             return (long)write(1, buf.data());
         },
         7040, 2014},
        {"write: piece open for reading", [&] { return (long)write(open("there", 1), buf.data()); },
         7044, 2508},
        {"write: send fails",
         [&] {
             fault("zpmSendData", 2019);
             return (long)write(open("p", 2), buf.data());
         },
         7043, 2019},
        {"read: no entry",
         [&] {
             noEntry();
             return (long)read(1, buf.data());
         },
         7060, 2014},
        {"read: null buffer", [&] { return (long)read(open("there", 1), nullptr); }, 7065, 2001},
        {"read: piece open for writing", [&] { return (long)read(open("p", 2), buf.data()); }, 7065,
         2506},
        {"read: end of data",
         [&] {
             int fd = open("there", 1);
             while (read(fd, buf.data()) == 0) {
             }
             return (long)read(fd, buf.data());
         },
         7061, 2505},
        {"read: get fails",
         [&] {
             fault("zpmGetData", 2019);
             return (long)read(open("there", 1), buf.data());
         },
         7064, 2019},
        {"close: flags 3", [&] { return (long)close(open("there", 1), 3); }, 7021, 2509},
        {"close: no entry",
         [&] {
             noEntry();
             return (long)close(1);
         },
         7020, 2014},
        {"close: no piece open", [&] { return (long)close(1); }, 7022, 0},
        {"close: object end fails",
         [&] {
             fault("zpmEndSendObj", 2019);
             int fd = open("p", 2);
             write(fd, buf.data());
             return (long)close(fd);
         },
         7023, 2019},
        {"close: commit fails",
         [&] {
             fault("zpmEndTxn", 2302, 1, 5);
             int fd = open("p", 2);
             write(fd, buf.data());
             return (long)close(fd);
         },
         7023, 5},
        {"info: no entry",
         [&] {
             noEntry();
             return info("there");
         },
         7111, 2014},
        {"info: empty name", [&] { return info(""); }, 7095, 2501},
        {"info: init refused",
         [&] {
             fault("zpmInit", 137);
             return info("there");
         },
         7092, 137},
        {"info: no active object", [&] { return info("missing"); }, 7090, 2},
        {"info: lookup fails",
         [&] {
             fault("zpmGetNextQObj", 2019);
             return info("there");
         },
         7094, 2019},
        {"info: lookup's query end fails",
         [&] {
             fault("zpmEndQuery", 2019);
             return info("there");
         },
         7094, 2019},
        {"remove: lookup's query end fails",
         [&] {
             fault("zpmEndQuery", 2019);
             return (long)remove("there");
         },
         7085, 2019},
        {"info: class query fails",
         [&] {
             fault("zpmBeginQuery", 2019, 2);
             return info("there");
         },
         7094, 2019},
        {"remove: no entry",
         [&] {
             noEntry();
             return (long)remove("there");
         },
         7060, 2014},
        {"remove: init refused",
         [&] {
             fault("zpmInit", 137);
             return (long)remove("there");
         },
         7083, 137},
        {"remove: no active object", [&] { return (long)remove("missing"); }, 7080, 2},
        {"remove: lookup fails",
         [&] {
             fault("zpmGetNextQObj", 2019);
             return (long)remove("there");
         },
         7085, 2019},
        {"remove: transaction fails",
         [&] {
             fault("zpmBeginTxn", 2019);
             return (long)remove("there");
         },
         7085, 2019},
        {"remove: deletion refused",
         [&] {
             fault("zpmDeleteObj", 2019);
             return (long)remove("there");
         },
         7085, 2019},
        {"remove: commit fails",
         [&] {
             fault("zpmEndTxn", 2019);
             return (long)remove("there");
         },
         7085, 2019},
        {"remove: commit answers 0 with a reason",
         [&] {
             fault("zpmEndTxn", 0, 1, 3);
             return (long)remove("there");
         },
         7085, 3},
    };
    for (const RecordRow &r : rows) {
        server_.clearFaults();
        fresh();
        se_ = {-1, -1};
        long got = r.call();
        EXPECT_LE(got, 0) << r.label;
        EXPECT_TRUE(record(r.oer, r.rc)) << r.label << ": record " << se_.oer << ", " << se_.rc
                                         << " instead of " << r.oer << ", " << r.rc;
    }
    server_.clearFaults();
    ASSERT_NE(find("/there"), nullptr) << "no row harmed the piece";
    EXPECT_EQ(find("/p"), nullptr) << "no failed write kept a piece";
}

TEST_F(Sbt11, RoundTripByteForByte) {
    start11();
    auto data = dp::pattern(5 * kBlock, 2);
    ASSERT_EQ(backup11("trip", data), 0) << se_.oer << " " << se_.rc;
    // The filespace's occupancy must equal the piece's size, 5 * 4096 = 20480 bytes.
    long long occupancy = 0, dbSize = 0;
    ASSERT_TRUE(server_.filespace("/dpfs", &occupancy, &dbSize));
    EXPECT_EQ(occupancy, (long long)data.size());
    // The next open ends the session the written piece's close kept.
    std::vector<unsigned char> back;
    ASSERT_EQ(restore11("trip", &back), 0) << se_.oer << " " << se_.rc;
    EXPECT_TRUE(back == data);
    // The end is answered again without a server call.
    fresh();
    int fd = open("trip", 1);
    ASSERT_GT(fd, 0);
    std::vector<unsigned char> buf(kBlock);
    while (read(fd, buf.data()) == 0) {
    }
    // The journal is switched on only after the end was reached, so calls() holds just what the
    // two further reads cause: nothing.
    server_.journalOn();
    EXPECT_EQ(read(fd, buf.data()), -1);
    EXPECT_TRUE(record(7061, 2505));
    EXPECT_EQ(read(fd, buf.data()), -1);
    EXPECT_TRUE(record(7061, 2505));
    EXPECT_TRUE(server_.calls().empty());
    EXPECT_EQ(close(fd, 2), 0);
}

// A failure during the send must still be known at the close. The write results are ignored on
// purpose, as a careless caller might do, and the close has to answer 7023 with the server's 2019
// and leave no piece.
TEST_F(Sbt11, FailedSendOrObjectEndKeepsNothing) {
    start11();
    auto data = dp::pattern(3 * kBlock, 3);
    struct Case {
        const char *func;
        // With three blocks, the send fault strikes the second write, and a third write follows
        // it. The other fault lets all the data through and strikes at the close.
        int nth;
    } cases[] = {{"zpmSendData", 2}, {"zpmEndSendObj", 1}};
    for (const Case &c : cases) {
        server_.clearFaults();
        fresh();
        server_.fault(c.func, 2019, c.nth);
        // The faulty function's name doubles as the piece name, which keeps the two cases apart on
        // the server.
        int fd = open(c.func, 2);
        ASSERT_GT(fd, 0) << c.func;
        for (size_t off = 0; off < data.size(); off += kBlock) write(fd, data.data() + off);
        EXPECT_EQ(close(fd), -1) << c.func;
        EXPECT_TRUE(record(7023, 2019)) << c.func << ": " << se_.oer << " " << se_.rc;
        EXPECT_EQ(find(std::string("/") + c.func), nullptr) << c.func << ": a truncated piece kept";
    }
}

// The piece is committed: a failing filespace update after the commit does
// not make the close a failure.
TEST_F(Sbt11, FilespaceUpdateAfterTheCommitIsBookkeeping) {
    start11();
    // Armed before the backup, so it strikes when the close updates the filespace.
    server_.fault("zpmUpdateFS", 2019);
    auto data = dp::pattern(2 * kBlock, 7);
    EXPECT_EQ(backup11("booked", data), 0) << se_.oer << " " << se_.rc;
    // The call reports success, so the error log is the only place where the failed update shows.
    EXPECT_NE(dp::readFile(server_.errorLog()).find("could not be read"), std::string::npos);
    server_.clearFaults();
    fresh();
    std::vector<unsigned char> back;
    ASSERT_EQ(restore11("booked", &back), 0) << se_.oer << " " << se_.rc;
    EXPECT_TRUE(back == data);
}

TEST_F(Sbt11, QueryAndRemoval) {
    qelotest::StoreClass longPool;
    longPool.name = "LONGPOOL";
    longPool.destination = std::string(30, 'P');
    longPool.makeDefault = true;
    server_.store().addClass(longPool);
    start11();
    auto data = dp::pattern(kBlock, 4);
    ASSERT_EQ(backup11("asked", data), 0);
    fresh();
    char **a = info("asked");
    ASSERT_NE(a, nullptr) << se_.oer << " " << se_.rc;
    // The server's destination field holds 30 characters, within the 61
    // of the answer: it comes whole.
    EXPECT_EQ(std::string(a[0]), std::string(30, 'P'));
    EXPECT_EQ(a[1], nullptr);

    // A query while a piece is written asks over that piece's session
    // (the server answers as it does during a send) and ends the channel.
    fresh();
    int fd = open("written", 2);
    ASSERT_GT(fd, 0);
    server_.journalOn();
    info("asked");
    std::vector<std::string> calls = server_.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].rfind("zpmBeginQuery", 0), 0u) << calls[0] << ": no session of its own";
    EXPECT_EQ(write(fd, data.data()), -1);
    EXPECT_TRUE(record(7040, 2014)) << "the channel was ended";
    EXPECT_EQ(find("/written"), nullptr);

    fresh();
    server_.journalOn();
    EXPECT_EQ(remove("asked"), 0) << se_.oer << " " << se_.rc;
    EXPECT_EQ(find("/asked"), nullptr);
    bool byName = false;
    for (const std::string &c : server_.calls())
        byName = byName || c.rfind("zpmDeleteObj delType=1 ", 0) == 0;
    EXPECT_TRUE(byName) << "deleted by name and copy group";

    // A deletion the server refuses is aborted: the piece stays whole.
    fresh();
    ASSERT_EQ(backup11("kept", data), 0);
    fresh();
    server_.fault("zpmDeleteObj", 2019);
    EXPECT_EQ(remove("kept"), -1);
    EXPECT_TRUE(record(7085, 2019));
    EXPECT_NE(find("/kept"), nullptr);
}

// A piece of either interface is restored, found and removed by the other.
TEST_F(Sbt11, PiecesAreSharedWithTheOtherInterface) {
    start11();
    auto data = dp::pattern(3 * kBlock, 5);
    // rman_ makes this piece through the version 2.0 calls; the version 1.1 wrappers then read,
    // query and remove it.
    ASSERT_EQ(rman_.backupData("from20", kBlock, data), 0) << rman_.text();
    std::vector<unsigned char> back;
    ASSERT_EQ(restore11("from20", &back), 0) << se_.oer << " " << se_.rc;
    EXPECT_TRUE(back == data);
    fresh();
    EXPECT_NE(info("from20"), nullptr);
    fresh();
    EXPECT_EQ(remove("from20"), 0);
    EXPECT_EQ(find("/from20"), nullptr);

    fresh();
    ASSERT_EQ(backup11("from11", data), 0);
    fresh();
    // The other direction. No fresh() is needed between the restore, query and removal here, as
    // these go through rman_.
    ASSERT_EQ(rman_.restoreData("from11", kBlock, &back), 0) << rman_.text();
    EXPECT_TRUE(back == data);
    sbtItem_t *answer = nullptr;
    EXPECT_EQ(rman_.info({"from11"}, &answer), 0);
    EXPECT_EQ(rman_.remove({"from11"}), 0) << rman_.text();
    EXPECT_EQ(find("/from11"), nullptr);
}

// With the password from the password file: a round trip, and the rows of
// an unreadable file.
TEST_F(Sbt11, PasswordFileMode) {
    if (geteuid() != 0) GTEST_SKIP() << "the password file is the super-user's";
    // The client options and the password file must be in place before start11 opens the first
    // session.
    server_.writeClientOptions(false);
    ASSERT_EQ(0, server_.setPassword(false, "dp-Pw-2"));
    const std::vector<std::string> prompt = {"QELO_NODE DPNODE", "QELO_OWNER dba",
                                             "QELO_PSWDPATH " + server_.dir()};
    start11(false, prompt);
    auto data = dp::pattern(2 * kBlock, 6);
    ASSERT_EQ(backup11("pw", data), 0) << se_.oer << " " << se_.rc;
    std::vector<unsigned char> back;
    ASSERT_EQ(restore11("pw", &back), 0) << se_.oer << " " << se_.rc;
    EXPECT_TRUE(back == data);

    // The same options with a password directory that does not exist.
    std::vector<std::string> none = prompt;
    none.back() += "/none";
    server_.writeOptions(none);
    // The new options are meant for a new channel, so one is started after they are written.
    fresh();
    EXPECT_EQ(open("pw", 1), -1);
    EXPECT_TRUE(record(7011, 168)) << se_.oer << " " << se_.rc;
    fresh();
    EXPECT_EQ(info("pw"), nullptr);
    // The query reports an unreadable password file with open's 7011, not the 7092 it gives for a
    // refused zpmInit. The removal below uses its own 7085.
    EXPECT_TRUE(record(7011, 168)) << se_.oer << " " << se_.rc;
    fresh();
    EXPECT_EQ(remove("pw"), -1);
    EXPECT_TRUE(record(7085, 168)) << se_.oer << " " << se_.rc;
    EXPECT_NE(dp::readFile(server_.errorLog()).find("KWU2519"), std::string::npos);
}

// sbtdrive --sbt11 carries the whole test, and each command in several
// channels, with the password the API generates and with the password file.
TEST_F(Sbt11, SbtdriveRunsEveryCommand) {
    const std::string drive = dp::buildDir() + "/bin/sbtdrive";
    const std::string file = server_.dir() + "/data.bin";
    // 100123 bytes are six blocks of 16384 and 1819 bytes more, so the tool has to cope with a
    // partial last block.
    auto bytes = dp::pattern(100000 + 123, 8);  // not whole blocks
    dp::writeFile(file, std::string(bytes.begin(), bytes.end()));
    // Set in the environment so that the sbtdrive processes started below inherit the library path
    // and the client options.
    setenv("LD_LIBRARY_PATH", (dp::buildDir() + "/lib").c_str(), 1);
    setenv("ZPMI_CONFIG", (server_.dir() + "/client.opt").c_str(), 1);
    for (bool generate : {true, false}) {
        std::string mode = generate ? "generate" : "password file";
        server_.writeClientOptions(generate);
        if (generate) {
            server_.writeOptions();
        } else {
            // A skip would end the whole test; continue leaves the first pass, with the generated
            // password, counted.
            if (geteuid() != 0) continue;  // the password file is the super-user's
            ASSERT_EQ(0, server_.setPassword(false, "dp-Pw-2"));
            server_.writeOptions({"QELO_NODE DPNODE", "QELO_PSWDPATH " + server_.dir()});
        }
        // A prefix per pass keeps the piece names apart; the tool adds the channel number, giving
        // g.1 and g.2.
        std::string out, p = generate ? "g" : "f";
        EXPECT_EQ(dp::run({drive, "--sbt11", "--block-size", "16384", "test", file}, &out), 0)
            << mode << ": " << out;
        EXPECT_NE(out.find("restored data are identical\n"), std::string::npos) << out;
        ASSERT_EQ(dp::run({drive, "--sbt11", "--channels", "2", "backup", p, file}, &out), 0)
            << mode << ": " << out;
        std::string back = server_.dir() + "/back";
        ASSERT_EQ(dp::run({drive, "--sbt11", "--channels", "2", "restore", p, back}, &out), 0)
            << mode << ": " << out;
        // Only the first 100123 bytes are compared, as the restored file may be longer when the
        // last block was filled up.
        EXPECT_EQ(dp::readFile(back + ".2").substr(0, bytes.size()),
                  std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(dp::run({drive, "--sbt11", "info", p + ".1", p + ".2"}, &out), 0) << out;
        EXPECT_NE(out.find("info " + p + ".2: pool 'DISKPOOL'\n"), std::string::npos) << out;
        EXPECT_EQ(dp::run({drive, "--sbt11", "remove", p + ".1", p + ".2"}, &out), 0) << out;
        // After the removal the query must fail with exit status 1 and say that the piece is gone.
        EXPECT_EQ(dp::run({drive, "--sbt11", "info", p + ".1"}, &out), 1) << out;
        EXPECT_NE(out.find("sbtdrive: info " + p + ".1: no such piece\n"), std::string::npos)
            << out;
    }
}

}  // namespace
