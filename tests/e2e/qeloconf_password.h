// Setting a node's password the way an administrator does: qeloconf
// PASSWORD on a pseudo-terminal, the old password and the new one twice
// typed at its prompts. With the password file that is the super-user's
// job; when the API generates the password, an unprivileged user's (the
// super-user is refused), so the site's directory is handed to that user
// first.
#ifndef TESTS_E2E_QELOCONF_PASSWORD_H
#define TESTS_E2E_QELOCONF_PASSWORD_H

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/PtyProcess.h"

namespace conf {

using qelotest::PtyProcess;

inline const char *oldPrompt() {
    return "Enter the current password: ";
}
inline const char *newPrompt() {
    return "Enter the new password: ";
}
inline const char *againPrompt() {
    return "Enter the new password again: ";
}

// Types each entry (Enter added) once its prompt has been shown after the
// previous entry and the terminal's echo is off; false when a prompt did
// not come.
inline bool answer(PtyProcess &p, const std::vector<std::pair<std::string, std::string>> &entries) {
    size_t from = 0;
    for (const auto &e : entries) {
        if (!p.waitFor(e.first, from) || !p.waitEcho(false)) return false;
        from = p.output().size();
        p.type(e.second + "\n");
    }
    return true;
}

// The user that runs qeloconf when the API generates the password.
inline uid_t unprivilegedUid() {
    struct passwd *pw = getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}
inline gid_t unprivilegedGid() {
    struct passwd *pw = getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

// Makes dir and everything in it the unprivileged user's.
inline void handOver(const std::string &dir) {
    const std::string owner =
        std::to_string(unprivilegedUid()) + ":" + std::to_string(unprivilegedGid());
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/chown", "chown", "-R", owner.c_str(), dir.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// Where a qeloconf is run from: the program, and the directory in which
// the loader finds the client API library.
struct Installed {
    std::string program;
    std::string apiDir;
};
inline Installed inBuildTree(const std::string &buildDir) {
    return {buildDir + "/bin/qeloconf", buildDir + "/lib"};
}

// Starts qeloconf with args on p, in dir. unprivileged: as the
// unprivileged user, to whom dir is handed over first (a test that does not
// run as the super-user is unprivileged already).
inline bool startQeloconf(PtyProcess &p, const Installed &at, const std::vector<std::string> &args,
                          bool unprivileged, const std::string &dir, unsigned short rows = 24,
                          unsigned short cols = 80) {
    std::vector<std::string> argv{at.program};
    argv.insert(argv.end(), args.begin(), args.end());
    const bool drop = unprivileged && geteuid() == 0;
    if (drop) handOver(dir);
    return p.exec(argv, {{"LD_LIBRARY_PATH", at.apiDir}, {"TERM", "xterm"}}, rows, cols,
                  drop ? unprivilegedUid() : (uid_t)-1, drop ? unprivilegedGid() : (gid_t)-1, dir);
}
inline bool startQeloconf(PtyProcess &p, const std::string &buildDir,
                          const std::vector<std::string> &args, bool unprivileged,
                          const std::string &dir, unsigned short rows = 24,
                          unsigned short cols = 80) {
    return startQeloconf(p, inBuildTree(buildDir), args, unprivileged, dir, rows, cols);
}

// qeloconf PASSWORD with the options file optFile, from oldPw to newPw:
// the exit status (-1 when a prompt did not come or it did not end), the
// output into out when not null.
inline int qeloconfPassword(const Installed &at, const std::string &optFile,
                            const std::string &oldPw, const std::string &newPw, bool unprivileged,
                            const std::string &dir, std::string *out = nullptr) {
    PtyProcess p;
    int status = -1;
    if (startQeloconf(p, at, {"PASSWORD", "-QELO_OPTFILE=" + optFile}, unprivileged, dir) &&
        answer(p, {{oldPrompt(), oldPw}, {newPrompt(), newPw}, {againPrompt(), newPw}})) {
        PtyProcess::Exit e = p.wait();
        if (e.exited) status = e.code;
    }
    if (out) *out = p.output();
    return status;
}
inline int qeloconfPassword(const std::string &buildDir, const std::string &optFile,
                            const std::string &oldPw, const std::string &newPw, bool unprivileged,
                            const std::string &dir, std::string *out = nullptr) {
    return qeloconfPassword(inBuildTree(buildDir), optFile, oldPw, newPw, unprivileged, dir, out);
}

}  // namespace conf

#endif
