// Child processes of the tests.
#include "tests/support/Program.h"

#include <errno.h>
#include <grp.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qelotest {

namespace {

// A child that changes user or directory is forked, since posix_spawn can
// do neither; the rest is set up before the fork, so that the child only
// makes system calls. Output goes to fd; the child's pid, or -1.
pid_t forkAs(char *const av[], char *const envp[], int fd, const ChildUser &as) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    if (!as.cwd.empty() && chdir(as.cwd.c_str()) != 0) _exit(126);
    if (as.gid != static_cast<gid_t>(-1) && (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0))
        _exit(126);
    if (as.uid != static_cast<uid_t>(-1) && setuid(as.uid) != 0) _exit(126);
    execve(av[0], av, envp);
    _exit(127);
}

// input null: standard input is the caller's. as null: the child is this
// process's user, in its directory.
RunResult spawn(const std::vector<std::string> &argv, const EnvChanges &env,
                const std::string *input, const ChildUser *as) {
    RunResult r;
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
    char tmpl[] = "/tmp/qelorunXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) {
        if (input != nullptr) close(in[0]);
        return r;
    }
    unlink(tmpl);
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
        pid = forkAs(av.data(), envp.data(), fd, *as);
        rc = pid < 0 ? errno : 0;
    } else {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fd, 1);
        posix_spawn_file_actions_adddup2(&fa, fd, 2);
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
        int st = 0;
        pid_t done;
        while ((done = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
        }
        r.status = done == pid && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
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
    return spawn(argv, env, nullptr, nullptr);
}

RunResult runProgramWithInput(const std::vector<std::string> &argv, const std::string &input,
                              const EnvChanges &env) {
    return spawn(argv, env, &input, nullptr);
}

RunResult runProgramAs(const std::vector<std::string> &argv, const ChildUser &as,
                       const EnvChanges &env) {
    return spawn(argv, env, nullptr, &as);
}

}  // namespace qelotest
