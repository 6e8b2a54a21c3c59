// Test harness of the data path: a channel that calls the built libvel as
// RMAN does, and a stand-in server in a temporary directory, driven through
// its admin tool (qelotest::ServerStore).
#ifndef TESTS_E2E_DATAPATH_HARNESS_H
#define TESTS_E2E_DATAPATH_HARNESS_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "agents/oracle/common/sbtapi.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/ServerStore.h"
#include "tests/support/TempDir.h"

namespace dp {

using qelotest::buildDir;
using qelotest::readFile;
using qelotest::writeFile;

// Runs argv without a shell; stdout (and stderr) into out; the exit status.
int run(const std::vector<std::string> &argv, std::string *out = nullptr);
// Pattern bytes of block i: every block differs from every other.
std::vector<unsigned char> pattern(size_t bytes, uint32_t seed);

// One server store and the files the library needs: client options, the
// library's options file, the error log directory.
class Server {
public:
    // The node's transactions hold at most maxObjectsPerTxn objects (0: no
    // limit), as the session information reports.
    explicit Server(int maxObjectsPerTxn = 256);
    ~Server();
    const std::string &dir() const { return dir_; }
    std::string optFile() const { return dir_ + "/qelo.opt"; }
    std::string errorLog() const { return dir_ + "/log/qeloerror.log"; }
    // The store, through its admin tool.
    const qelotest::ServerStore &store() const { return store_; }
    // Writes qelo.opt with the base options and these extra lines.
    void writeOptions(const std::vector<std::string> &extra = {}) const;
    // Client options of the stand-in library (generate or prompt mode).
    // clientExtra: further lines of the stand-in's own options file. In
    // generate mode the node's password is then set, so that the API keeps
    // it.
    void writeClientOptions(bool generate, const std::string &clientExtra = "");
    // Fails the nth call of an API function from now on.
    void fault(const std::string &func, int rc, int nth = 1, int count = 1, int reason = 0,
               long long afterBytes = -1) const;
    void clearFaults() const;
    // Active objects of the node as "fs hl ll" lines and their byte counts.
    struct Object {
        std::string fs, hl, ll, mc;
        int state = 0;
        long long bytes = 0, id = 0;
    };
    std::vector<Object> objects() const;
    std::string actlog() const;
    // API calls as the server saw them since journalOn: "function args -> rc".
    void journalOn() const;
    std::vector<std::string> calls() const;
    // Occupancy and database size the server keeps for a filespace.
    bool filespace(const std::string &fs, long long *occupancy, long long *dbSize) const;
    // A management class of media class 0x10 (disk) or 0x20 (library).
    void addClass(const std::string &name, int mediaClass) const;
    // An object written straight through the API by another program.
    void foreignObject(const std::string &ll, const std::string &objInfo,
                       const std::string &mc) const;
    // Sets the node's password with qeloconf PASSWORD, from the one the
    // server has now: the API keeps it (generate mode, as an unprivileged
    // user), or the password file "QELO.DPNODE" in dir() (as the
    // super-user). qeloconf's exit status.
    int setPassword(bool generate, const std::string &password);
    static const char *node() { return "DPNODE"; }
    static const char *password() { return "dp-Pw-1"; }

private:
    qelotest::TempDir tmp_;
    std::string dir_;  // tmp_'s path: the store and the library's files
    qelotest::ServerStore store_;
    std::string serverPassword_ = password();
};

// One channel: libvel loaded for this object (unloaded when it goes, so
// that tests sharing a process do not share the library's process-wide
// state); sbtinit, a context area, sbtinit2; sbtend at the end.
class Rman {
public:
    Rman();
    ~Rman();
    Rman(const Rman &) = delete;
    Rman &operator=(const Rman &) = delete;
    bool start();
    void end();
    void *ctx() const { return ctx_; }
    // An exported function of the loaded library (the version 1.1 calls).
    void *sym(const char *name) const;
    const sbt_mms_fptr *ft() const { return ft_; }
    // sbterror's code and text after a failing call.
    uint64_t code() const;
    std::string text() const;
    int state() const;  // the context's channel state
    uint32_t handle() const;

    int backup(const std::string &name, size_t blockSize, size_t maxSize = 0, uint32_t copy = 1);
    int write(const void *buf);
    int restore(const std::string &name, size_t blockSize);
    int read(void *buf);
    int close(uint64_t flags = 0);
    int info(std::vector<std::string> names, sbtItem_t **answer);
    int remove(std::vector<std::string> names);

    // Whole round trips; -1 at the first failing call (its code is kept).
    int backupData(const std::string &name, size_t blockSize,
                   const std::vector<unsigned char> &data, uint32_t copy = 1);
    int restoreData(const std::string &name, size_t blockSize, std::vector<unsigned char> *data);

private:
    void *lib_ = nullptr;
    void *ctx_ = nullptr;
    sbt_mms_fptr *ft_ = nullptr;
    bool started_ = false;
};

// The fixture of the data-path tests: one server, one channel on it.
class ChannelTest : public ::testing::Test {
protected:
    // Client options (generate or prompt mode), the options file with these
    // extra lines, and the channel's start.
    void start(bool generate = true, const std::vector<std::string> &extra = {},
               const std::string &clientExtra = "");
    // The server's active object of this low-level name, or null.
    const Server::Object *find(const std::string &ll);
    Server server_;
    Rman rman_;

private:
    std::vector<Server::Object> objs_;
};

}  // namespace dp

#endif
