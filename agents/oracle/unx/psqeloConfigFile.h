// The files that steer a channel (the options file, the password file) are
// opened for reading only when they are regular files that no one but their
// owner may write; a refusal keeps its cause, which goes to the error log
// beside the numbered message of the file's reader.
#ifndef AGENTS_ORACLE_UNX_PSQELOCONFIGFILE_H
#define AGENTS_ORACLE_UNX_PSQELOCONFIGFILE_H

#include "common/nls/nlsText.h"
#include "qeloMessages.h"

// Causes, each a message of its own (inserts in brackets).
enum {
    QELO_MSG_FILE_OTHERS_WRITE = MSG_FILE_OTHERS_WRITE,  // (path, mode)
    QELO_MSG_FILE_NOT_REGULAR = MSG_FILE_NOT_REGULAR,    // (path)
    QELO_MSG_FILE_CANNOT_READ = MSG_FILE_CANNOT_READ,    // (path, system error text)
    QELO_MSG_FILE_DAMAGED = MSG_FILE_DAMAGED             // (path): not in the form its writer gives
};

// Why a file was refused: the cause's message number (0: none), the
// system error number and the file's permission bits.
struct qeloFileCause_t {
    int msgNum;
    int err;
    unsigned mode;
};

// True when users other than the owner may write a file of this mode.
bool psqeloOthersMayWrite(unsigned mode);

// Opens path for reading, following symbolic links: a regular file that only
// its owner may write, reached without waiting on a FIFO or a device. The
// descriptor, or -1 with *cause filled.
int psqeloOpenConfigFile(const char *path, qeloFileCause_t *cause);

// The cause as an owned text, empty for no cause or no text.
nlsText qeloFormatFileCause(const qeloFileCause_t &cause, const char *path);

#endif
