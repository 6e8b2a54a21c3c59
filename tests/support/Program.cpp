// Child processes of the tests.
#include "tests/support/Program.h"

#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qelotest {

namespace {

// input null: standard input is the caller's.
RunResult spawn(const std::vector<std::string> &argv, const EnvChanges &env,
                const std::string *input) {
    RunResult r;
    if (argv.empty()) return r;
    int in[2] = {-1, -1};
    if (input != nullptr) {
        if (pipe(in) != 0) return r;
        // The whole input is written before the child exists, so it must fit the pipe's buffer or
        // this write would block for good. Closing the write end lets the child see end of file
        // after the last byte.
        const ssize_t n = write(in[1], input->data(), input->size());
        close(in[1]);
        if (n != static_cast<ssize_t>(input->size())) {
            close(in[0]);
            return r;
        }
    }
    char tmpl[] = "/tmp/qelorunXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) {
        if (input != nullptr) close(in[0]);
        return r;
    }
    // The open descriptor keeps the nameless file alive until it is closed. A file, unlike a pipe,
    // takes output of any length while nobody reads.
    unlink(tmpl);
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        // Names in env are left out here; those with a value are added back below.
        if (env.count(kv.substr(0, kv.find('='))) == 0) envText.push_back(kv);
    }
    for (const auto &kv : env)
        if (!kv.second.empty()) envText.push_back(kv.first + "=" + kv.second);
    // These pointers refer into envText and argv, which must not change before the spawn.
    std::vector<char *> envp, av;
    for (auto &s : envText) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    for (const auto &a : argv) av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Both streams share one file offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&fa, fd, 1);
    posix_spawn_file_actions_adddup2(&fa, fd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    }
    pid_t pid;
    int rc = posix_spawn(&pid, av[0], &fa, &attr, av.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (input != nullptr) close(in[0]);
    if (rc == 0) {
        int st = 0;
        pid_t done;
        while ((done = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
        }
        // A child ended by a signal gives -1.
        r.status = done == pid && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        // The child's writes moved the shared offset to the end, so reading must go back to the
        // start.
        lseek(fd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return r;
}

}  // namespace

RunResult runProgram(const std::vector<std::string> &argv, const EnvChanges &env) {
    return spawn(argv, env, nullptr);
}

RunResult runProgramWithInput(const std::vector<std::string> &argv, const std::string &input,
                              const EnvChanges &env) {
    return spawn(argv, env, &input);
}

}  // namespace qelotest
