// Database size measurement. The tool is started without a shell, from an
// absolute path under ORACLE_HOME that must name an executable regular file;
// the script is handed to it on standard input from an unlinked temporary
// file, so nothing is left in the working directory and nothing outside the
// process can change what is run.
#include "agents/oracle/common/qeloDbSize.h"

#include "agents/common/QELCTrace.h"
#include "agents/oracle/unx/psqeloSqlTool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

const char kScript[] =
    "/ as sysdba"
    "\nselect sum(bytes)/1024/1024 from dba_data_files;"
    "\nexit";

const int kLineMax = 511;  // a line of output is read in pieces of this size
const int kLinesRead = 4;  // only the first four lines are looked at

long long nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// An unlinked temporary file holding the script, positioned at its start.
int scriptFd() {
    std::string tmpl = psqeloTempDir() + "/qelosize.XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) return -1;
    unlink(tmpl.c_str());
    size_t len = sizeof kScript - 1;
    if (write(fd, kScript, len) != (ssize_t)len || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits for the child until the deadline, then kills it. True when it ended
// by itself with status 0.
bool reap(pid_t pid, long long deadline) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR) return false;
        if (nowMs() >= deadline) break;
        struct timespec pause = {0, 10 * 1000000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}  // namespace

uint64_t qeloDbSizeFromLine(const char *line) {
    if (!line) return 0;
    while (*line == ' ' || *line == '\t') ++line;
    bool neg = false;
    if (*line == '+' || *line == '-') neg = (*line++ == '-');
    long long mb = 0;
    bool any = false;
    for (; *line >= '0' && *line <= '9'; ++line) {
        any = true;
        mb = mb * 10 + (*line - '0');
        if (mb > 0x7fffffffLL) return 0;
    }
    if (!any || neg) return 0;
    return (uint64_t)mb * 1048576u;
}

uint64_t qeloMeasureDbSize(const char *oracleHome, int timeoutMs) {
    std::string tool;
    if (!psqeloSqlToolInHome(oracleHome, &tool)) return 0;

    int in = scriptFd();
    if (in < 0) return 0;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in);
        return 0;
    }

    char arg0[] = "sqlplus", arg1[] = "-S";
    char *argv[] = {arg0, arg1, nullptr};
    pid_t pid = -1;
    int rc = psqeloSpawnSqlTool(tool, argv, in, out[1], &pid);
    close(in);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return 0;
    }

    long long deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    char line[kLineMax + 1] = "";
    char cur[kLineMax + 1];
    int curLen = 0, lines = 0;
    bool eof = false;
    while (!eof) {
        long long left = deadline - nowMs();
        if (left <= 0) break;
        struct pollfd p = {out[0], POLLIN, 0};
        int n = poll(&p, 1, (int)(left > 1000 ? 1000 : left));
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        char buf[4096];
        ssize_t got = read(out[0], buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (got == 0) eof = true;
        // The tool's output is read as bounded lines; whatever follows the
        // fourth line is drained so that the tool never blocks on a full pipe.
        for (ssize_t i = 0; i < got && lines < kLinesRead; ++i) {
            cur[curLen++] = buf[i];
            if (buf[i] == '\n' || curLen == kLineMax) {
                cur[curLen] = '\0';
                memcpy(line, cur, (size_t)curLen + 1);
                curLen = 0;
                ++lines;
            }
        }
    }
    if (eof && curLen > 0 && lines < kLinesRead) {
        cur[curLen] = '\0';
        memcpy(line, cur, (size_t)curLen + 1);
    }
    close(out[0]);
    bool ok = reap(pid, eof ? deadline : 0);
    uint64_t bytes = ok ? qeloDbSizeFromLine(line) : 0;
    QEL_TRACE(TR_ORCLEVEL2,
              " %s: script = '%s'\n command = '%s -S' (script on standard input)\n"
              " line = '%s', ended %s, size = %llu\n",
              "protectSize()", kScript, tool.c_str(), line,
              ok ? "normally" : "with a failure or not in time", (unsigned long long)bytes);
    return bytes;
}

uint64_t protectSize(void) {
    return qeloMeasureDbSize(getenv("ORACLE_HOME"), qeloDbSizeTimeoutMs);
}
