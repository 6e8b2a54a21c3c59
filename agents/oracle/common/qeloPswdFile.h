// The node's password file "QELO.<node>".
//
// Layout (bytes):
//   OFFSET  SIZE  DESCRIPTION
//   0       39    "Velmorantiquabrestolind - Password file" (no terminator)
//   39      9*k   k records
// Record:
//   0       1     ASCII digit n, "1" to "8": password characters in the block
//   1       8     the n characters and 8-n zero bytes, enciphered by the API
//                 with the key it derives from the node name
// Full pieces of 8 come first; only the last record may hold fewer than 8;
// an empty password is the header alone. A password has at most 64
// characters. The file is written to a temporary file beside it and renamed
// into place, with mode 0600; the reader follows a link to a regular file
// and refuses anything else, and a file that others than its owner may write.
#ifndef AGENTS_ORACLE_COMMON_QELOPSWDFILE_H
#define AGENTS_ORACLE_COMMON_QELOPSWDFILE_H

#include <stddef.h>

struct orcObj_t;
struct qeloFileCause_t;

enum {
    qeloPswdMax = 64,      // characters of a password
    qeloPswdBuf = 65,      // a password buffer with its terminator
    qeloPswdKeyWords = 64  // unsigned ints reserved for the API's key
};

// Fills dir and path (1025 bytes each) by the location rule; path is
// empty when QELO_NODE is not set or the path does not fit, since it would
// name another file.
void psqeloGetFileName(char *dir, char *path, const orcObj_t *ctx);
// True when QELO_NODE, which names the password file, is set.
bool psqeloHasNodeName(const orcObj_t *ctx);
// Asks the API for the node's key (key: qeloPswdKeyWords words).
void psqeloSetKey(unsigned int *key, const orcObj_t *ctx);
// Reads the node's password into pswd (qeloPswdBuf bytes): 0 or 168, with
// message 2519 in errText and the error log on failure, and beside it in the
// log the file's path and why it could not be read; without QELO_NODE the
// message is MSG_PSWD_NO_NODE instead.
short psqeloReadPswd(char *pswd, orcObj_t *ctx);
// Writes the node's password file: 0, 2521, 167 or -1 (also without
// QELO_NODE).
short psqeloUpdatePswd(const char *newPswd, orcObj_t *ctx);
// 0 or 168 (missing, unreadable, not a regular file, writable by others
// than its owner, malformed); *cause (may be null) says which.
short psqeloReadPswdFromFile(const char *path, char *pswd, unsigned int *key,
                             qeloFileCause_t *cause = nullptr);
// 0, 2521 (directory unusable), 167 (directory cannot be created) or -1
// (file not written, or password longer than qeloPswdMax).
short psqeloWritePswdToFile(const char *dir, const char *path, const char *pswd, unsigned int *key);

// The block cipher the file uses; the API's by default. Tests may put in
// another.
struct qeloPswdCipher_t {
    void (*encrypt)(unsigned int *key, const unsigned char *in, unsigned char *out);
    void (*decrypt)(unsigned int *key, const unsigned char *in, unsigned char *out);
};
void qeloPswdSetCipher(const qeloPswdCipher_t *cipher);  // null: the API's

#endif
