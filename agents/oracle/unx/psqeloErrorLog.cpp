/*
 * psqeloErrorLog.cpp - the platform side of the error log: the locked
 * append and the fixed-text writer.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloOptions.h"

namespace {

// Readable by its owner only, as the product has always created it.
const mode_t kNewLogMode = 0600;

// Writes all of text; a short write is continued, an error gives up.
bool writeAll(int fd, const char *text, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// The log, created when missing. The mode of a new file is set on its
// descriptor whatever the umask; an existing file keeps its own.
int openLog(const char *path) {
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewLogMode);
    if (fd >= 0) {
        fchmod(fd, kNewLogMode);
        return fd;
    }
    if (errno != EEXIST) return -1;
    return open(path, O_RDWR | O_CLOEXEC);
}

}  // namespace

bool psWriteError(const char *path, const char *text) {
    if (path == nullptr || *path == '\0' || text == nullptr) return false;
    int fd = openLog(path);
    if (fd < 0) return false;
    // Whole file, from the start (the position after open) to the end and
    // beyond; waits for other writers.
    if (lockf(fd, F_LOCK, 0) != 0) {
        close(fd);
        return false;
    }
    lseek(fd, 0, SEEK_END);
    bool written = writeAll(fd, text, strlen(text));
    lseek(fd, 0, SEEK_SET);  // unlock the same range that was locked
    lockf(fd, F_ULOCK, 0);
    close(fd);
    return written;
}

void psNonNlsErrorMsg(char *text) {
    const char *dir = psqeloGetQeloDir();
    std::string path;
    if (access(dir, W_OK) == 0)
        path = std::string(dir) + "/" + QELO_ERRORLOG_NAME;
    else
        path = QELO_ERRORLOG_NAME;
    // Append mode as with "a+": the file gets the process's default mode.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    char when[64];
    qeloGetCurTime(when, sizeof when);
    char tid[48];
    snprintf(tid, sizeof tid, " TID<%u>  ==>  ", psqeloGetID());
    // One write per line, so concurrent appends never interleave inside it.
    std::string line = std::string(when) + tid + (text ? text : "") + "\n";
    (void)writeAll(fd, line.data(), line.size());
    close(fd);
}
