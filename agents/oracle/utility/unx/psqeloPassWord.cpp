// PASSWORD: the three entries, the change on the server and the password
// file. No password is traced, and every copy of one is wiped after use.
#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloPswdFile.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/utility/qeloPassWord.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/nls/nlsMessage.h"
#include "common/ut/utSecret.h"
#include "qeloMessages.h"

namespace {

const char fn[] = "psqeloPassWord()";
const int kReadSize = 1025;
const int kMismatches = 3;  // the third mismatch ends the command
const short kPasswordExpired = 52;

// The terminal entry as read, and a password as the command keeps it.
using Entry = utSecret<char[kReadSize]>;
using Password = utSecret<char[qeloPswdBuf]>;

// One entry into buf; false (message 258 printed) when it is empty.
bool readEntry(Entry &buf) {
    readPass(buf.get(), kReadSize);
    if (buf.get()[0] != '\0') return true;
    nlprintf(MSG_PSWD_EMPTY);
    return false;
}

// Copies an entry of at most qeloPswdMax characters; false (message 161)
// for a longer one.
bool takeEntry(char *out, Entry &buf) {
    if (strlen(buf.get()) > qeloPswdMax) {
        nlprintf(MSG_PSWD_NOT_CHANGED);
        return false;
    }
    strcpy(out, buf.get());
    buf.wipe();
    return true;
}

void refuse(int msgNum) {
    nlprintf(MSG_BLANK_LINE);
    nlprintf(msgNum);
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_BLANK_LINE);
}

// The server session of the change, with the old password.
short startSession(orcObj_t *ctx, char *oldPw) {
    zpmApiVersionEx ver;
    zpmInitExIn_t in;
    zpmInitExOut_t out;
    qeloInitRecords(ctx, oldPw, &ver, &in, &out);
    unsigned int handle = 0;
    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMINITEX().\n", fn);
    short rc = gZpmApiObjP->dzpmInitEx(ZpmApiStatusObjP, &handle, &in, &out);
    ctx->zpmHandle = handle;
    return rc;
}

// The API's text for rc on the screen and in the error log.
void apiFailure(const orcObj_t *ctx, short rc) {
    char text[QELO_API_TEXT_SIZE];
    qeloTakeApiText(ctx, rc, text);
    nlprintf(MSG_TEXT_LINE, text);
}

short changePassword(orcObj_t *ctx, char *oldPw, char *newPw) {
    short rc = startSession(ctx, oldPw);
    if (rc != 0 && rc != kPasswordExpired) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - ZPMINITEX() failed rc = %d\n", fn, rc);
        apiFailure(ctx, rc);
        return rc;
    }
    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMCHANGEPW().\n", fn);
    rc = gZpmApiObjP->dzpmChangePW(ZpmApiStatusObjP, ctx->zpmHandle, oldPw, newPw);
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - ZPMCHANGEPW() failed rc = %d\n\n", fn, rc);
        apiFailure(ctx, rc);
        QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
        qeloEndSession(ctx);
        return rc;
    }
    short fileRc = 0;
    if (!ctx->bUsePwGenerate) fileRc = psqeloUpdatePswd(newPw, ctx);
    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
    qeloEndSession(ctx);
    if (fileRc != 0) {
        // The server already has the new password: the run must not pass for
        // a success while the file still holds the old one.
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - password file not written rc = %d\n\n", fn, fileRc);
        qeloShowAndLogMsg(MSG_PSWD_FILE_NOT_UPDATED);
        return fileRc;
    }
    nlprintf(MSG_PSWD_CHANGED);
    return 0;
}

}  // namespace

namespace {

// The entries of getPwInput through buf.
int askPasswords(Entry &buf, char *oldPw, char *newPw, char *verifyPw) {
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_PROMPT_OLD_PSWD);
    if (!readEntry(buf)) return -1;
    nlprintf(MSG_BLANK_LINE);
    if (!takeEntry(oldPw, buf)) return -1;
    nlprintf(MSG_PROMPT_NEW_PSWD);
    if (!readEntry(buf)) return -1;
    for (int mismatches = 1;; ++mismatches) {
        nlprintf(MSG_BLANK_LINE);
        if (!takeEntry(newPw, buf)) return -1;
        nlprintf(MSG_PROMPT_NEW_PSWD_AGAIN);
        if (!readEntry(buf)) return -1;
        nlprintf(MSG_BLANK_LINE);
        if (!takeEntry(verifyPw, buf)) return -1;
        if (strcmp(newPw, verifyPw) == 0) return 0;
        if (mismatches == kMismatches) {
            nlprintf(MSG_BLANK_LINE);
            nlprintf(MSG_PSWD_NOT_CHANGED);
            nlprintf(MSG_BLANK_LINE);
            return -1;
        }
        nlprintf(MSG_PSWD_MISMATCH);
        nlprintf(MSG_BLANK_LINE);
        buf.wipe();
        nlprintf(MSG_PROMPT_NEW_PSWD);
        if (!readEntry(buf)) return -1;
    }
}

}  // namespace

int getPwInput(char *oldPw, char *newPw, char *verifyPw) {
    Entry buf;
    return askPasswords(buf, oldPw, newPw, verifyPw);
}

short psqeloPassWord(orcObj_t *ctx) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    nlprintf(MSG_PSWD_CHANGE_START);
    if (ctx->bUsePwGenerate) {
        if (getuid() == 0) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: Error generationg Password\n\n", fn);
            refuse(MSG_PSWD_GENERATED_ROOT);
            return QELO_RC_PW_SUPERUSER;
        }
    } else {
        if (getuid() != 0) {
            refuse(MSG_PSWD_NEEDS_ROOT);
            return QELO_RC_PW_NOT_SUPERUSER;
        }
        const char *dir = ORC_OPT(ctx, OPT_QELO_PSWDPATH);
        DIR *d = opendir(dir);
        if (d == nullptr) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - cannot access directory\n\n", fn);
            nlprintf(MSG_BLANK_LINE);
            nlprintf(MSG_PSWD_DIR_NOT_OPENED, dir);
            nlprintf(MSG_BLANK_LINE);
            return QELO_RC_PW_DIRECTORY;
        }
        closedir(d);
        // No file name without the node: refused before the server changes.
        if (!psqeloHasNodeName(ctx)) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - QELO_NODE not set\n\n", fn);
            nlprintf(MSG_BLANK_LINE);
            nlprintf(MSG_PSWD_NO_NODE);
            nlprintf(MSG_BLANK_LINE);
            return MSG_PSWD_NO_NODE;
        }
        QEL_TRACE(TR_ORCLEVEL2, " %s: Using pw prompt to authenticate\n", fn);
    }

    Password oldPw, newPw, verifyPw;
    short rc = static_cast<short>(getPwInput(oldPw.get(), newPw.get(), verifyPw.get()));
    if (rc != 0) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - getPwInput() failed rc = %d\n\n", fn, rc);
    } else {
        rc = changePassword(ctx, oldPw.get(), newPw.get());
    }
    if (rc == 0) QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return rc;
}
