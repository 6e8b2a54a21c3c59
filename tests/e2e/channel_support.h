/*
 * channel_support.h - helpers of the channel end-to-end tests: a stand-in
 * server store with its client options and the library's options file in a
 * temporary directory, sbtdrive runs with a chosen environment, and log
 * lines written after a mark.
 */
#ifndef TESTS_E2E_CHANNEL_SUPPORT_H
#define TESTS_E2E_CHANNEL_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qelo_build_config.h"
#include "tests/e2e/e2e_files.h"
#include "tests/e2e/qeloconf_password.h"

extern char **environ;

namespace ch {

using e2e::buildDir;
using e2e::readFile;
using e2e::writeFile;

inline long fileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

inline std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

/* Lines joined back into one text, each ended by a newline. */
inline std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const auto &l : lines) s += l + "\n";
    return s;
}

/* Lines of a file after byte offset from. */
inline std::vector<std::string> linesAfter(const std::string &path, long from) {
    std::string all = readFile(path);
    return splitLines(from > 0 && static_cast<size_t>(from) <= all.size() ? all.substr(from) : all);
}

inline std::string installErrorLog() {
    return std::string(QELO_INSTALL_DIR) + "/qeloerror.log";
}

/* Environment of a child: this process's, with changes (empty value:
 * removed). */
using EnvChanges = std::map<std::string, std::string>;

struct RunResult {
    int status = -1;
    std::string out;
};

inline RunResult run(const std::vector<std::string> &argv, const EnvChanges &env) {
    RunResult r;
    char tmpl[] = "/tmp/channel_runXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) return r;
    unlink(tmpl);
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        if (env.count(key) == 0) envText.push_back(kv);
    }
    for (const auto &kv : env)
        if (!kv.second.empty()) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char *> envp, av;
    for (auto &s : envText) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    for (const auto &a : argv) av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd, 1);
    posix_spawn_file_actions_adddup2(&fa, fd, 2);
    pid_t pid;
    int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc == 0) {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0) {
        }
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        lseek(fd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return r;
}

/* One stand-in store, its client options and the library's options file. */
class Site {
public:
    Site() {
        char tmpl[] = "/tmp/channel_e2e.XXXXXX";
        const char *d = mkdtemp(tmpl);
        dir_ = d ? d : "/tmp";
        mkdir(logDir().c_str(), 0700);
        RunResult r = run({buildDir() + "/bin/vaultrix-admin", "--store", store(), "init"}, {});
        initStatus_ = r.status;
        writeClientOptions("generate", "");
        writeOptions({});
    }
    ~Site() {
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (dir_ != "/tmp") (void)!system(cmd.c_str());
    }
    Site(const Site &) = delete;
    Site &operator=(const Site &) = delete;

    int initStatus() const { return initStatus_; }
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string store() const { return path("store"); }
    std::string logDir() const { return path("log"); }
    std::string errorLog() const { return logDir() + "/qeloerror.log"; }
    std::string optFile() const { return path("qelo.opt"); }
    std::string clientOpt() const { return path("client.opt"); }

    /* Client options of the stand-in: password access and extra lines. */
    void writeClientOptions(const std::string &pwAccess, const std::string &extra) const {
        writeFile(clientOpt(), "STOREDIR " + store() + "\nNODENAME CHNODE\nPASSWORDACCESS " +
                                   pwAccess + "\n" + extra);
    }
    /* The library's options: log and client options here, plus extra lines. */
    void writeOptions(const std::vector<std::string> &extra) const {
        std::string text = "ZPMI_LOG " + logDir() + "\nZPMI_ORC_CONFIG " + clientOpt() + "\n";
        for (const auto &l : extra) text += l + "\n";
        writeFile(optFile(), text);
    }
    /* Registers the node CHNODE and sets its password with qeloconf
     * PASSWORD, so that generate mode keeps it. */
    int addNode() const {
        const std::string admin = buildDir() + "/bin/vaultrix-admin";
        int a = run({admin, "--store", store(), "node", "add", "CHNODE", "--password", "pw1"}, {})
                    .status;
        if (a != 0) return a;
        const std::string opt = path("password.opt");
        writeFile(opt, "ZPMI_LOG " + logDir() + "\nZPMI_ORC_CONFIG " + clientOpt() + "\n");
        std::string out;
        int b = conf::qeloconfPassword(buildDir(), opt, "pw1", "pw1", true, dir_, &out);
        if (b != 0) fprintf(stderr, "qeloconf PASSWORD: %d\n%s\n", b, out.c_str());
        return b;
    }
    /* Environment of a channel process at this site. */
    EnvChanges env() const {
        return {{"QELO_OPTFILE", optFile()},
                {"ZPMI_CONFIG", clientOpt()},
                {"LD_LIBRARY_PATH", buildDir() + "/lib"},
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
        std::vector<std::string> argv{buildDir() + "/bin/sbtdrive"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, e);
    }

private:
    std::string dir_;
    int initStatus_ = -1;
};

}  // namespace ch

#endif
