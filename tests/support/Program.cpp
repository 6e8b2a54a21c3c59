// Child processes of the tests.
#include "tests/support/Program.h"

#include <errno.h>
#include <grp.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qelotest {

namespace {

// An unlinked temporary file that takes a child's output; -1 when none can
// be made.
int captureFile() {
    char tmpl[] = "/tmp/qelorunXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) unlink(tmpl);
    return fd;
}

// Everything written to a capture file.
std::string captured(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
}

// The exit status of a child, -1 when it did not exit.
int waitStatus(pid_t pid) {
    int st = 0;
    pid_t done;
    while ((done = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
    }
    return done == pid && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Where a child's output goes: out and err the same file unless apart.
struct Capture {
    int out = -1;
    int err = -1;
    bool open(bool apart) {
        out = captureFile();
        err = apart ? captureFile() : out;
        return out >= 0 && err >= 0;
    }
    ~Capture() {
        if (err >= 0 && err != out) close(err);
        if (out >= 0) close(out);
    }
};

// A child that changes user or directory is forked, since posix_spawn can
// do neither; the rest is set up before the fork, so that the child only
// makes system calls. The child's pid, or -1.
pid_t forkAs(char *const av[], char *const envp[], const Capture &to, const ChildUser &as) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (dup2(to.out, 1) < 0 || dup2(to.err, 2) < 0) _exit(126);
    if (!as.cwd.empty() && chdir(as.cwd.c_str()) != 0) _exit(126);
    if (as.gid != static_cast<gid_t>(-1) && (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0))
        _exit(126);
    if (as.uid != static_cast<uid_t>(-1) && setuid(as.uid) != 0) _exit(126);
    execve(av[0], av, envp);
    _exit(127);
}

// input null: standard input is the caller's. as null: the child is this
// process's user, in its directory.
RunStreams spawn(const std::vector<std::string> &argv, const EnvChanges &env,
                 const std::string *input, const ChildUser *as, bool apart) {
    RunStreams r;
    if (argv.empty()) return r;
    int in[2] = {-1, -1};
    if (input != nullptr) {
        if (pipe(in) != 0) return r;
        const ssize_t n = write(in[1], input->data(), input->size());
        close(in[1]);
        if (n != static_cast<ssize_t>(input->size())) {
            close(in[0]);
            return r;
        }
    }
    Capture to;
    if (!to.open(apart)) {
        if (input != nullptr) close(in[0]);
        return r;
    }
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        if (env.count(kv.substr(0, kv.find('='))) == 0) envText.push_back(kv);
    }
    for (const auto &kv : env)
        if (!kv.second.empty()) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char *> envp, av;
    for (auto &s : envText) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    for (const auto &a : argv) av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    pid_t pid = -1;
    int rc = 0;
    if (as != nullptr) {
        pid = forkAs(av.data(), envp.data(), to, *as);
        rc = pid < 0 ? errno : 0;
    } else {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, to.out, 1);
        posix_spawn_file_actions_adddup2(&fa, to.err, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        if (input != nullptr) {
            posix_spawn_file_actions_adddup2(&fa, in[0], 0);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        }
        rc = posix_spawn(&pid, av[0], &fa, &attr, av.data(), envp.data());
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
    }
    if (input != nullptr) close(in[0]);
    if (rc == 0) {
        r.status = waitStatus(pid);
        r.out = captured(to.out);
        if (apart) r.err = captured(to.err);
    }
    return r;
}

RunResult merged(const RunStreams &s) {
    RunResult r;
    r.status = s.status;
    r.out = s.out;
    return r;
}

}  // namespace

RunResult runProgram(const std::vector<std::string> &argv, const EnvChanges &env) {
    return merged(spawn(argv, env, nullptr, nullptr, false));
}

RunResult runProgramWithInput(const std::vector<std::string> &argv, const std::string &input,
                              const EnvChanges &env) {
    return merged(spawn(argv, env, &input, nullptr, false));
}

RunResult runProgramAs(const std::vector<std::string> &argv, const ChildUser &as,
                       const EnvChanges &env) {
    return merged(spawn(argv, env, nullptr, &as, false));
}

RunStreams runProgramApart(const std::vector<std::string> &argv, const EnvChanges &env,
                           const ChildUser *as) {
    return spawn(argv, env, nullptr, as, true);
}

std::string findProgram(const std::string &name) {
    if (name.empty() || name.find('/') != std::string::npos) return "";
    const char *path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = dirs.find(':', from);
        std::string dir = dirs.substr(from, colon == std::string::npos ? colon : colon - from);
        if (dir.empty()) dir = ".";  // an empty entry is the working directory
        const std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return "";
        from = colon + 1;
    }
}

RunResult runInChild(const std::function<int()> &fn) {
    RunResult r;
    Capture to;
    if (!to.open(false)) return r;
    fflush(nullptr);  // nothing buffered before is written twice
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (dup2(to.out, 1) < 0 || dup2(to.out, 2) < 0) _exit(126);
        int rc = fn();
        fflush(nullptr);
        _exit(rc);
    }
    r.status = waitStatus(pid);
    r.out = captured(to.out);
    return r;
}

}  // namespace qelotest
