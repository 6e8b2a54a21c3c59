// DZpmApi: the complete logon with its password handling, the logoff, the
// set-up data and options override, and the API level check.
#include <stdio.h>
#include <string.h>

#include <string>

#include "agents/common/DZpmApi.h"
#include "agents/common/DZpmApiTrace.h"

namespace {

// Opens and ends sessions through the dzpm wrappers and settles which password a session is opened
// with. The short Logon overloads feed the long one, which takes a password from the caller or the
// callback, opens the session, changes the password if asked or if it has expired, and on success
// stores node, password, option file and callback in the object. A later call can log on again
// from these stored values, so a logon with explicit arguments has to come first. The options
// override is also held in the object and must be set before the logon it should affect.
const char kApplicationType[] = "QEL Oracle SUN";
const unsigned int kPasswordBufSize = DZPMAPI_PASSWORD_SIZE;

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
    // Cleared before anything can fail, so a failed logon leaves zeros here and not old data. The
    // version is then already set for the query at the end.
    if (sessInfoP != nullptr) {
        memset(sessInfoP, 0, sizeof *sessInfoP);
        sessInfoP->stVersion = ApiSessInfoVersion;
    }
    if (handleP != nullptr) *handleP = 0;

    optStruct opts;
    memset(&opts, 0, sizeof opts);
    dzpmQueryCliOptions(statusP, &opts);
    const int pwAccess = opts.passwordAccess;

    char node[DZPMAPI_NODE_SIZE];
    char pw[kPasswordBufSize] = "";
    char newPw[kPasswordBufSize] = "";
    copyCut(node, sizeof node, nodeName);
    if (password != nullptr && password[0] != '\0') copyCut(pw, sizeof pw, password);
    if (newPassword != nullptr) copyCut(newPw, sizeof newPw, newPassword);

    dsUint32_t handle = 0;
    int rc = 0;
    bool changePassword = false;
    // Pass 0 uses the given password, or asks for one first in prompt mode when none was given.
    // Pass 1 is reached only through the retry test at the end of the loop and asks the callback
    // in any case.
    for (int pass = 0; pass < 2; ++pass) {
        if ((pwAccess == ZPM_PASSWD_PROMPT && pw[0] == '\0') || pass == 1) {
            ZPMAPI_TRACE(TR_API, "Calling the password callback...\n");
            char returned[kPasswordBufSize] = "";
            int cbRc = 0;
            if (pwCallbackP != nullptr)
                cbRc =
                    pwCallbackP(137, pwAccess, pw, node, returned, kPasswordBufSize, m_szPassword);
            ZPMAPI_TRACE(TR_API, "Returned from the password callback, intRc = %d\n", cbRc);
            // The buffer decides, not the return code: text in it is used whatever cbRc says, and
            // cbRc only tells a cancel from a missing password. Without a callback the buffer
            // stays empty, so the logon ends here too.
            if (returned[0] == '\0') {
                if (cbRc == ZPMAPI_RC_CANCELLED) {
                    ZPMAPI_TRACE(TR_API, "The password callback cancelled by the user.\n");
                    rc = ZPMAPI_RC_CANCELLED;
                } else {
                    ZPMAPI_TRACE(TR_API, "The password callback did not return a password.\n");
                    rc = ZPM_RC_AUTH_FAILURE;
                }
                break;
            }
            copyCut(pw, sizeof pw, returned);
        }

        std::string options;
        if (asNodeName != nullptr && strlen(asNodeName) > 1)
            options += std::string(" -ASNODE=") + asNodeName;
        if (m_szOptionsOverride[0] != '\0') {
            // The sum counts the joining blank, and the - 1 leaves room for the terminator. With a
            // limit of 100, 60 characters of options and an override of 38 fit, as 60 + 1 + 38 =
            // 99. One more character and the logon goes on without the override.
            if (options.size() + 1 + strlen(m_szOptionsOverride) <= DZPMAPI_OVERRIDE_SIZE - 1)
                options += std::string(" ") + m_szOptionsOverride;
            else
                ZPMAPI_TRACE(TR_API, "Error - m_szOptionsOverride is too long to use.\n");
        }

        zpmApiVersionEx apiVersion;
        memset(&apiVersion, 0, sizeof apiVersion);
        apiVersion.stVersion = zpmApiVersionExVersion;
        apiVersion.version = 7;
        apiVersion.release = 1;
        apiVersion.level = 3;
        apiVersion.subLevel = 0;
        zpmInitExIn_t in;
        zpmInitExOut_t out;
        memset(&in, 0, sizeof in);
        memset(&out, 0, sizeof out);
        in.stVersion = zpmInitExInVersion;
        in.apiVersionExP = &apiVersion;
        in.clientNodeNameP = node;
        in.clientPasswordP = pw;
        in.applicationTypeP = const_cast<char *>(kApplicationType);
        in.configfile = const_cast<char *>(optFile);
        // The input structure points into this string, so it must not change or go away before
        // dzpmInitEx returns. When it is empty, the call gets an empty string and not null.
        in.options = &options[0];
        out.stVersion = zpmInitExOutVersion;
        ZPMAPI_TRACE(TR_API, "  ownerName       : %s\n", getNullString(ownerName));
        handle = 0;
        rc = dzpmInitEx(statusP, &handle, &in, &out);
        if (rc == 0) {
            // A return code of 0 can still come with a cancelled session. It is ended here, and
            // the handle is zeroed so that the cleanup below does not end it a second time.
            if (out.infoRC == ZPM_RC_SESSION_CANCELLED) {
                ZPMAPI_TRACE(TR_API, "Terminating a cancelled session infoRC %d\n", out.infoRC);
                dzpmTerminate(statusP, handle);
                handle = 0;
                rc = ZPM_RC_SESSION_CANCELLED;
            } else {
                changePassword = newPw[0] != '\0';
            }
            break;
        }
        char text[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
        dzpmRCMsg(statusP, handle, static_cast<dsInt16_t>(rc), text);
        ZPMAPI_TRACE(TR_API, "ZPMINITEX() failed, rc = %d, infoRC = %d, msg = %s\n", rc, out.infoRC,
                     text);
        // Leaves the loop with rc still set. The change below clears it on success, but is tried
        // only if the open also gave a handle.
        if (rc == ZPM_RC_PASSWORD_EXPIRED) {
            changePassword = true;
            break;
        }
        // Code 137 on pass 0 in generate mode, with no new password supplied, goes round to the
        // callback. The same code in prompt mode leaves the loop and is returned.
        if (!(isAuthFailure(rc) && newPw[0] == '\0' && pwAccess == ZPM_PASSWD_GENERATE &&
              pass == 0))
            break;
    }

    if (changePassword && handle != 0) {
        // An empty newPw means the change comes from an expired password, so rc tells the callback
        // why it is asked. Without an answer rc stays nonzero and the session is ended below.
        if (newPw[0] == '\0') {
            char returned[kPasswordBufSize] = "";
            int cbRc = 0;
            if (pwCallbackP != nullptr)
                cbRc = pwCallbackP(static_cast<short>(rc), pwAccess, pw, node, returned,
                                   kPasswordBufSize, m_szPassword);
            if (returned[0] == '\0')
                rc = cbRc == ZPMAPI_RC_CANCELLED ? ZPMAPI_RC_CANCELLED : rc;
            else
                copyCut(newPw, sizeof newPw, returned);
        }
        if (newPw[0] != '\0') {
            ZPMAPI_TRACE(TR_API,
                         "Calling ZPMCHANGEPW()...\n  zpmHandle   : %#x\n  newPasswordP: %#lx\n",
                         handle, addr(newPw));
            int pwRc = dzpmChangePW(statusP, handle, pw, newPw);
            if (pwRc == 0) {
                ZPMAPI_TRACE(TR_API, "ZPMCHANGEPW() was successful.\n");
                // pw has to follow the change, because it is stored in m_szPassword for the next
                // logon.
                copyCut(pw, sizeof pw, newPw);
                rc = 0;
            } else {
                char text[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
                dzpmRCMsg(statusP, handle, static_cast<dsInt16_t>(pwRc), text);
                ZPMAPI_TRACE(TR_API, "ZPMCHANGEPW() failed, rc = %d, msg = %s\n", pwRc, text);
                rc = pwRc;
            }
        }
    }

    if (rc != 0) {
        // A session that cannot be used is not left behind.
        if (handle != 0) dzpmTerminate(statusP, handle);
        ZPMAPI_TRACE(TR_API, "Exit %s, rc = %d\n", fn, rc);
        return rc;
    }
    // Stored only once the session is usable, so a failed logon keeps the earlier values. If the
    // query below fails, its code is returned while the session stays open under this handle.
    if (handleP != nullptr) *handleP = handle;
    copyCut(m_szOptFile, sizeof m_szOptFile, optFile);
    copyCut(m_szNodeName, sizeof m_szNodeName, node);
    copyCut(m_szPassword, sizeof m_szPassword, pw);
    m_pwCallbackP = pwCallbackP;
    if (sessInfoP != nullptr) {
        rc = dzpmQuerySessInfo(statusP, handle, sessInfoP);
        if (rc != 0) {
            char text[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
            dzpmRCMsg(statusP, handle, static_cast<dsInt16_t>(rc), text);
            ZPMAPI_TRACE(TR_API, "ZPMQUERYSESSINFO() failed, rc = %d, msg = %s\n", rc, text);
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

int DZpmApi::Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP) {
    // Copies are needed because the long Logon writes m_szOptFile from its optFile argument, and
    // snprintf is undefined when source and destination overlap.
    std::string node(m_szNodeName), pw(m_szPassword), opt(m_szOptFile);
    return Logon(statusP, sessInfoP, handleP, node.c_str(), nullptr, nullptr, pw.c_str(), nullptr,
                 opt.c_str(), m_pwCallbackP, 0);
}

int DZpmApi::Logon(DBaseApiStatus *statusP, ApiSessInfo *sessInfoP, dsUint32_t *handleP,
                   ZpmApiLogonInfo_t *infoP, const char *asNodeName) {
    // Logs on with the stored password; infoP->password is not read. A null infoP is replaced by a
    // zeroed structure, which means an empty node name and no callback.
    std::string pw(m_szPassword);
    ZpmApiLogonInfo_t none = {};
    if (infoP == nullptr) infoP = &none;
    return Logon(statusP, sessInfoP, handleP, infoP->nodeName, asNodeName, nullptr, pw.c_str(),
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
