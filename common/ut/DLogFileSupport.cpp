// File helpers of the log files: opening without following symbolic links,
// temporary files beside a log, the entry date test and the messages.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/nls/nlsMessage.h"
#include "common/unx/psFile.h"
#include "common/ut/DLogFileInternal.h"
#include "common/ut/utSiblingFile.h"

FILE *dlogOpen(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    bool plus = strchr(mode, '+') != nullptr;
    int flags = O_NOFOLLOW;
    const char *fdMode = nullptr;
    switch (mode[0]) {
        case 'r':
            flags |= plus ? O_RDWR : O_RDONLY;
            fdMode = plus ? "r+" : "r";
            break;
        case 'a':
            flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            fdMode = plus ? "a+" : "a";
            break;
        case 'w':
            flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            fdMode = plus ? "w+" : "w";
            break;
        default: errno = EINVAL; return nullptr;
    }
    int fd = psFileOpenRegular(name, flags, 0644, nullptr);
    if (fd == PS_OPEN_NOT_REGULAR) errno = EBADF;  // a device or directory is no log
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, fdMode);
    if (f == nullptr) {
        int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    // Logs are written unbuffered, so that a line is on disk once written;
    // plain reading keeps its buffer.
    if (mode[0] != 'r' || plus) setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

FILE *dlogCreateTemp(const char *logName, std::string &nameOut) {
    std::string stem = "zpmprune" + std::to_string(static_cast<unsigned long>(getpid()));
    return utCreateSiblingFile(logName, stem.c_str(), ".log", nameOut);
}

bool dlogLineDate(const std::string &line, nfDate *date) {
    if (line.size() < 10) return false;
    char head[11];
    memcpy(head, line.data(), 10);
    head[10] = '\0';
    nfDate d;
    memset(&d, 0, sizeof d);
    if (dateParse(head, &d) != DATE_PARSE_OK) return false;
    if (date != nullptr) *date = d;
    return true;
}

void dlogErrnoMessage(int msgNum, const char *name, int err) {
    nlprintf(msgNum, name ? name : "", err, strerror(err));
}
