// Opening the options file and the password file, and the causes of a refusal.
#include "agents/oracle/unx/psqeloConfigFile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/oracle/common/qeloMessageText.h"
#include "common/unx/psFile.h"

// Opens a file for reading only if it passes the type and permission checks, and turns a refusal
// into message text. The opener records the cause in a qeloFileCause_t, and the formatter later
// picks the inserts by its message number. A write bit for group or others is enough to refuse:
// mode 0664 leaves 020 under the mask, while 0644 leaves 0.
bool psqeloOthersMayWrite(unsigned mode) {
    return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

int psqeloOpenConfigFile(const char *path, qeloFileCause_t *cause) {
    qeloFileCause_t local = {0, 0, 0};
    qeloFileCause_t &c = cause ? *cause : local;
    c = {0, 0, 0};
    struct stat st;
    int fd = psFileOpenRegular(path, O_RDONLY, 0, &st);
    if (fd == PS_OPEN_NOT_REGULAR) {
        c.msgNum = QELO_MSG_FILE_NOT_REGULAR;
        return -1;
    }
    if (fd < 0) {
        c = {QELO_MSG_FILE_CANNOT_READ, errno, 0};
        return -1;
    }
    // Judged by the status that came with the open, not by a second look at the path, which could
    // by then name another file.
    if (psqeloOthersMayWrite(st.st_mode)) {
        close(fd);
        c = {QELO_MSG_FILE_OTHERS_WRITE, 0, static_cast<unsigned>(st.st_mode & 07777)};
        return -1;
    }
    return fd;
}

nlsText qeloFormatFileCause(const qeloFileCause_t &cause, const char *path) {
    switch (cause.msgNum) {
        case QELO_MSG_FILE_OTHERS_WRITE:
            return qeloFormatMsg(cause.msgNum, path, static_cast<int>(cause.mode));
        case QELO_MSG_FILE_NOT_REGULAR:
        case QELO_MSG_FILE_DAMAGED: return qeloFormatMsg(cause.msgNum, path);
        case QELO_MSG_FILE_CANNOT_READ:
            return qeloFormatMsg(cause.msgNum, path, strerror(cause.err));
        default: return nlsText();
    }
}
