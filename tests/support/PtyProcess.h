// A child process on a pseudo-terminal of its own: the terminal is its
// controlling terminal and its standard input, output and error, so that
// prompts read from /dev/tty, echo settings and window sizes are real. The
// test types through the master side and reads everything the child wrote.
#ifndef TESTS_SUPPORT_PTYPROCESS_H
#define TESTS_SUPPORT_PTYPROCESS_H

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelotest {

class PtyProcess {
public:
    struct Exit {
        bool exited = false;  // ended by exit(); code is valid
        int code = -1;
        int signal = 0;  // the signal that ended it, else 0
    };

    PtyProcess() = default;
    PtyProcess(const PtyProcess &) = delete;
    PtyProcess &operator=(const PtyProcess &) = delete;
    ~PtyProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Runs fn in a forked child; its result is the child's exit code.
    bool run(const std::function<int()> &fn, unsigned short rows = 24, unsigned short cols = 80) {
        return fork_(rows, cols, [&] {
            int rc = fn();
            fflush(nullptr);
            _exit(rc);
        });
    }

    // Runs argv[0] (a path) with the variables of env set (an empty value
    // unsets one), in the working directory cwd (empty: the test's) and,
    // when uid is not -1, as that user and the group gid.
    bool exec(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
              unsigned short rows = 24, unsigned short cols = 80, uid_t uid = (uid_t)-1,
              gid_t gid = (gid_t)-1, const std::string &cwd = "") {
        return fork_(rows, cols, [&] {
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
            for (const auto &kv : env) {
                if (kv.second.empty())
                    unsetenv(kv.first.c_str());
                else
                    setenv(kv.first.c_str(), kv.second.c_str(), 1);
            }
            if (uid != (uid_t)-1 && (dropGroups(gid) != 0 || setuid(uid) != 0)) _exit(126);
            std::vector<char *> av;
            for (const auto &a : argv) av.push_back(const_cast<char *>(a.c_str()));
            av.push_back(nullptr);
            execv(av[0], av.data());
            _exit(127);
        });
    }

    // Everything the child wrote so far.
    const std::string &output() const { return out_; }

    // Reads until text appears in the output after offset from (or the child
    // closes the terminal); true when it did within timeoutMs.
    bool waitFor(const std::string &text, size_t from = 0, int timeoutMs = 10000) {
        const long deadline = nowMs() + timeoutMs;
        for (;;) {
            if (out_.find(text, from) != std::string::npos) return true;
            long left = deadline - nowMs();
            if (left <= 0 || !readSome(static_cast<int>(left))) return false;
        }
    }

    // Waits until the terminal's echo is off (the child is reading a
    // password), or on again.
    bool waitEcho(bool on, int timeoutMs = 10000) {
        const long deadline = nowMs() + timeoutMs;
        while (nowMs() < deadline) {
            if (echo() == on) return true;
            readSome(10);
        }
        return echo() == on;
    }
    bool echo() const {
        struct termios t;
        return tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

    // Types text on the terminal (\n is Enter, \x03 Ctrl-C, \x04 Ctrl-D).
    void type(const std::string &text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(master_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Sends sig to the child alone (not to its process group); false when
    // there is none to send it to.
    bool sendSignal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

    // Changes the terminal's window size (the child gets SIGWINCH).
    bool resize(unsigned short rows, unsigned short cols) {
        struct winsize ws = {};
        ws.ws_row = rows;
        ws.ws_col = cols;
        return ioctl(master_, TIOCSWINSZ, &ws) == 0;
    }

    // Waits for the child's end, reading its output to the last byte.
    Exit wait(int timeoutMs = 30000) {
        Exit e;
        const long deadline = nowMs() + timeoutMs;
        int status = 0;
        while (pid_ > 0) {
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                break;
            }
            if (nowMs() > deadline) return e;
            readSome(20);
        }
        while (readSome(50)) {
        }
        e.exited = WIFEXITED(status);
        e.code = e.exited ? WEXITSTATUS(status) : -1;
        e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return e;
    }

private:
    static long nowMs() {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
    }
    static int dropGroups(gid_t gid) {
        if (gid == (gid_t)-1) return 0;
        if (setgroups(0, nullptr) != 0) return -1;
        return setgid(gid);
    }

    template <class Child>
    bool fork_(unsigned short rows, unsigned short cols, Child child) {
        struct winsize ws = {};
        ws.ws_row = rows;
        ws.ws_col = cols;
        fflush(nullptr);  // nothing buffered before is written twice
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ < 0) return false;
        if (pid_ == 0) child();
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // One read of what is there within timeoutMs; false when nothing came.
    bool readSome(int timeoutMs) {
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;  // EIO once the child closed its side
        out_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string out_;
};

}  // namespace qelotest

#endif
