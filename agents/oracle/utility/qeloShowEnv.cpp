// SHOWENVIRONMENT: the library version, the server, the node and the local
// files in one block, on the screen and optionally appended to a file.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/common/qeloOptions.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/common/qeloText.h"
#include "agents/oracle/utility/qeloShow.h"
#include "agents/oracle/utility/qeloUtilCalls.h"
#include "common/nls/nlsMessage.h"
#include "qeloMessages.h"

namespace {

// Collects the library version, the API options, the server's session details and the context's
// own settings into one record, then prints that record to the output file, if one is named, and
// to stdout. printBlock only reads the record, so both copies show the same values. The session is
// tried first, because its outcome decides which query supplies the options and whether the lines
// only a server can fill are printed. A session that does not start leaves the result at 0, while
// a failed query or an output file that cannot be opened ends the command before any of the block
// appears.
const char fn[] = "qeloShowEnv()";
const int kOutFileFailed = 6;
const size_t kShownPathSize = 513;  // the path shown holds 512 characters

// What the block shows.
struct EnvBlock {
    qeloVersion_t lib;
    optStruct opt;
    ApiSessInfo info;
    bool session;
    // Borrowed pointers into the context's options or, for node, possibly into opt of this same
    // record. A copied EnvBlock could therefore still point into the one it was copied from.
    const char *owner, *node, *pswdPath;  // null: no password-path line
    char optFile[kShownPathSize];
};

// A method outside the three cases yields an empty text rather than null, so the result can go
// straight into a message.
const char *commText(int method) {
    switch (method) {
        case ZPM_COMM_TCPIP: return "TCP/IP";
        case ZPM_COMM_NAMEDPIPE: return "NAMEDPIPE";
        case ZPM_COMM_SHM: return "SHARED MEMORY";
    }
    return "";
}

// The options file in use as the options reader finds it, or empty when it
// cannot be read.
void optionsFilePath(char *out, size_t size) {
    // Larger than the field shown, so the open below tests the longer path and only the displayed
    // copy is shortened.
    char path[1025] = "";
    const char *env = getenv("QELO_OPTFILE");
    if (env != nullptr && env[0] != '\0') {
        qeloCopyText(path, sizeof path, env);
        size_t len = strlen(path);
        // Quotes are removed only as a matching pair. For "/a/b" in double quotes len is 6: the
        // closing quote becomes the NUL, then 5 bytes move down, the four characters and that NUL.
        // The len > 1 test keeps a lone quote from counting as both ends.
        if (len > 1 && (path[0] == '"' || path[0] == '\'') && path[len - 1] == path[0]) {
            path[len - 1] = '\0';
            memmove(path, path + 1, len - 1);
        }
    } else {
        psqeloGetDefaultOptfile(path, sizeof path);
    }
    FILE *fp = fopen(path, "r");
    if (fp == nullptr) path[0] = '\0';
    if (fp) fclose(fp);
    qeloCopyText(out, size, path);  // shown cut to its field
}

void printBlock(FILE *fp, const EnvBlock &b) {
    qeloPrintVersionBlock(fp, MSG_SHOW_LIBRARY_HEADER, b.lib.version, b.lib.release, b.lib.level,
                          b.lib.sublevel);
    nlfprintf(fp, MSG_SHOW_DESCRIPTION, b.lib.text);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_SERVER_HEADER);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_SERVER_NAME, b.opt.serverName);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_SERVER_ADDRESS, b.opt.serverAddress);
    nlfprintf(fp, MSG_BLANK_LINE);
    if (b.session) {
        nlfprintf(fp, MSG_SHOW_SERVER_TYPE, b.info.serverType);
        nlfprintf(fp, MSG_BLANK_LINE);
        nlfprintf(fp, MSG_SHOW_SERVER_PORT, static_cast<int>(b.info.serverPort));
        nlfprintf(fp, MSG_BLANK_LINE);
    }
    nlfprintf(fp, MSG_SHOW_COMM_METHOD, commText(b.opt.commMethod));
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_NODE_HEADER);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_OWNER, b.owner);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_NODE, b.node);
    nlfprintf(fp, MSG_BLANK_LINE);
    if (b.session) {
        nlfprintf(fp, MSG_SHOW_NODE_TYPE, b.info.nodeType);
        nlfprintf(fp, MSG_BLANK_LINE);
    }
    nlfprintf(fp, MSG_SHOW_API_DIR, b.opt.zpmiDir);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_API_CONFIG, b.opt.zpmiConfig);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_SHOW_OPTIONS_FILE, b.optFile);
    nlfprintf(fp, MSG_BLANK_LINE);
    if (b.pswdPath) {
        nlfprintf(fp, MSG_SHOW_PSWD_DIR, b.pswdPath);
        nlfprintf(fp, MSG_BLANK_LINE);
    }
    nlfprintf(fp, MSG_SHOW_COMPRESSION, b.opt.compression ? "TRUE" : "FALSE");
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_BLANK_LINE);
    nlfprintf(fp, MSG_BLANK_LINE);
}

// Appends the block to the -OUTfile file and closes it: 0, or the system
// error number of the write or close that failed, so that a full disk is
// not taken for a listing.
int appendBlock(FILE *fp, const EnvBlock &b) {
    errno = 0;
    printBlock(fp, b);
    int err = 0;
    if (fflush(fp) != 0 || ferror(fp)) err = errno != 0 ? errno : EIO;
    errno = 0;
    if (fclose(fp) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    return err;
}

// A message about the -OUTfile file in the error log and on the screen.
void reportOutFile(const nlsText &text) {
    if (text) qeloErrorMsg(text.get());
    nlprintf(MSG_BLANK_LINE);
    nlprintf(MSG_TEXT_LINE, text.str());
    nlprintf(MSG_BLANK_LINE);
}

}  // namespace

short qeloShowEnv(orcObj_t *ctx, qeloOptionsInfo_t &options) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    EnvBlock b;
    memset(&b, 0, sizeof b);
    int lib = 0;
    psOpenLibHandle(&lib);
    pscallQELOQueryVersion(lib, &b.lib);

    char sessText[QELO_API_TEXT_SIZE] = "";
    short rc = qeloSession(ctx);
    b.session = rc == 0;
    if (!b.session) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: qeloSession() failed rc = %d\n", fn, rc);
        qeloTakeSessionText(ctx, sessText);
        rc = gZpmApiObjP->dzpmQueryCliOptions(ZpmApiStatusObjP, &b.opt);
        if (rc != 0) {
            char text[QELO_API_TEXT_SIZE];
            qeloTakeApiText(ctx, rc, text);
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - zpmQueryCliOptions() failed rc = %d\n\n", fn, rc);
            return rc;
        }
    } else {
        rc = gZpmApiObjP->dzpmQuerySessOptions(ZpmApiStatusObjP, ctx->zpmHandle, &b.opt);
        if (rc == 0) {
            b.info.stVersion = ApiSessInfoVersion;
            QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMQUERYSESSINFO().\n", fn);
            rc = gZpmApiObjP->dzpmQuerySessInfo(ZpmApiStatusObjP, ctx->zpmHandle, &b.info);
        }
        if (rc != 0) {
            char text[QELO_API_TEXT_SIZE];
            qeloTakeApiText(ctx, rc, text);
            QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
            qeloEndSession(ctx);
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - session query failed rc = %d\n\n", fn, rc);
            return rc;
        }
    }

    b.owner = ORC_OPT(ctx, OPT_QELO_OWNER);
    b.node = ORC_OPT(ctx, OPT_QELO_NODE)[0] ? ORC_OPT(ctx, OPT_QELO_NODE) : b.opt.nodeName;
    b.pswdPath = ctx->bUsePwGenerate ? nullptr : ORC_OPT(ctx, OPT_QELO_PSWDPATH);
    optionsFilePath(b.optFile, sizeof b.optFile);

    if (options.outFile[0] != '\0') {
        FILE *fp = fopen(options.outFile, "a+");
        if (fp == nullptr) {
            reportOutFile(qeloFormatMsg(MSG_FILE_NOT_OPENED, options.outFile));
            qeloEndSession(ctx);
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - error opening file '%s'\n\n", fn, options.outFile);
            return kOutFileFailed;
        }
        const int err = appendBlock(fp, b);
        if (err != 0) {
            reportOutFile(qeloFormatMsg(MSG_FILE_NOT_WRITTEN, options.outFile, strerror(err)));
            qeloEndSession(ctx);
            QEL_TRACE(TR_ORCLEVEL0, " %s: Exit - error writing file '%s'\n\n", fn, options.outFile);
            return kOutFileFailed;
        }
    }
    printBlock(stdout, b);

    if (!b.session) {
        nlprintf(MSG_TEXT_LINE, sessText);
        nlprintf(MSG_BLANK_LINE);
    } else {
        QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
        qeloEndSession(ctx);
    }
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
