// DirectApi.cpp - the client API bound by name and a session started as
// libvel starts one.
#include "tools/bench/DirectApi.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Reads only the first line of the file. An empty file gives false, while a blank first line gives
// true and an empty password.
bool readPassword(const std::string &path, std::string &out) {
    FILE *f = fopen(path.c_str(), "re");
    if (f == nullptr) return false;
    // The two extra bytes leave room for a line end and the closing NUL after a password of full
    // length.
    char line[ZPM_MAX_PASSWORD_LENGTH + 2] = "";
    bool ok = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    // Cuts at the first CR or LF, so "abc\r\n" becomes "abc"; a line without a line end stays
    // whole.
    line[strcspn(line, "\r\n")] = '\0';
    out = line;
    memset(line, 0, sizeof line);
    return ok;
}

// Text longer than size - 1 characters is cut, and the result still ends in NUL.
void copyText(char *dst, size_t size, const std::string &src) {
    snprintf(dst, size, "%s", src.c_str());
}

}  // namespace

bool loadDirectApi(const std::string &path, DirectApi &api, const char *program) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. The library stays
    // loaded after the return, since the pointers in api lead into it.
    void *lib = dlopen(path.c_str(), RTLD_NOW);
    if (lib == nullptr) {
        fprintf(stderr, "%s: cannot load %s: %s\n", program, path.c_str(), dlerror());
        return false;
    }
// For zpmSetUp this looks up the symbol "zpmSetUp", casts it to zpmSetUp_t and stores it in
// api.zpmSetUp. The return inside leaves loadDirectApi at the first name not found.
#define DIRECTAPI_BIND(name)                                                \
    api.name = reinterpret_cast<name##_t>(dlsym(lib, #name));               \
    if (api.name == nullptr) {                                              \
        fprintf(stderr, "%s: %s lacks " #name "\n", program, path.c_str()); \
        return false;                                                       \
    }
    DIRECTAPI_FUNCTIONS(DIRECTAPI_BIND)
#undef DIRECTAPI_BIND
    return true;
}

bool directSiteOption(const std::string &opt, const char *value, DirectSite &site) {
    // Picks the target field first, so one assignment serves all options; a repeated option
    // overwrites the earlier value. value must not be null, which callers ensure by checking that
    // an argument follows.
    std::string *field = opt == "--lib"             ? &site.lib
                         : opt == "--fs"            ? &site.fs
                         : opt == "--config"        ? &site.login.config
                         : opt == "--node"          ? &site.login.node
                         : opt == "--owner"         ? &site.login.owner
                         : opt == "--password-file" ? &site.login.passwordFile
                                                    : nullptr;
    if (field == nullptr) return false;
    *field = value;
    return true;
}

bool directSiteComplete(const DirectSite &site) {
    // The owner and the library may stay empty; both tools fill in a default library afterwards.
    return !site.login.config.empty() && !site.login.node.empty() &&
           !site.login.passwordFile.empty() && !site.fs.empty();
}

bool directFailed(const char *func, int rc) {
    printf("%s failed: rc %d\n", func, rc);
    return false;
}

void directPieceName(const std::string &fs, const std::string &piece, S_zpmObjName *name) {
    memset(name, 0, sizeof *name);
    copyText(name->fs, sizeof name->fs, fs);
    copyText(name->hl, sizeof name->hl, "/");
    // Piece "P1" gets the low-level name "/P1"; code that compares it with bare handles has to
    // skip that slash.
    copyText(name->ll, sizeof name->ll, "/" + piece);
    name->objType = ZPM_OBJ_FILE;
}

// Undoes only the steps that start completed, in reverse order. The DirectApi is held by reference
// and must outlive the session.
DirectSession::~DirectSession() {
    if (handle_ != 0) api_.zpmTerminate(handle_);
    if (setUp_) api_.zpmCleanUp(1);
}

bool DirectSession::start(const DirectLogin &login) {
    S_envSetUp env;
    memset(&env, 0, sizeof env);
    env.stVersion = envSetUpVersion;
    copyText(env.zpmiConfig, sizeof env.zpmiConfig, login.config);
    int rc = api_.zpmSetUp(1, &env);
    if (rc != 0) return directFailed("zpmSetUp", rc);
    // Set before the password is read, so that each later failure still leads to zpmCleanUp in the
    // destructor.
    setUp_ = true;
    std::string password;
    if (!readPassword(login.passwordFile, password)) {
        printf("cannot read %s\n", login.passwordFile.c_str());
        return false;
    }
    zpmApiVersionEx ver;
    memset(&ver, 0, sizeof ver);
    ver.stVersion = zpmApiVersionExVersion;
    ver.version = 7;
    ver.release = 1;
    ver.level = 3;
    zpmInitExIn_t in;
    zpmInitExOut_t out;
    memset(&in, 0, sizeof in);
    memset(&out, 0, sizeof out);
    in.stVersion = zpmInitExInVersion;
    in.apiVersionExP = &ver;
    in.clientNodeNameP = const_cast<char *>(login.node.c_str());
    in.clientOwnerNameP = const_cast<char *>(login.owner.c_str());
    // The API struct takes a writable pointer, and &password[0] is valid for an empty string too,
    // where it points at the NUL.
    in.clientPasswordP = &password[0];
    in.applicationTypeP = const_cast<char *>("apidrive");
    in.configfile = const_cast<char *>(login.config.c_str());
    in.options = const_cast<char *>("");
    in.sessInitFlags = 3;
    out.stVersion = zpmInitExOutVersion;
    rc = api_.zpmInitEx(&handle_, &in, &out);
    // Overwrites the password before rc is looked at, so success and failure both pass through
    // here.
    std::fill(password.begin(), password.end(), '\0');
    if (rc != 0) {
        // Whatever the failed call left in the handle, zero keeps the destructor from terminating
        // a session that never began.
        handle_ = 0;
        return directFailed("zpmInitEx", rc);
    }
    return true;
}

int DirectSession::maxObjectsPerTxn() {
    ApiSessInfo info;
    memset(&info, 0, sizeof info);
    info.stVersion = ApiSessInfoVersion;
    int rc = api_.zpmQuerySessInfo(handle_, &info);
    if (rc != 0) {
        directFailed("zpmQuerySessInfo", rc);
        return -1;
    }
    return info.maxObjPerTxn;
}

bool directSendBlock(const DirectApi &api, dsUint32_t handle, char *data, size_t len) {
    DataBlk blk;
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    // The length field has 32 bits, so len must fit in it; apidrive caps its blocks at 64 MiB and
    // benchfill sends 4096 bytes.
    blk.bufferLen = static_cast<dsUint32_t>(len);
    blk.bufferPtr = data;
    int rc = api.zpmSendData(handle, &blk);
    return rc == 0 || directFailed("zpmSendData", rc);
}

bool directEndSendObj(const DirectApi &api, dsUint32_t handle) {
    zpmEndSendObjExIn_t endIn;
    zpmEndSendObjExOut_t endOut;
    memset(&endIn, 0, sizeof endIn);
    memset(&endOut, 0, sizeof endOut);
    endIn.stVersion = zpmEndSendObjExInVersion;
    endIn.zpmHandle = handle;
    endOut.stVersion = zpmEndSendObjExOutVersion;
    int rc = api.zpmEndSendObjEx(&endIn, &endOut);
    return rc == 0 || directFailed("zpmEndSendObjEx", rc);
}

bool directEndTxn(const DirectApi &api, dsUint32_t handle, dsUint8_t vote) {
    dsUint16_t reason = 0;
    int rc = api.zpmEndTxn(handle, vote, &reason);
    // A return code of 0 is not enough: a nonzero reason also means the transaction did not end as
    // voted.
    if (rc == 0 && reason == 0) return true;
    printf("zpmEndTxn failed: rc %d, reason %u\n", rc, reason);
    return false;
}

void directAbortTxn(const DirectApi &api, dsUint32_t handle) {
    dsUint16_t reason = 0;
    api.zpmEndTxn(handle, ZPM_VOTE_ABORT, &reason);
}

// True means only that the query began; callers must still check *last to learn whether the list
// is complete. When the begin fails, *last is left untouched.
bool directQueryEach(const DirectApi &api, dsUint32_t handle, qryBackupData *q,
                     const std::function<void(const S_qryRespBackupData &)> &each, int *last) {
    int rc = api.zpmBeginQuery(handle, qtBackup, q);
    if (rc != 0) return directFailed("zpmBeginQuery", rc);
    S_qryRespBackupData resp;
    DataBlk blk;
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    blk.bufferLen = sizeof resp;
    // Every answer lands in this one resp, so the callback must copy what it wants to keep.
    blk.bufferPtr = reinterpret_cast<char *>(&resp);
    for (;;) {
        memset(&resp, 0, sizeof resp);
        resp.stVersion = qryRespBackupDataVersion;
        blk.numBytes = 0;
        rc = api.zpmGetNextQObj(handle, &blk);
        // Only ZPM_RC_MORE_DATA comes with an answer to hand on. Three such codes followed by
        // ZPM_RC_FINISHED call each three times.
        if (rc != ZPM_RC_MORE_DATA) break;
        each(resp);
    }
    // Runs after a broken-off query as well; its own result is not stored, so rc still holds the
    // code that ended the loop.
    api.zpmEndQuery(handle);
    *last = rc;
    return true;
}
