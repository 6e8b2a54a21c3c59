// ApiEnvironment.cpp - process set-up and clean-up, library level, client
// options, return-code texts and the password-file cipher.
#include "agents/common/zpmapi.h"
#include "standin/api/ApiState.h"
#include "standin/api/BlockCipher.h"
#include "standin/api/RcText.h"

#include <cstdlib>
#include <cstring>

using namespace vrx;

namespace {

// Before zpmSetUp the level comes from the options file named by ZPMI_CONFIG.
Level currentLevel() {
    ProcessState &st = processState();
    // After set-up the stored options decide, even if ZPMI_CONFIG has changed since.
    if (st.setUp) return st.opts.apiLevel;
    const char *cfg = std::getenv("ZPMI_CONFIG");
    ClientOptions o;
    std::string err;
    // An unset or empty variable, or a file that cannot be read, leads to the default Level below
    // instead of an error.
    if (cfg && *cfg && readClientOptions(cfg, o, err)) return o.apiLevel;
    return Level();
}

// The code's text, or the cause of the last answer when it was this code.
std::string answerText(int rc) {
    const ProcessState &st = processState();
    // The stored cause belongs to one return code, so it is used only when the caller asks about
    // that code. ZPM_RC_OK always gets the plain text.
    return st.causeRc == rc && rc != ZPM_RC_OK ? rcText(rc, st.cause) : rcText(rc);
}

}  // namespace

// Fills the caller's record from o, except for zpmiDir, which comes from the process state, and
// the node name, which is passed separately so that it may differ from the one in the options. The
// record is cleared first, so no old bytes remain in it.
void vrx::fillOptionsRecord(const ClientOptions &o, const std::string &node, optStruct *p) {
    std::memset(p, 0, sizeof *p);
    ProcessState &st = processState();
    copyField(p->zpmiDir, sizeof p->zpmiDir, st.apiDir);
    copyField(p->zpmiConfig, sizeof p->zpmiConfig, o.path);
    copyField(p->serverName, sizeof p->serverName, o.serverName);
    p->commMethod = static_cast<dsInt16_t>(o.commMethod);
    copyField(p->serverAddress, sizeof p->serverAddress, o.serverAddress);
    copyField(p->nodeName, sizeof p->nodeName, node);
    p->compression = o.compression;
    p->compressalways = o.compressAlways;
    p->passwordAccess = o.passwordAccess;
}

extern "C" {

dsInt16_t zpmSetUp(zpmBool_t mtFlag, S_envSetUp *envSetUpP) {
    // The checks run from the record outwards: pointer, version, text fields, options file.
    // Process state is changed only after all of them pass, so a call refused by them leaves an
    // earlier set-up and its sessions as they were.
    return static_cast<dsInt16_t>(apiCall("zpmSetUp", 0, kOwnFault, [&](Call &c) -> int {
        if (envSetUpP == nullptr) return ZPM_RC_NULL_BUFFER;
        c.args =
            "stVersion=" + std::to_string(envSetUpP->stVersion) + " mt=" + std::to_string(mtFlag);
        if (envSetUpP->stVersion < 1 || envSetUpP->stVersion > envSetUpVersion)
            return ZPM_RC_UNKNOWN_VERSION;
        // A fault that has already fired is answered before the text fields are read or any state
        // is replaced.
        if (c.faultFired) return c.fault.rc;
        std::string cfg, dir, logDir, logName;
        // The fields are fixed-size arrays, so each is read with its own size as the limit; one
        // that boundedText refuses is answered as a name that is too long.
        if (!boundedText(envSetUpP->zpmiConfig, sizeof envSetUpP->zpmiConfig, cfg) ||
            !boundedText(envSetUpP->zpmiDir, sizeof envSetUpP->zpmiDir, dir) ||
            !boundedText(envSetUpP->zpmiLog, sizeof envSetUpP->zpmiLog, logDir) ||
            !boundedText(envSetUpP->logName, sizeof envSetUpP->logName, logName))
            return ZPM_RC_NAME_TOO_LONG;
        // The path in the record takes precedence over ZPMI_CONFIG; with neither there is no
        // options file to read and the call fails.
        if (cfg.empty()) {
            const char *e = std::getenv("ZPMI_CONFIG");
            cfg = e ? e : "";
        }
        if (cfg.empty()) return ZPM_RC_OPTIONS_FILE_ERROR;
        ClientOptions opts;
        std::string err;
        if (!readClientOptions(cfg, opts, err)) return ZPM_RC_OPTIONS_FILE_ERROR;
        ProcessState &st = processState();
        // A repeated set-up starts afresh. Sessions are ended while the old store is still open,
        // then the list is emptied and the store closed, before the new options take their place.
        for (auto &kv : st.sessions) endSession(kv.second);
        st.sessions.clear();
        st.db.close();
        st.opts = opts;
        st.apiDir = dir;
        st.logDir = logDir;
        st.logName = logName.empty() ? "zpmerror.log" : logName;
        st.setUp = true;
        // The server is reached at the first session; a store that cannot be
        // opened now makes zpmInitEx answer -50 (naming the store and why).
        if (st.db.open(opts.storeDir, false, err)) {
            // The rules of zpmSetUp itself can only be read once the store is known.
            Found f = consumeFault(st.db, "zpmSetUp", 0, c.fault);
            c.faultFired = f == Found::yes;
            // Both a fired fault and a failed read of the rules undo the set-up: the store is
            // closed and setUp is cleared, so that zpmQueryCliOptions, for one, answers "not set
            // up" afterwards.
            if (f != Found::no) {
                st.db.close();
                st.setUp = false;
                return f == Found::yes ? c.fault.rc : ZPM_RC_STORE_ERROR;
            }
            // Reached only with an open store and no fault; when the open fails, the sweep is
            // skipped and set-up still succeeds.
            sweepLeftovers(st.db);
        }
        c.args += " config=" + cfg;
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmCleanUp(zpmBool_t mtFlag) {
    return static_cast<dsInt16_t>(apiCall("zpmCleanUp", 0, kNeedsNoStore, [&](Call &c) -> int {
        c.args = "mt=" + std::to_string(mtFlag);
        ProcessState &st = processState();
        for (auto &kv : st.sessions) endSession(kv.second);
        st.sessions.clear();
        // The sessions are gone at this point, but setUp itself is not cleared here; the flag asks
        // for the rest to be done after the call. It stays false if the process was never set up.
        st.cleanUpAfterCall = st.setUp;
        return ZPM_RC_OK;
    }));
}

void zpmQueryApiVersion(zpmApiVersion *apiVersionP) {
    apiCall("zpmQueryApiVersion", 0, kNeedsNoStore, [&](Call &) -> int {
        // The function returns void, so the caller gets no code for a null pointer.
        if (apiVersionP == nullptr) return ZPM_RC_NULL_BUFFER;
        Level l = currentLevel();
        apiVersionP->version = static_cast<dsUint16_t>(l.version);
        apiVersionP->release = static_cast<dsUint16_t>(l.release);
        apiVersionP->level = static_cast<dsUint16_t>(l.level);
        return ZPM_RC_OK;
    });
}

void zpmQueryApiVersionEx(zpmApiVersionEx *apiVersionP) {
    apiCall("zpmQueryApiVersionEx", 0, kNeedsNoStore, [&](Call &) -> int {
        if (apiVersionP == nullptr) return ZPM_RC_NULL_BUFFER;
        Level l = currentLevel();
        // The structure version is an output here: it is written without being read, so the caller
        // need not set it.
        apiVersionP->stVersion = zpmApiVersionExVersion;
        apiVersionP->version = static_cast<dsUint16_t>(l.version);
        apiVersionP->release = static_cast<dsUint16_t>(l.release);
        apiVersionP->level = static_cast<dsUint16_t>(l.level);
        apiVersionP->subLevel = static_cast<dsUint16_t>(l.subLevel);
        return ZPM_RC_OK;
    });
}

dsInt16_t zpmQueryCliOptions(optStruct *optstructP) {
    return static_cast<dsInt16_t>(apiCall("zpmQueryCliOptions", 0, kPlain, [&](Call &) -> int {
        ProcessState &st = processState();
        // Checked before the pointer, so a process that is not set up gets this answer even when
        // it passes null.
        if (!st.setUp) return ZPM_RC_NOT_SET_UP;
        if (optstructP == nullptr) return ZPM_RC_NULL_BUFFER;
        fillOptionsRecord(st.opts, st.opts.nodeName, optstructP);
        return ZPM_RC_OK;
    }));
}

dsInt16_t zpmRCMsg(dsUint32_t zpmHandle, dsInt16_t zpmRC, char *msg) {
    return static_cast<dsInt16_t>(
        apiCall("zpmRCMsg", zpmHandle, kKeepsCause | kNeedsNoStore, [&](Call &c) -> int {
            c.args = "rc=" + std::to_string(zpmRC);
            if (msg == nullptr) return ZPM_RC_NULL_BUFFER;
            // msg comes without a size, so the caller must provide at least ZPM_MAX_RC_MSG_LENGTH
            // + 1 bytes. The kKeepsCause flag goes with answerText, which needs the cause of the
            // call being asked about and not that of this one.
            copyField(msg, ZPM_MAX_RC_MSG_LENGTH + 1, answerText(zpmRC));
            return ZPM_RC_OK;
        }));
}

dsInt16_t zpmRCMsgEx(zpmRCMsgIn_t *inP, zpmRCMsgOut_t *outP) {
    // The handle is taken from inP before the body has checked it, hence the null test in the
    // argument; a null inP counts as handle 0 and is then refused in the body.
    return static_cast<dsInt16_t>(apiCall(
        "zpmRCMsgEx", inP ? inP->zpmHandle : 0, kKeepsCause | kNeedsNoStore, [&](Call &c) -> int {
            if (inP == nullptr || outP == nullptr) return ZPM_RC_NULL_BUFFER;
            c.args = "rc=" + std::to_string(inP->rc) + " form=" + std::to_string(inP->msgForm);
            copyField(outP->msg, sizeof outP->msg, answerText(inP->rc));
            return ZPM_RC_OK;
        }));
}

void zpmCreateDesKeyEx(unsigned int *keyP, char *nodeName) {
    apiCall("zpmCreateDesKeyEx", 0, kNeedsNoStore, [&](Call &) -> int {
        if (keyP == nullptr) return ZPM_RC_NULL_BUFFER;
        // A null node name is treated as an empty one, so a key is still derived.
        deriveNodeKey(nodeName ? nodeName : "", keyP);
        return ZPM_RC_OK;
    });
}

void zpmEncryptEx(unsigned int *keyP, unsigned char *inBuf, unsigned char *outBuf) {
    apiCall("zpmEncryptEx", 0, kNeedsNoStore, [&](Call &) -> int {
        if (keyP == nullptr || inBuf == nullptr || outBuf == nullptr) return ZPM_RC_NULL_BUFFER;
        // The last argument selects the direction: true encrypts, and zpmDecryptEx passes false.
        // The result code goes to apiCall alone, as the function returns void.
        return cryptBlock(keyP, inBuf, outBuf, true) ? ZPM_RC_OK : ZPM_RC_INVALID_PARM;
    });
}

void zpmDecryptEx(unsigned int *keyP, unsigned char *inBuf, unsigned char *outBuf) {
    apiCall("zpmDecryptEx", 0, kNeedsNoStore, [&](Call &) -> int {
        if (keyP == nullptr || inBuf == nullptr || outBuf == nullptr) return ZPM_RC_NULL_BUFFER;
        return cryptBlock(keyP, inBuf, outBuf, false) ? ZPM_RC_OK : ZPM_RC_INVALID_PARM;
    });
}

}  // extern "C"
