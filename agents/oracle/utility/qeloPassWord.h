// PASSWORD of qeloconf: the node's password changed on the server and, when
// the system keeps it in the password file, written there; and the
// echo-off terminal prompt that both utilities read passwords with.
#ifndef AGENTS_ORACLE_UTILITY_QELOPASSWORD_H
#define AGENTS_ORACLE_UTILITY_QELOPASSWORD_H

#include "agents/oracle/common/orcObj.h"
#include "qeloMessages.h"

// Result codes of PASSWORD besides 0, -1 (an entry refused or the prompt
// failed), MSG_PSWD_NO_NODE (password file in use, QELO_NODE not set) and
// the API's code of a failing session start or change; each is the number
// of the message that tells it.
enum {
    QELO_RC_PW_NOT_SUPERUSER = MSG_PSWD_NEEDS_ROOT,  // password file in use, caller not root
    QELO_RC_PW_SUPERUSER = MSG_PSWD_GENERATED_ROOT,  // password generated, caller the super-user
    QELO_RC_PW_DIRECTORY = MSG_PSWD_DIR_NOT_OPENED   // QELO_PSWDPATH does not open as a directory
};

// The whole command. When the server took the new password but the
// password file could not be written, message 160 says so on the screen
// and in the error log, and the result is the file writer's code (never 0).
short psqeloPassWord(orcObj_t *ctx);

// Asks for the old password, the new one and the new one again (three
// tries to type it twice the same way); each output holds 65 bytes. 0, or
// -1 with the reason printed.
int getPwInput(char *oldPw, char *newPw, char *verifyPw);

// One line from the terminal with echo off, at most size - 1 bytes kept
// (the rest of the line dropped): the length stored, or -1 when the
// terminal could not be used or set back. A signal that ends the read
// (SIGINT, or SIGTERM, SIGHUP or SIGQUIT unless ignored) is delivered again
// once the terminal is set back.
int readPass(char *buffer, int size);

#endif
