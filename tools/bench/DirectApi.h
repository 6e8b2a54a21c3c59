// DirectApi.h - the client API driven straight, without libvel: the
// functions bound by name from the library, and a session started as libvel
// starts a channel's session. The benchmark's direct paths (apidrive) and
// its store filler (benchfill) are built on it.
#ifndef TOOLS_BENCH_DIRECTAPI_H
#define TOOLS_BENCH_DIRECTAPI_H

#include <functional>
#include <string>

#include "agents/common/zpmapi.h"

// The functions the direct paths need, bound by name.
// clang-format off
#define DIRECTAPI_FUNCTIONS(X) \
    X(zpmSetUp) \
    X(zpmCleanUp) \
    X(zpmInitEx) \
    X(zpmTerminate) \
    X(zpmQuerySessInfo) \
    X(zpmRegisterFS) \
    X(zpmBindMC) \
    X(zpmBeginTxn) \
    X(zpmSendObj) \
    X(zpmSendData) \
    X(zpmEndSendObjEx) \
    X(zpmEndTxn) \
    X(zpmDeleteObj) \
    X(zpmBeginQuery) \
    X(zpmGetNextQObj) \
    X(zpmEndQuery) \
    X(zpmBeginGetData) \
    X(zpmGetObj) \
    X(zpmGetData) \
    X(zpmEndGetObj) \
    X(zpmEndGetData)
// clang-format on

struct DirectApi {
#define DIRECTAPI_POINTER(name) name##_t name = nullptr;
    DIRECTAPI_FUNCTIONS(DIRECTAPI_POINTER)
#undef DIRECTAPI_POINTER
};

// Loads the library at path and binds every function; false (said on
// standard error) when the library or a function is missing.
bool loadDirectApi(const std::string &path, DirectApi &api, const char *program);

// Who signs in, and with which client options file.
struct DirectLogin {
    std::string config, node, owner, passwordFile;
};

// What both direct tools are told on their command lines: the library (empty:
// the build tree's), who signs in, and the filespace as libvel names it.
struct DirectSite {
    std::string lib, fs;
    DirectLogin login;
};

// Takes one of --lib, --config, --node, --owner, --fs and --password-file
// with its value; false for any other option.
bool directSiteOption(const std::string &opt, const char *value, DirectSite &site);

// The client options, the node, the password file and the filespace are
// named.
bool directSiteComplete(const DirectSite &site);

// One session: the API set-up and the session start, ended (terminate,
// clean-up) when the object goes.
class DirectSession {
public:
    explicit DirectSession(const DirectApi &api) : api_(api) {}
    ~DirectSession();
    DirectSession(const DirectSession &) = delete;
    DirectSession &operator=(const DirectSession &) = delete;

    // Set-up and session start; false after printing the failing call.
    bool start(const DirectLogin &login);
    dsUint32_t handle() const { return handle_; }
    // The server's limit of objects per transaction (0: none); -1 after
    // printing the failing call.
    int maxObjectsPerTxn();

private:
    const DirectApi &api_;
    dsUint32_t handle_ = 0;
    bool setUp_ = false;
};

// Prints "FUNC failed: rc RC" and gives false.
bool directFailed(const char *func, int rc);

// The name libvel gives a piece: {fs, "/", "/" + piece, file}.
void directPieceName(const std::string &fs, const std::string &piece, S_zpmObjName *name);

// Sends len bytes at data as one block of the object being sent; false
// after printing the failing call.
bool directSendBlock(const DirectApi &api, dsUint32_t handle, char *data, size_t len);

// Ends the object being sent; false after printing the failing call.
bool directEndSendObj(const DirectApi &api, dsUint32_t handle);

// Ends the open transaction with vote: true when the server answers 0 with
// reason 0, else false after printing "zpmEndTxn failed: rc RC, reason R".
bool directEndTxn(const DirectApi &api, dsUint32_t handle, dsUint8_t vote);

// Aborts the open transaction of something that cannot be whole; what the
// server answers changes nothing.
void directAbortTxn(const DirectApi &api, dsUint32_t handle);

// Runs the backup query q and hands each answer to each, in the server's
// order; *last is the query's last code (ZPM_RC_FINISHED or
// ZPM_RC_NO_MATCH at its end, another code when it broke off). False after
// printing a failed begin.
bool directQueryEach(const DirectApi &api, dsUint32_t handle, qryBackupData *q,
                     const std::function<void(const S_qryRespBackupData &)> &each, int *last);

#endif
