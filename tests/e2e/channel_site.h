// channel_site.h - the site of a channel end-to-end test: a stand-in server
// store with its client options and the library's options file in a
// temporary directory, and sbtdrive runs at that site.
#ifndef TESTS_E2E_CHANNEL_SITE_H
#define TESTS_E2E_CHANNEL_SITE_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/qeloconf_password.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"
#include "tests/support/ServerStore.h"
#include "tests/support/TempDir.h"

namespace ch {

using qelotest::EnvChanges;
using qelotest::RunResult;
using qelotest::RunStreams;
using qelotest::StoreListing;

/* One stand-in store, its client options and the library's options file. */
class Site {
public:
    Site() : dir_("channel_e2e."), server_(store()) {
        mkdir(logDir().c_str(), 0700);
        initStatus_ = server_.init().status;
        writeClientOptions("generate", "");
        writeOptions({});
    }
    // Whatever the scenario did, the store must still hold every piece whole.
    ~Site() { server_.expectConsistent(); }
    Site(const Site &) = delete;
    Site &operator=(const Site &) = delete;

    int initStatus() const { return initStatus_; }
    const std::string &dir() const { return dir_.path(); }
    std::string path(const std::string &name) const { return dir_.file(name); }
    std::string store() const { return path("store"); }
    std::string logDir() const { return path("log"); }
    std::string errorLog() const { return logDir() + "/qeloerror.log"; }
    std::string optFile() const { return path("qelo.opt"); }
    std::string clientOpt() const { return path("client.opt"); }
    // The store, through its admin tool.
    const qelotest::ServerStore &server() const { return server_; }

    /* Client options of the stand-in: password access and extra lines. */
    void writeClientOptions(const std::string &pwAccess, const std::string &extra) const {
        qelotest::writeFile(
            clientOpt(),
            "STOREDIR " + store() + "\nNODENAME CHNODE\nPASSWORDACCESS " + pwAccess + "\n" + extra);
    }
    /* The library's options: log and client options here, plus extra lines. */
    void writeOptions(const std::vector<std::string> &extra) const {
        std::string text = "ZPMI_LOG " + logDir() + "\nZPMI_ORC_CONFIG " + clientOpt() + "\n";
        for (const auto &l : extra) text += l + "\n";
        qelotest::writeFile(optFile(), text);
    }
    /* Registers the node CHNODE and sets its password with qeloconf
     * PASSWORD, so that generate mode keeps it. */
    int addNode() const {
        int a = server_.addNode({"CHNODE", "pw1"}).status;
        if (a != 0) return a;
        const std::string opt = path("password.opt");
        qelotest::writeFile(opt,
                            "ZPMI_LOG " + logDir() + "\nZPMI_ORC_CONFIG " + clientOpt() + "\n");
        std::string out;
        int b = conf::qeloconfPassword(qelotest::buildDir(), opt, "pw1", "pw1", true, dir(), &out);
        if (b != 0) fprintf(stderr, "qeloconf PASSWORD: %d\n%s\n", b, out.c_str());
        return b;
    }
    /* Environment of a channel process at this site. */
    EnvChanges env() const {
        return {{"QELO_OPTFILE", optFile()},
                {"ZPMI_CONFIG", clientOpt()},
                {"LD_LIBRARY_PATH", qelotest::buildPath("lib")},
                {"QEL_ORACLE", ""}};
    }
    /* This process becomes a channel process of the site. */
    void enter() const {
        for (const auto &kv : env()) {
            if (kv.second.empty())
                unsetenv(kv.first.c_str());
            else
                setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
    }
    RunResult sbtdrive(const std::vector<std::string> &args, EnvChanges changes = {}) const {
        EnvChanges e = env();
        for (const auto &kv : changes) e[kv.first] = kv.second;
        std::vector<std::string> argv{qelotest::buildPath("bin/sbtdrive")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qelotest::runProgram(argv, e);
    }
    /* sbtdrive with its standard output and standard error apart. */
    using Streams = RunStreams;
    Streams sbtdriveStreams(const std::vector<std::string> &args, EnvChanges changes = {}) const {
        std::vector<std::string> argv{qelotest::buildPath("bin/sbtdrive")};
        argv.insert(argv.end(), args.begin(), args.end());
        EnvChanges e = env();
        for (const auto &kv : changes) e[kv.first] = kv.second;
        return qelotest::runProgramApart(argv, e);
    }
    /* The options file with the test flags added: every block waits ms. */
    void slowBlocks(int ms) const {
        writeOptions({"QELO_TEST_FLAGS ORACLEDELAY:" + std::to_string(ms)});
    }

private:
    qelotest::TempDir dir_;
    qelotest::ServerStore server_;
    int initStatus_ = -1;
};

}  // namespace ch

#endif
