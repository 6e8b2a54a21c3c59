// DZpmApi: the complete logon with its password handling, the logoff, the
// set-up data and options override, and the API level check.
#include <stdio.h>
#include <string.h>

#include <string>

#include "agents/common/DZpmApi.h"
#include "agents/common/DZpmApiTrace.h"
#include "common/ut/utSecret.h"

namespace {

const char kApplicationType[] = "QEL Oracle SUN";
const unsigned int kPasswordBufSize = DZPMAPI_PASSWORD_SIZE;
using PasswordBuf = utSecret<char[kPasswordBufSize]>;

// Cuts src to size - 1 characters plus the terminator and turns a null src into an empty string.
// Logon relies on this, since its node name and option file may be null.
void copyCut(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// Logon traces both password arguments through this, so that line carries their addresses and not
// their text.
unsigned long addr(const void *p) {
    return reinterpret_cast<unsigned long>(p);
}

// What one logon works with. Its passwords wipe themselves when the logon
// ends, however it ends.
struct LogonWork {
    LogonWork(DZpmApi &a, DBaseApiStatus *s, const char *asNode, const char *owner, const char *opt,
              DZpmPwCallback_t cb, char *held)
        : api(a),
          statusP(s),
          asNodeName(asNode),
          ownerName(owner),
          optFile(opt),
          pwCallbackP(cb),
          heldPassword(held) {}

    DZpmApi &api;
    DBaseApiStatus *statusP;
    const char *asNodeName;
    const char *ownerName;  // only traced
    const char *optFile;
    DZpmPwCallback_t pwCallbackP;  // may be null
    char *heldPassword;            // the access object's own, shown to the callback
    int pwAccess = ZPM_PASSWD_PROMPT;
    char node[DZPMAPI_NODE_SIZE] = "";
    PasswordBuf pw;     // the password the session starts with
    PasswordBuf newPw;  // the one it is changed to; empty: none given
    dsUint32_t handle = 0;
};

// The client options' password access, the node and the given passwords
// into w.
void takeLogonData(LogonWork &w, const char *nodeName, const char *password,
                   const char *newPassword) {
    optStruct opts;
    memset(&opts, 0, sizeof opts);
    w.api.dzpmQueryCliOptions(w.statusP, &opts);
    w.pwAccess = opts.passwordAccess;
    copyCut(w.node, sizeof w.node, nodeName);
    if (password != nullptr && password[0] != '\0')
        copyCut(w.pw.get(), sizeof w.pw.get(), password);
    if (newPassword != nullptr) copyCut(w.newPw.get(), sizeof w.newPw.get(), newPassword);
}

// The callback's answer to code into `into`; false when it gave none
// (always so without a callback). *cbRc: what the callback returned.
bool askCallback(LogonWork &w, short code, PasswordBuf &into, int *cbRc) {
    PasswordBuf returned;
    *cbRc = 0;
    if (w.pwCallbackP != nullptr)
        *cbRc = w.pwCallbackP(code, w.pwAccess, w.pw.get(), w.node, returned.get(),
                              kPasswordBufSize, w.heldPassword);
    if (returned.get()[0] == '\0') return false;
    copyCut(into.get(), sizeof into.get(), returned.get());
    return true;
}

// Asks for the password to start with: 0, 101 (cancelled) or 137 (none).
int askForPassword(LogonWork &w) {
    ZPMAPI_TRACE(TR_API, "Calling the password callback...\n");
    int cbRc = 0;
    const bool given = askCallback(w, ZPM_RC_AUTH_FAILURE, w.pw, &cbRc);
    ZPMAPI_TRACE(TR_API, "Returned from the password callback, intRc = %d\n", cbRc);
    if (given) return 0;
    if (cbRc == ZPMAPI_RC_CANCELLED) {
        ZPMAPI_TRACE(TR_API, "The password callback cancelled by the user.\n");
        return ZPMAPI_RC_CANCELLED;
    }
    ZPMAPI_TRACE(TR_API, "The password callback did not return a password.\n");
    return ZPM_RC_AUTH_FAILURE;
}

// The session options: the as-node, then the override while both fit.
std::string sessionOptions(const char *asNodeName) {
    std::string options;
    if (asNodeName != nullptr && strlen(asNodeName) > 1)
        options += std::string(" -ASNODE=") + asNodeName;
    const char *overrideText = DZpmApi::m_szOptionsOverride;
    if (overrideText[0] != '\0') {
        if (options.size() + 1 + strlen(overrideText) <= DZPMAPI_OVERRIDE_SIZE - 1)
            options += std::string(" ") + overrideText;
        else
            ZPMAPI_TRACE(TR_API, "Error - m_szOptionsOverride is too long to use.\n");
    }
    return options;
}

// The records of one session start; the input points into w and options.
struct InitRecords {
    zpmApiVersionEx version;
    zpmInitExIn_t in;
    zpmInitExOut_t out;
};

void buildInitRecords(LogonWork &w, std::string &options, InitRecords &r) {
    memset(&r, 0, sizeof r);
    r.version.stVersion = zpmApiVersionExVersion;
    r.version.version = 7;
    r.version.release = 1;
    r.version.level = 3;
    r.version.subLevel = 0;
    r.in.stVersion = zpmInitExInVersion;
    r.in.apiVersionExP = &r.version;
    r.in.clientNodeNameP = w.node;
    r.in.clientPasswordP = w.pw.get();
    r.in.applicationTypeP = const_cast<char *>(kApplicationType);
    r.in.configfile = const_cast<char *>(w.optFile);
    r.in.options = &options[0];
    r.out.stVersion = zpmInitExOutVersion;
}

// The API's text for rc, fetched whether or not it is traced.
struct ApiText {
    ApiText(LogonWork &w, int rc) {
        w.api.dzpmRCMsg(w.statusP, w.handle, static_cast<dsInt16_t>(rc), text);
    }
    char text[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
};

// One session start with the working password: the API's code, and the
// answer's information code in *infoRC.
int startOnce(LogonWork &w, int *infoRC) {
    std::string options = sessionOptions(w.asNodeName);
    InitRecords r;
    buildInitRecords(w, options, r);
    ZPMAPI_TRACE(TR_API, "  ownerName       : %s\n", getNullString(w.ownerName));
    w.handle = 0;
    const int rc = w.api.dzpmInitEx(w.statusP, &w.handle, &r.in, &r.out);
    *infoRC = r.out.infoRC;
    return rc;
}

// Starts the session, asking for the password when none is given or, in
// generate mode, the first is refused (and no new one is given). 0, the
// API's code, 101, 137 or 69 (the server cancelled the session, which is
// ended). *changeAsked: a new password was given, or the server answered
// 52 (password expired).
int openSession(LogonWork &w, bool *changeAsked) {
    *changeAsked = false;
    for (int pass = 0;; ++pass) {
        if ((w.pwAccess == ZPM_PASSWD_PROMPT && w.pw.get()[0] == '\0') || pass == 1) {
            const int rc = askForPassword(w);
            if (rc != 0) return rc;
        }
        int infoRC = 0;
        const int rc = startOnce(w, &infoRC);
        if (rc == 0) {
            if (infoRC == ZPM_RC_SESSION_CANCELLED) {
                ZPMAPI_TRACE(TR_API, "Terminating a cancelled session infoRC %d\n", infoRC);
                w.api.dzpmTerminate(w.statusP, w.handle);
                w.handle = 0;
                return ZPM_RC_SESSION_CANCELLED;
            }
            *changeAsked = w.newPw.get()[0] != '\0';
            return 0;
        }
        const ApiText why(w, rc);
        ZPMAPI_TRACE(TR_API, "ZPMINITEX() failed, rc = %d, infoRC = %d, msg = %s\n", rc, infoRC,
                     why.text);
        if (rc == ZPM_RC_PASSWORD_EXPIRED) {
            *changeAsked = true;
            return rc;
        }
        const bool retry = DZpmApi::isAuthFailure(rc) && w.newPw.get()[0] == '\0' &&
                           w.pwAccess == ZPM_PASSWD_GENERATE && pass == 0;
        if (!retry) return rc;
    }
}

// Changes the password of the open session, asking the callback for the new
// one when none was given. Without one rc stays (or becomes 101 when the
// callback cancelled); else 0 or the change's code. A changed password
// becomes the working one.
int changePasswordWhenAsked(LogonWork &w, int rc) {
    if (w.newPw.get()[0] == '\0') {
        int cbRc = 0;
        if (!askCallback(w, static_cast<short>(rc), w.newPw, &cbRc))
            return cbRc == ZPMAPI_RC_CANCELLED ? ZPMAPI_RC_CANCELLED : rc;
    }
    ZPMAPI_TRACE(TR_API, "Calling ZPMCHANGEPW()...\n  zpmHandle   : %#x\n  newPasswordP: %#lx\n",
                 w.handle, addr(w.newPw.get()));
    const int pwRc = w.api.dzpmChangePW(w.statusP, w.handle, w.pw.get(), w.newPw.get());
    if (pwRc != 0) {
        const ApiText why(w, pwRc);
        ZPMAPI_TRACE(TR_API, "ZPMCHANGEPW() failed, rc = %d, msg = %s\n", pwRc, why.text);
        return pwRc;
    }
    ZPMAPI_TRACE(TR_API, "ZPMCHANGEPW() was successful.\n");
    copyCut(w.pw.get(), sizeof w.pw.get(), w.newPw.get());
    return 0;
}

}  // namespace

// Keeps the pointer, not a copy, so the structure has to outlive its use through this object.
void DZpmApi::SetSetupData(ZpmApiSetupInfo_t *setupInfoP) {
    m_ZpmApiSetupInfoP = setupInfoP;
}

// A null or over-long text leaves the earlier override in place, while an empty string clears it.
// The terminator needs room too, so a length equal to the buffer size is already refused.
void DZpmApi::SetOptionsOverride(const char *text) {
    if (text == nullptr) return;
    if (strlen(text) >= sizeof m_szOptionsOverride) {
        ZPMAPI_TRACE(TR_API, "Error setting options override. Max length exceeded.\n");
        return;
    }
    strcpy(m_szOptionsOverride, text);
}

int DZpmApi::isAuthFailure(int code) {
    return code == 137 || code == 168 || code == 169 ? 1 : 0;
}

// Supplies no password: it empties the output buffer, which Logon reads as no answer.
int DZpmApi::defaultPWCallback(short, int, char *, char *, char *newPasswordBuf, unsigned int,
                               char *) {
    if (newPasswordBuf != nullptr) newPasswordBuf[0] = '\0';
    return 0;
}

int DZpmApi::Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
                   const char *nodeName, const char *asNodeName, const char *ownerName,
                   const char *password, const char *newPassword, const char *optFile,
                   DZpmPwCallback_t pwCallbackP, short) {
    static const char fn[] = "DZpmApi::Logon()";
    ZPMAPI_TRACE(TR_API,
                 "Enter %s\n  ZpmApiStatusObjP: %#lx\n  zpmSessInfoP    : %#lx\n"
                 "  zpmHandleP      : %#lx\n  nodeNameP       : %#lx\n  asNodeNameP     : %#lx\n"
                 "  ownerNameP      : %#lx\n  passwordP       : %#lx\n  newPasswordP    : %#lx\n"
                 "  optFileP        : %#lx\n  pwCallbackP     : %#lx\n",
                 fn, addr(statusP), addr(sessInfoP), addr(handleP), addr(nodeName),
                 addr(asNodeName), addr(ownerName), addr(password), addr(newPassword),
                 addr(optFile), reinterpret_cast<unsigned long>(pwCallbackP));
    if (sessInfoP != nullptr) {
        memset(sessInfoP, 0, sizeof *sessInfoP);
        sessInfoP->stVersion = ApiSessInfoVersion;
    }
    if (handleP != nullptr) *handleP = 0;

    LogonWork w(*this, statusP, asNodeName, ownerName, optFile, pwCallbackP, m_szPassword.get());
    takeLogonData(w, nodeName, password, newPassword);
    bool changeAsked = false;
    int rc = openSession(w, &changeAsked);
    if (changeAsked && w.handle != 0) rc = changePasswordWhenAsked(w, rc);
    if (rc != 0) {
        // A session that cannot be used is not left behind.
        if (w.handle != 0) dzpmTerminate(statusP, w.handle);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }

    if (handleP != nullptr) *handleP = w.handle;
    copyCut(m_szOptFile, sizeof m_szOptFile, optFile);
    copyCut(m_szNodeName, sizeof m_szNodeName, w.node);
    copyCut(m_szPassword.get(), sizeof m_szPassword.get(), w.pw.get());
    m_pwCallbackP = pwCallbackP;
    if (sessInfoP != nullptr) {
        rc = dzpmQuerySessInfo(statusP, w.handle, sessInfoP);
        if (rc != 0) {
            const ApiText why(w, rc);
            ZPMAPI_TRACE(TR_API, "ZPMQUERYSESSINFO() failed, rc = %d, msg = %s\n", rc, why.text);
        }
    }
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}

int DZpmApi::Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
                   ZpmApiLogonInfo_t *infoP) {
    if (infoP == nullptr) return Logon(statusP, sessInfoP, handleP);
    return Logon(statusP, sessInfoP, handleP, infoP->nodeName, nullptr, nullptr, infoP->password,
                 infoP->newPassword, infoP->optFile, infoP->pwCallbackP, 0);
}

// The forms that log on with the object's own data hand over copies, since
// a good logon rewrites the fields.
int DZpmApi::Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP) {
    std::string node(m_szNodeName), opt(m_szOptFile);
    PasswordBuf pw;
    copyCut(pw.get(), sizeof pw.get(), m_szPassword.get());
    return Logon(statusP, sessInfoP, handleP, node.c_str(), nullptr, nullptr, pw.get(), nullptr,
                 opt.c_str(), m_pwCallbackP, 0);
}

int DZpmApi::Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
                   ZpmApiLogonInfo_t *infoP, const char *asNodeName) {
    PasswordBuf pw;
    copyCut(pw.get(), sizeof pw.get(), m_szPassword.get());
    ZpmApiLogonInfo_t none = {};
    if (infoP == nullptr) infoP = &none;
    return Logon(statusP, sessInfoP, handleP, infoP->nodeName, asNodeName, nullptr, pw.get(),
                 infoP->newPassword, infoP->optFile, infoP->pwCallbackP, 0);
}

int DZpmApi::Logoff(DBaseApiStatus *statusP, dsUint32_t zpmHandle) {
    return dzpmTerminate(statusP, zpmHandle);
}

int DZpmApi::checkCompatibility(DBaseApiStatus *statusP, zpmApiVersionEx *versionP) {
    static const char fn[] = "DZpmApi::checkCompatibility()";
    ZPMAPI_TRACE(TR_API, "Enter %s\n", fn);
    zpmApiVersionEx local;
    if (versionP == nullptr) versionP = &local;
    memset(versionP, 0, 6);
    dzpmQueryApiVersionEx(statusP, versionP);
    ZPMAPI_TRACE(TR_API, "%s: RVK API (Actual): runtime = %d/%d/%d/%d\n", fn, versionP->version,
                 versionP->release, versionP->level, versionP->subLevel);
    // 7/1/3 gives 70000 + 1000 + 300 = 71300. The sublevel is traced but takes no part in the
    // comparison.
    int level = versionP->version * 10000 + versionP->release * 1000 + versionP->level * 100;
    ZPMAPI_TRACE(TR_API, "%s: RVK API:runtime=%d, RVK API:compiletime=%d\n", fn, level,
                 ZPMAPI_COMPILE_LEVEL);
    int rc = level < ZPMAPI_COMPILE_LEVEL ? ZPMAPI_RC_LEVEL_TOO_LOW : 0;
    ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
    return rc;
}
