// SYNCdb: the logins, the catalogue queries through the SQL tool, the
// spools loaded into the handle tree, and the objects no catalogue knows.
#include "agents/oracle/utility/qeloSyncCatalog.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>

#include "agents/common/CLinkedList.h"
#include "agents/common/QELCTrace.h"
#include "agents/common/utConsole.h"
#include "agents/oracle/common/qeloErrorLog.h"
#include "agents/oracle/unx/psqeloSqlTool.h"
#include "agents/oracle/utility/qeloPassWord.h"
#include "agents/oracle/utility/qeloSyncDelete.h"
#include "agents/oracle/utility/qeloSyncObjects.h"
#include "agents/oracle/utility/qeloSyncToolRun.h"
#include "agents/oracle/utility/qeloSyncWorkDir.h"
#include "common/nls/nlsMessage.h"
#include "common/string/StrLib.h"
#include "common/ut/utSecret.h"
#include "qeloMessages.h"

const char qeloSpoolStartMark[] = "QELOSYNC-START-OF-HANDLES";
// Collects all logins, asks each catalogue for its backup-piece handles and offers the server
// objects whose handle none of them returned. For each login utQueryCatalog writes a script and
// runs the SQL tool, which leaves a spool, and utLoadBTree moves that spool into a tree shared by
// all logins. The server's list is compared with the tree only after every spool has loaded
// completely, because a missing handle would make a piece still in use look like an orphan. The
// end mark, written by the script and checked by the loader, proves that a spool is complete.
const char qeloSpoolEndMark[] = "QELOSYNC-END-OF-HANDLES";

namespace {

const char kFn[] = "utSyncRvkToRman()";

// The tool's line width: a handle is at most 1024 characters, and a
// narrower line would wrap it into pieces that are no handles.
const int kLineSize = 1024;
// Three logins of 1024-character fields and a spool path fit.
const size_t kScriptSize = 3 * QELO_LOGIN_FIELD_SIZE + 4096 + 1024;
// Counted per question: askNeeded starts again from zero each time it is called.
const int kEmptyAnswersAllowed = 3;

struct LoginPrompts {
    int user, password, connect;
};
const LoginPrompts kCatalogPrompts = {MSG_PROMPT_CATALOG_USER, MSG_PROMPT_CATALOG_PSWD,
                                      MSG_PROMPT_CATALOG_CONNECT};
const LoginPrompts kInstancePrompts = {MSG_PROMPT_INSTANCE_USER, MSG_PROMPT_INSTANCE_PSWD,
                                       MSG_PROMPT_INSTANCE_CONNECT};

// The logins of one command; every copy of a password is wiped when the
// list ends.
class CatalogLogins {
public:
    ~CatalogLogins() {
        for (objCatInfo_s *e = list.getFirst(); e; e = list.getNext(e)) utSecretWipe(e, sizeof *e);
        list.freeAll();
    }
    CLinkedList<objCatInfo_s> list;
};

// Callers treat refused and interrupted alike and give up the command; only given lets the login
// go on.
enum class Answer { given, refused, interrupted };

// One answer that must not be empty, asked again after an empty one: the
// third empty answer in a row refuses the login.
Answer askNeeded(int promptMsg, int i, char *answer, bool secret) {
    for (int empty = 0;;) {
        nlprintf(promptMsg, i);
        if (secret && !TEST_ENABLESCRIPTINPUT.set) {
            if (readPass(answer, QELO_LOGIN_FIELD_SIZE) < 0) {
                nlprintf(MSG_INTERNAL_ERROR);
                return Answer::interrupted;
            }
        } else {
            ReadAnswer(answer, QELO_LOGIN_FIELD_SIZE);
        }
        nlprintf(MSG_BLANK_LINE);
        if (answer[0] != '\0') return Answer::given;
        nlprintf(MSG_ANSWER_NEEDED);
        nlprintf(MSG_BLANK_LINE);
        nlprintf(MSG_BLANK_LINE);
        if (++empty == kEmptyAnswersAllowed) return Answer::refused;
    }
}

short refuseLogin(int msgNum, int i) {
    nlprintf(msgNum, i);
    nlprintf(MSG_BLANK_LINE);
    return -1;
}

// Asks for every login; 0, -1 (refused, interrupted or not to be carried)
// or 2522.
short askLogins(bool noCatalog, int count, CatalogLogins *logins) {
    const LoginPrompts &msg = noCatalog ? kInstancePrompts : kCatalogPrompts;
    for (int i = 1; i <= count; ++i) {
        utSecret<objCatInfo_s> login;
        objCatInfo_s &e = login.get();
        nlprintf(MSG_BLANK_LINE);
        if (askNeeded(msg.user, i, e.userName, false) != Answer::given) return -1;
        if (!utUserNameFits(e.userName)) return refuseLogin(MSG_SYNC_USER_SEPARATOR, i);
        if (askNeeded(msg.password, i, e.password, true) != Answer::given) return -1;
        if (!utPasswordFits(e.password)) return refuseLogin(MSG_SYNC_PSWD_QUOTE, i);
        nlprintf(msg.connect, i);
        ReadAnswer(e.connString, sizeof e.connString);
        nlprintf(MSG_BLANK_LINE);
        e.bNoCatalog = noCatalog ? 1 : 0;
        if (logins->list.addTail(e) != 0) {
            nlprintf(MSG_NO_MEMORY);
            return MSG_NO_MEMORY;
        }
    }
    return 0;
}

void reportToolFailure() {
    nlprintf(MSG_BLANK_LINE);
    nlprintf(QELO_RC_SYNC_TOOL_FAILED);
    nlprintf(MSG_BLANK_LINE);
}

// Messages of the catalogue tool that stand for a failure.
bool isToolErrorLine(const char *line) {
    static const char *const prefixes[] = {"ORA-", "SP2-", "TNS-", "ERROR"};
    for (const char *p : prefixes)
        if (strncmp(line, p, strlen(p)) == 0) return true;
    return false;
}

void removeSpool(const char *spoolName) {
    // Level 2 tracing keeps the spools for inspection.
    if (!TR_ORCLEVEL2) unlink(spoolName);
}

// TEST_SYNCDBNORMAN: the answer of a catalogue that knows no piece.
short writeEmptyAnswer(const char *spoolName) {
    int fd = open(spoolName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return QELO_RC_SYNC_TOOL_FAILED;
    std::string text = std::string(qeloSpoolStartMark) + "\n" + qeloSpoolEndMark + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok ? 0 : QELO_RC_SYNC_TOOL_FAILED;
}

bool writeAll(int fd, const char *text, size_t len) {
    while (len > 0) {
        // write may take only part of the text, so the loop continues with the rest; an
        // interrupted call is repeated, and a zero result counts as failure so the loop cannot
        // spin.
        ssize_t n = write(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Runs the tool found on the script; false when it was not found, did not
// start or ended with a failure, each said in the error log.
bool runTool(const char *scriptName) {
    static const char fn[] = "utQueryCatalog()";
    std::string tool, script;
    if (!psqeloFindSqlTool(&tool)) {
        const char *home = getenv("ORACLE_HOME");
        QEL_TRACE(TR_ORCLEVEL0, " %s: sqlplus not found ($ORACLE_HOME/bin, PATH)\n", fn);
        if (home != nullptr && home[0] != '\0')
            qeloReportMsg(nullptr, MSG_SQL_TOOL_NOT_IN_HOME, home);
        else
            qeloReportMsg(nullptr, MSG_SQL_TOOL_NOT_ON_PATH);
        return false;
    }
    if (!utSqlFileName(scriptName, &script)) return false;
    std::string at = "@" + script;
    char arg0[] = "sqlplus", arg1[] = "-L";
    char *argv[] = {arg0, arg1, &at[0], nullptr};
    int status = -1;
    const int err = qeloSyncRunTool(tool, argv, &status);
    QEL_TRACE(TR_ORCLEVEL2, " %s: %s ended, start %d, wait status %#x\n", fn, tool.c_str(), err,
              status);
    if (err != 0) {
        qeloReportMsg(nullptr, MSG_SQL_TOOL_START, tool.c_str(), strerror(err));
        return false;
    }
    if (status != -1 && WIFSIGNALED(status)) {
        qeloReportMsg(nullptr, MSG_SQL_TOOL_SIGNAL, tool.c_str(), WTERMSIG(status));
        return false;
    }
    if ((status & 0xffff) != 0) {
        qeloReportMsg(nullptr, MSG_SQL_TOOL_STATUS, tool.c_str(),
                      status == -1 ? -1 : WEXITSTATUS(status));
        return false;
    }
    return true;
}

}  // namespace

short utInsertFilename(const void *item, void *buffer) {
    // Copies the NUL too, so the buffer must hold the text length plus one, which is the size
    // utLoadBTree passes to the tree.
    strcpy(static_cast<char *>(buffer), static_cast<const char *>(item));
    return 0;
}

compare_t utFindFilename(const void *a, const void *b) {
    int c = StrCmp(static_cast<const char *>(a), static_cast<const char *>(b));
    return c == 0 ? bEqualTo : c > 0 ? bGreaterThan : bLessThan;
}

void utFreeTree(void *item) {
    // Fits only items allocated with malloc or its relatives.
    free(item);
}

bool utUserNameFits(const char *userName) {
    return strpbrk(userName, " \t/@\"") == nullptr;
}

bool utPasswordFits(const char *password) {
    return strchr(password, '"') == nullptr;
}

bool utSqlFileName(const std::string &path, std::string *out) {
    bool plain = true;
    for (unsigned char c : path) {
        if (c == '"' || c < 0x20 || c == 0x7f) return false;
        if (!isalnum(c) && strchr("/._+-", c) == nullptr) plain = false;
    }
    *out = plain ? path : "\"" + path + "\"";
    return true;
}

bool utBuildCatalogScript(const objCatInfo_s *login, const char *spoolName, char *out,
                          size_t size) {
    std::string spool;
    if (!utUserNameFits(login->userName) || !utPasswordFits(login->password) ||
        !utSqlFileName(spoolName, &spool))
        return false;
    const bool connect = login->connString[0] != '\0';
    int n = snprintf(out, size,
                     "%s/\"%s\"%s%s\n"
                     "whenever sqlerror exit failure\n"
                     "whenever oserror exit failure\n"
                     "set define off\n"
                     "spool %s\n"
                     "set term off \n"
                     "set heading on\n"
                     "set pagesize 0\n"
                     "set linesize %d\n"
                     "set trimspool on\n"
                     "set recsep off\n"
                     "set sqlterminator on\n"
                     "alter session set NLS_DATE_FORMAT='MM/DD/YYYY:hh24:mi:ss';\n"
                     "set feedback off\n"
                     "prompt %s\n"
                     "select handle from %s;\n"
                     "prompt %s\n"
                     "quit\n"
                     "spool off",
                     login->userName, login->password, connect ? "@" : "",
                     connect ? login->connString : "", spool.c_str(), kLineSize, qeloSpoolStartMark,
                     login->bNoCatalog ? "v$backup_piece" : "rc_backup_piece", qeloSpoolEndMark);
    return n > 0 && static_cast<size_t>(n) < size;
}

short utQueryCatalog(const objCatInfo_s *login, const char *scriptName, const char *spoolName) {
    static const char fn[] = "utQueryCatalog()";
    QEL_TRACE(TR_ORCLEVEL2, " %s: user = '%s', connect string = '%s', control file = %d\n", fn,
              login->userName, login->connString, login->bNoCatalog);
    utSecretHeap script = utSecretAlloc(kScriptSize);
    if (!script) {
        nlprintf(MSG_NO_MEMORY);
        return MSG_NO_MEMORY;
    }
    // From before the script exists until it is gone.
    qeloSyncSignalHold hold;
    bool written = utBuildCatalogScript(login, spoolName, script.get(), kScriptSize);
    if (written) {
        const char *body = strchr(script.get(), '\n');
        QEL_TRACE(TR_ORCLEVEL2, " %s: script %s without its login line:%s\n", fn, scriptName,
                  body ? body : "");
        int fd = open(scriptName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            written = false;
        } else {
            written = writeAll(fd, script.get(), strlen(script.get()));
            if (close(fd) != 0) written = false;
            if (!written) unlink(scriptName);
        }
    }
    script.reset();  // the login is only in the file now
    if (!written) {
        nlprintf(MSG_BLANK_LINE);
        nlprintf(QELO_RC_SYNC_SCRIPT, scriptName);
        nlprintf(MSG_BLANK_LINE);
        return QELO_RC_SYNC_SCRIPT;
    }

    bool answered;
    if (TEST_SYNCDBNORMAN.set) {
        unlink(scriptName);
        answered = writeEmptyAnswer(spoolName) == 0;
    } else {
        answered = qeloSyncHeldSignal() == 0 && runTool(scriptName);
        unlink(scriptName);
    }
    if (!answered || qeloSyncHeldSignal() != 0) {
        reportToolFailure();
        return QELO_RC_SYNC_TOOL_FAILED;
    }
    return 0;
}

short utLoadBTree(const char *spoolName, dsBPlusTree **tree) {
    static const char fn[] = "utLoadBTree()";
    FILE *f = fopen(spoolName, "re");
    if (f == nullptr) {
        nlprintf(MSG_BLANK_LINE);
        nlprintf(QELO_RC_SYNC_SPOOL_OPEN, spoolName);
        nlprintf(MSG_BLANK_LINE);
        qeloReportMsg(nullptr, QELO_RC_SYNC_SPOOL_OPEN, spoolName);
        return QELO_RC_SYNC_SPOOL_OPEN;
    }
    // After the start mark, each line is inserted once the next one shows
    // it is not the last: the last must be the end mark.
    std::string pending;
    bool started = false, havePending = false;
    short rc = 0;
    char *buf = nullptr;
    size_t cap = 0;
    while (getline(&buf, &cap, f) >= 0) {
        char *line = utTrimHandle(buf);
        if (*line == '\0') continue;
        if (isToolErrorLine(line)) {
            QEL_TRACE(TR_ORCLEVEL0, " %s: %s: %s\n", fn, spoolName, line);
            qeloErrorMsg(line);
            nlprintf(MSG_BLANK_LINE);
            nlprintf(MSG_TEXT_LINE, line);
            nlprintf(QELO_RC_SYNC_TOOL_FAILED);
            nlprintf(MSG_BLANK_LINE);
            qeloReportMsg(nullptr, QELO_RC_SYNC_TOOL_FAILED);
            rc = QELO_RC_SYNC_TOOL_FAILED;
            break;
        }
        if (!started) {
            started = strcmp(line, qeloSpoolStartMark) == 0;
            continue;
        }
        if (havePending) {
            rc = (*tree)->IsertItem(pending.c_str(), static_cast<int>(pending.size() + 1),
                                    utInsertFilename, utFindFilename);
            if (rc == BTREE_RC_DUP_VAL) rc = 0;
            if (rc != 0) break;
        }
        pending = line;
        havePending = true;
    }
    free(buf);
    if (rc == 0 && (ferror(f) || !started || !havePending || pending != qeloSpoolEndMark)) {
        QEL_TRACE(TR_ORCLEVEL0, " %s: %s ends before the answer's end\n", fn, spoolName);
        reportToolFailure();
        qeloReportMsg(nullptr, QELO_RC_SYNC_TOOL_FAILED);
        rc = QELO_RC_SYNC_TOOL_FAILED;
    }
    fclose(f);
    removeSpool(spoolName);
    return rc;
}

short utSyncRvkToRman(orcObj_t *ctx, qeloOptionsInfo_t &options, const nfDate *toDate,
                      const nfDate *fromDate) {
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", kFn);
    const bool noCatalog = options.noCatalog == 1;
    int count = noCatalog ? options.numOrcInstances : options.numCatalogs;
    if (count < 1) count = 1;

    CatalogLogins logins;
    short rc = askLogins(noCatalog, count, &logins);
    if (rc != 0) return rc;

    std::unique_ptr<dsBPlusTree> owned(new (std::nothrow) dsBPlusTree(utFreeTree));
    if (!owned) return MSG_NO_MEMORY;
    dsBPlusTree *tree = owned.get();

    qeloSyncWorkDir dir;
    if (!dir.make()) {
        nlprintf(QELO_RC_SYNC_NO_TEMP);
        nlprintf(MSG_BLANK_LINE);
        return QELO_RC_SYNC_NO_TEMP;
    }
    std::string quoted;
    if (!utSqlFileName(dir.path(), &quoted)) {
        nlprintf(MSG_SYNC_TEMP_DIR_NAME, psqeloTempDir().c_str());
        nlprintf(MSG_BLANK_LINE);
        return QELO_RC_SYNC_NO_TEMP;
    }

    nlprintf(MSG_CATALOG_QUERY_START);
    nlprintf(MSG_BLANK_LINE);
    int i = 1;
    for (objCatInfo_s *login = logins.list.getFirst(); login;
         login = logins.list.getNext(login), ++i) {
        const std::string spool = dir.spoolName(i);
        if (utQueryCatalog(login, dir.scriptName().c_str(), spool.c_str()) != 0) return -1;
        rc = utLoadBTree(spool.c_str(), &tree);
        if (rc == QELO_RC_SYNC_TOOL_FAILED) return -1;
        if (rc != 0) return rc;
    }

    utRvkList_t list;
    rc = utGetFileList(fromDate, toDate, ctx, &list, tree);
    if (rc == 0 && list.getCount() > 0)
        rc = utProcessPickList(ctx, &list);
    else if (rc == 0)
        rc = -1;
    list.freeAll();
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - rc = %d\n\n", kFn, rc);
    return rc;
}
