// ApiSession.cpp - sessions: start with node, owner and password checks,
// password change, session information and options, end.
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"
#include "standin/api/CallJournal.h"
#include "standin/api/PasswordStore.h"
#include "standin/api/ServerModel.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace vrx;

namespace {

// Opens, describes and ends client sessions, and changes node passwords. Both start calls pack
// their arguments into this struct and hand it to startSession, which checks node and password
// against the store and enters a Session in the process-wide map under a new handle. Later calls
// pass that handle back and look the session up again. Every exported function here runs its body
// inside apiCall, which supplies the lock, the fault rules and the journal row. A session opened
// with an expired password exists, but the query calls refuse it until zpmChangePW has succeeded.
struct StartArgs {
    const char *node = nullptr, *owner = nullptr, *password = nullptr, *newPassword = nullptr;
    const char *appType = nullptr, *config = nullptr, *options = nullptr;
};

// Null counts as empty text. The limit excludes the terminator: with max 64, 64 characters pass
// and 65 fail, though out then still holds the full text.
bool textArg(const char *p, size_t max, std::string &out) {
    out = p ? p : "";
    return out.size() <= max;
}

// Opens the store when set-up could not; -50 when it cannot be opened, with
// the store and the cause for the code's text.
int reachServer(ProcessState &st) {
    if (st.db.isOpen()) return ZPM_RC_OK;
    std::string err;
    if (!st.db.open(st.opts.storeDir, false, err))
        return answerWithCause(ZPM_RC_SERVER_DOWN,
                               "The session could not be started: the server store " +
                                   st.opts.storeDir + " cannot be opened (" + err + ").");
    sweepLeftovers(st.db);
    return ZPM_RC_OK;
}

int passwordFileUnwritable(const std::string &why) {
    return answerWithCause(ZPM_RC_STORE_ERROR, "The client password file " + why + ".");
}

// The password that the library keeps for the node, if the server takes it:
// the kept file's, else that of a change which the server took but which did
// not get to make its file current.
int keptPassword(const ClientOptions &opts, const std::string &node, const PasswordHash &server,
                 std::string &password) {
    std::string why;
    if (readClientPassword(opts.passwordDir, node, password, &why) &&
        checkPassword(password, server))
        return ZPM_RC_OK;
    if (recoverPendingPassword(opts.passwordDir, node, server, password)) return ZPM_RC_OK;
    // A change may have made its file current while the pending ones were read.
    if (why.empty() && readClientPassword(opts.passwordDir, node, password) &&
        checkPassword(password, server))
        return ZPM_RC_OK;
    password.clear();
    // A file that cannot be read is no wrong password: say which and why.
    if (!why.empty())
        return answerWithCause(ZPM_RC_AUTH_FAILURE, "The client password file " + why + ".");
    return ZPM_RC_AUTH_FAILURE;
}

// Replaces the node's password row.password (checked by the caller) with
// fresh. In generate mode the library keeps it: the file is written under
// its pending name before the server takes the password and made current
// only after, and the server's change is undone when the file cannot be
// made current, so that the server never holds a password that no file
// does.
int changeNodePassword(StoreDb &db, const ClientOptions &opts, const std::string &node,
                       const NodeRow &row, const std::string &fresh) {
    const bool keep = opts.passwordAccess == ZPM_PASSWD_GENERATE;
    PendingClientPassword pending;
    std::string why;
    if (keep && !pending.write(opts.passwordDir, node, fresh, &why))
        return passwordFileUnwritable(why);
    PasswordHash made;
    Found set = setNodePassword(db, node, fresh, false, &row.password, &made);
    if (set == Found::error) {
        // The server may have taken it all the same: the next start settles it.
        pending.leave();
        return ZPM_RC_STORE_ERROR;
    }
    if (set == Found::no) return ZPM_RC_AUTH_FAILURE;
    if (!keep || pending.makeCurrent(&why)) return ZPM_RC_OK;
    if (restoreNodePassword(db, node, row.password, row.expired, made) != Found::yes)
        pending.leave();
    return passwordFileUnwritable(why);
}

int startSession(const StartArgs &a, dsUint32_t *handleP, Call &c) {
    ProcessState &st = processState();
    if (handleP == nullptr) return ZPM_RC_NULL_BUFFER;
    *handleP = 0;
    if (!st.setUp) return ZPM_RC_NOT_SET_UP;
    std::string node, owner, password, newPassword, appType;
    if (!textArg(a.node, ZPM_MAX_NODE_LENGTH, node) ||
        !textArg(a.owner, ZPM_MAX_OWNER_LENGTH, owner) ||
        !textArg(a.password, ZPM_MAX_PASSWORD_LENGTH, password) ||
        !textArg(a.newPassword, ZPM_MAX_PASSWORD_LENGTH, newPassword))
        return ZPM_RC_NAME_TOO_LONG;
    textArg(a.appType, 1024, appType);
    ClientOptions opts = st.opts;
    if (a.config && *a.config && opts.path != a.config) {
        std::string err;
        if (!readClientOptions(a.config, opts, err)) return ZPM_RC_OPTIONS_FILE_ERROR;
    }
    applySessionOptions(a.options, opts);
    if (node.empty()) node = opts.nodeName;
    node = upperName(node);
    c.args += " node=" + node + " owner=" + owner + " password=" + setOrUnset(a.password);
    if (node.empty()) return ZPM_RC_INVALID_PARM;
    if (int rc = reachServer(st)) return rc;

    NodeRow row;
    Found known = loadNode(st.db, node, row);
    if (known == Found::error) return ZPM_RC_STORE_ERROR;
    if (known == Found::no) return ZPM_RC_AUTH_FAILURE;
    if (row.locked) return ZPM_RC_NODE_LOCKED;
    bool generate = opts.passwordAccess == ZPM_PASSWD_GENERATE;
    if (generate && password.empty()) {
        if (int rc = keptPassword(opts, node, row.password, password)) return rc;
    } else {
        if (!checkPassword(password, row.password)) return ZPM_RC_AUTH_FAILURE;
        std::string why;
        if (generate && !writeClientPassword(opts.passwordDir, node, password, &why))
            return passwordFileUnwritable(why);
    }

    bool expiredOnly = false;
    if (row.expired) {
        // The new password replaces the one just checked, and only that one;
        // the library owns the password in generate mode and keeps the new one.
        std::string fresh = generate ? generatePassword() : newPassword;
        if (generate && fresh.empty()) return ZPM_RC_STORE_ERROR;
        if (!fresh.empty()) {
            if (int rc = changeNodePassword(st.db, opts, node, row, fresh)) return rc;
        } else {
            expiredOnly = true;
        }
    }

    uint32_t h = st.nextHandle++;
    if (h == 0) h = st.nextHandle++;
    Session &s = st.sessions[h];
    s.handle = h;
    s.node = node;
    s.owner = owner;
    s.appType = appType;
    s.opts = opts;
    s.maxObjs = row.maxObjs;
    s.expiredOnly = expiredOnly;
    *handleP = h;
    c.handle = h;
    return expiredOnly ? ZPM_RC_PASSWORD_EXPIRED : ZPM_RC_OK;
}

}  // namespace

extern "C" {

// With kOwnFault the body runs even when a rule has fired, so the handle is zeroed and the
// arguments are recorded before the rule's code is returned.
dsInt16_t zpmInitEx(dsUint32_t *zpmHandleP, zpmInitExIn_t *initInP, zpmInitExOut_t *initOutP) {
    return static_cast<dsInt16_t>(apiCall("zpmInitEx", 0, kOwnFault, [&](Call &c) -> int {
        if (zpmHandleP) *zpmHandleP = 0;
        if (initInP == nullptr || initOutP == nullptr || zpmHandleP == nullptr)
            return ZPM_RC_NULL_BUFFER;
        c.args = "inVersion=" + std::to_string(initInP->stVersion) +
                 " outVersion=" + std::to_string(initOutP->stVersion) +
                 " flags=" + std::to_string(initInP->sessInitFlags);
        // A fired rule opens no session: -50 makes the caller try again.
        if (c.faultFired) return c.fault.rc;
        if (initInP->stVersion < 1 || initInP->stVersion > zpmInitExInVersion)
            return ZPM_RC_UNKNOWN_VERSION;
        StartArgs a;
        a.node = initInP->clientNodeNameP;
        a.owner = initInP->clientOwnerNameP;
        a.password = initInP->clientPasswordP;
        // The field is read only when the caller declares structure version 3 or higher; versions
        // 1 and 2 start without a new password.
        a.newPassword = initInP->stVersion >= 3 ? initInP->newPasswordP : nullptr;
        a.appType = initInP->applicationTypeP;
        a.config = initInP->configfile;
        a.options = initInP->options;
        int rc = startSession(a, zpmHandleP, c);
        // Saved because the memset would wipe the version the caller filled in. The record is
        // filled for a failed start too, with infoRC repeating the return code.
        dsUint16_t outVersion = initOutP->stVersion;
        std::memset(initOutP, 0, sizeof *initOutP);
        initOutP->stVersion = outVersion;
        initOutP->infoRC = static_cast<dsInt16_t>(rc);
        const ProcessState &st = processState();
        copyField(initOutP->adsmServerName, sizeof initOutP->adsmServerName, st.opts.serverName);
        initOutP->serverVer = static_cast<dsUint16_t>(st.opts.serverLevel.version);
        initOutP->serverRel = static_cast<dsUint16_t>(st.opts.serverLevel.release);
        initOutP->serverLev = static_cast<dsUint16_t>(st.opts.serverLevel.level);
        initOutP->serverSubLev = static_cast<dsUint16_t>(st.opts.serverLevel.subLevel);
        return rc;
    }));
}

// Takes the same path as zpmInitEx but has no argument for a new password, so outside generate
// mode an expired one leads to the restricted session. The version numbers are only journaled, not
// compared with anything.
dsInt16_t zpmInit(dsUint32_t *zpmHandleP, zpmApiVersion *apiVersionP, char *clientNodeNameP,
                  char *clientOwnerNameP, char *clientPasswordP, char *applicationType,
                  char *configfile, char *options) {
    return static_cast<dsInt16_t>(apiCall("zpmInit", 0, kOwnFault, [&](Call &c) -> int {
        if (zpmHandleP) *zpmHandleP = 0;
        if (c.faultFired) return c.fault.rc;
        if (apiVersionP == nullptr) return ZPM_RC_NULL_BUFFER;
        c.args = "level=" + std::to_string(apiVersionP->version) + "." +
                 std::to_string(apiVersionP->release) + "." + std::to_string(apiVersionP->level);
        StartArgs a;
        a.node = clientNodeNameP;
        a.owner = clientOwnerNameP;
        a.password = clientPasswordP;
        a.appType = applicationType;
        a.config = configfile;
        a.options = options;
        return startSession(a, zpmHandleP, c);
    }));
}

dsInt16_t zpmTerminate(dsUint32_t zpmHandle) {
    return static_cast<dsInt16_t>(
        apiCall("zpmTerminate", zpmHandle, kNeedsNoStore, [&](Call &) -> int {
            Session *s = findSession(zpmHandle);
            if (s == nullptr) return ZPM_RC_INVALID_HANDLE;
            endSession(*s);
            processState().sessions.erase(zpmHandle);
            return ZPM_RC_OK;
        }));
}

dsInt16_t zpmChangePW(dsUint32_t zpmHandle, char *oldPW, char *newPW) {
    return static_cast<dsInt16_t>(apiCall("zpmChangePW", zpmHandle, kPlain, [&](Call &c) -> int {
        c.args = std::string("old=") + setOrUnset(oldPW) + " new=" + setOrUnset(newPW);
        Session *s = findSession(zpmHandle);
        if (s == nullptr) return ZPM_RC_INVALID_HANDLE;
        std::string oldText, newText;
        if (!textArg(oldPW, ZPM_MAX_PASSWORD_LENGTH, oldText) ||
            !textArg(newPW, ZPM_MAX_PASSWORD_LENGTH, newText))
            return ZPM_RC_NAME_TOO_LONG;
        if (newText.empty()) return ZPM_RC_NEWPW_INVALID;
        ProcessState &st = processState();
        NodeRow row;
        Found known = loadNode(st.db, s->node, row);
        if (known == Found::error) return ZPM_RC_STORE_ERROR;
        if (known == Found::no || !checkPassword(oldText, row.password)) return ZPM_RC_AUTH_FAILURE;
        // Check and set in one step: the change holds only while the node
        // still has the password just checked, so of two changes at once
        // one succeeds and the other finds the old password gone.
        if (int rc = changeNodePassword(st.db, s->opts, s->node, row, newText)) return rc;
        s->expiredOnly = false;
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmQuerySessInfo(dsUint32_t zpmHandle, ApiSessInfo *sessInfoP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmQuerySessInfo", zpmHandle, kPlain, [&](Call &c) -> int {
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            if (sessInfoP == nullptr) return ZPM_RC_NULL_BUFFER;
            c.args = "stVersion=" + std::to_string(sessInfoP->stVersion);
            ProcessState &st = processState();
            std::string domain, policySet, created, defaultMc;
            Found fd = st.db.setting("domain", domain);
            Found fp = st.db.setting("policy_set", policySet);
            Found fc = st.db.setting("created", created);
            if (fd == Found::error || fp == Found::error || fc == Found::error ||
                !defaultMcName(st.db, defaultMc))
                return ZPM_RC_STORE_ERROR;
            if (fd == Found::no) domain = "STANDARD";
            if (fp == Found::no) policySet = "STANDARD";
            dsUint16_t version = sessInfoP->stVersion;
            std::memset(sessInfoP, 0, sizeof *sessInfoP);
            sessInfoP->stVersion = version;
            copyField(sessInfoP->serverHost, sizeof sessInfoP->serverHost, s->opts.serverAddress);
            sessInfoP->serverPort = static_cast<dsUint16_t>(s->opts.serverPort);
            sessInfoP->serverDate = toDsmDate(static_cast<int64_t>(::time(nullptr)));
            copyField(sessInfoP->serverType, sizeof sessInfoP->serverType, "Linux/x86_64");
            sessInfoP->serverVer = static_cast<dsUint16_t>(s->opts.serverLevel.version);
            sessInfoP->serverRel = static_cast<dsUint16_t>(s->opts.serverLevel.release);
            sessInfoP->serverLev = static_cast<dsUint16_t>(s->opts.serverLevel.level);
            sessInfoP->serverSubLev = static_cast<dsUint16_t>(s->opts.serverLevel.subLevel);
            copyField(sessInfoP->nodeType, sizeof sessInfoP->nodeType, s->appType);
            sessInfoP->fsdelim = '/';
            sessInfoP->hldelim = '/';
            sessInfoP->compression = static_cast<dsUint8_t>(s->opts.compression);
            sessInfoP->archDel = 1;
            sessInfoP->backDel = 1;
            sessInfoP->maxBytesPerTxn = 25600u * 1024u;
            sessInfoP->maxObjPerTxn = static_cast<dsUint16_t>(s->maxObjs);
            copyField(sessInfoP->id, sizeof sessInfoP->id, s->node);
            copyField(sessInfoP->owner, sizeof sessInfoP->owner, s->owner);
            copyField(sessInfoP->confFile, sizeof sessInfoP->confFile, s->opts.path);
            copyField(sessInfoP->domainName, sizeof sessInfoP->domainName, domain);
            copyField(sessInfoP->policySetName, sizeof sessInfoP->policySetName, policySet);
            sessInfoP->polActDate = toDsmDate(std::atoll(created.c_str()));
            copyField(sessInfoP->dfltMCName, sizeof sessInfoP->dfltMCName, defaultMc);
            sessInfoP->gpBackRetn = 30;
            sessInfoP->gpArchRetn = 365;
            copyField(sessInfoP->adsmServerName, sizeof sessInfoP->adsmServerName,
                      s->opts.serverName);
            return ZPM_RC_OK;
        }));
}

dsInt16_t zpmQuerySessOptions(dsUint32_t zpmHandle, optStruct *optstructP) {
    return static_cast<dsInt16_t>(
        apiCall("zpmQuerySessOptions", zpmHandle, kPlain, [&](Call &) -> int {
            Session *s = nullptr;
            if (int rc = usableSession(zpmHandle, s)) return rc;
            if (optstructP == nullptr) return ZPM_RC_NULL_BUFFER;
            fillOptionsRecord(s->opts, s->node, optstructP);
            // The object limit comes from the node's row, not from the options, so it is set
            // separately, after the general fill.
            optstructP->maxObjPerTxn = static_cast<dsUint16_t>(s->maxObjs);
            return ZPM_RC_OK;
        }));
}

}  // extern "C"
