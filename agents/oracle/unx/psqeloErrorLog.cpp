// psqeloErrorLog.cpp - the platform side of the error log: the locked
// append and the fixed-text writer.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloOptions.h"

namespace {

// Readable by its owner only, as the product has always created it.
const mode_t kNewLogMode = 0600;

// Writes all parts in order with as few writes as the kernel allows (one
// for a line of ordinary length); a short write is continued, an error
// gives up.
bool writeAllV(int fd, struct iovec *parts, int count) {
    while (count > 0) {
        ssize_t n = writev(fd, parts, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t done = static_cast<size_t>(n);
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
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
    struct iovec whole = {const_cast<char *>(text), strlen(text)};
    bool written = writeAllV(fd, &whole, 1);
    lseek(fd, 0, SEEK_SET);  // unlock the same range that was locked
    lockf(fd, F_ULOCK, 0);
    close(fd);
    return written;
}

void psNonNlsErrorMsg(char *text) {
    // This writer reports running out of memory, so it allocates nothing.
    const char *dir = psqeloGetQeloDir();
    char path[PATH_MAX];
    int n = snprintf(path, sizeof path, "%s/%s", dir, QELO_ERRORLOG_NAME);
    if (access(dir, W_OK) != 0 || n < 0 || static_cast<size_t>(n) >= sizeof path)
        snprintf(path, sizeof path, "%s", QELO_ERRORLOG_NAME);
    // Append mode as with "a+": the file gets the process's default mode.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    char when[64];
    qeloGetCurTime(when, sizeof when);
    char tid[48];
    snprintf(tid, sizeof tid, " TID<%u>  ==>  ", psqeloGetID());
    char newline[] = "\n";
    struct iovec parts[] = {
        {when, strlen(when)}, {tid, strlen(tid)}, {text, text ? strlen(text) : 0}, {newline, 1}};
    // One write per line, so concurrent appends never interleave inside it.
    (void)writeAllV(fd, parts, sizeof parts / sizeof parts[0]);
    close(fd);
}
