// StandinFixture.cpp - store set-up and API helpers for the stand-in's tests.
#include "standin/api/tests/StandinFixture.h"

#include "standin/api/AdminCommands.h"
#include "tests/support/BuildTree.h"
#include "tests/support/DirectoryTree.h"
#include "tests/support/Files.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vrx_test {

// Gives a test its own store with one node and an options file, binds the library's functions from
// the shared object, and wraps the multi-step API sequences in helpers. The admin commands run
// inside the test process and meet the library only in the store directory, whose path the options
// file carries. SetUp() stops once the library is loaded, so a test calls setUp() before it opens
// a session; FsSessionTest does this and also registers a filespace. Most helpers hand back the
// API's code, so that a test can expect a failure as well as a success.
bool Api::load(std::string &err) {
    std::string path = qelotest::buildPath("lib/libApiQX64.so");
    // RTLD_NOW resolves the library's undefined functions here, so an unmet dependency fails the
    // load with a dlerror text instead of failing at a later call.
    handle = ::dlopen(path.c_str(), RTLD_NOW);
    if (!handle) {
        err = ::dlerror();
        return false;
    }
// Including the function list with this macro makes one dlsym lookup per entry. The first name not
// found ends load() with false and leaves the pointers after it null.
#define ZPM_API_FN(name, ret, params, args)                    \
    name = reinterpret_cast<name##_t>(::dlsym(handle, #name)); \
    if (!name) {                                               \
        err = "missing " #name;                                \
        return false;                                          \
    }
#include "agents/common/zpmApiFunctions.def"
#undef ZPM_API_FN
    return true;
}

std::string sha256Hex(const std::string &data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // n comes back as 32 for SHA-256, which makes 64 hex digits in the result.
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    std::string hex;
    char h[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(h, sizeof h, "%02x", md[i]);
        hex += h;
    }
    return hex;
}

std::vector<std::string> filesIn(const std::string &d) {
    std::vector<std::string> out;
    for (const std::string &name : qelotest::listDirectory(d))
        if (name[0] != '.') out.push_back(name);
    return out;
}

dsmDate noPit() {
    dsmDate d;
    std::memset(&d, 0, sizeof d);
    return d;
}

void StandinTest::SetUp() {
    dir = tmp.path();
    storeDir = dir + "/store";
    optFile = dir + "/client.opt";
    // The store has to be initialised before the node can be added to it, and the node name and
    // password used here are the ones session() logs in with.
    admin({"--store", storeDir, "init"});
    admin({"--store", storeDir, "node", "add", node, "--password", password});
    writeOptions("");
    std::string err;
    ASSERT_TRUE(api.load(err)) << err;
}

void StandinTest::TearDown() {
    // The pointer is still null when load() failed, and TearDown() runs even then.
    if (api.zpmCleanUp) api.zpmCleanUp(1);
}

// An unexpected code fails the test but does not stop it. The result is normal output followed by
// error output, so a test that compares a whole listing also notices a stray message.
std::string StandinTest::admin(const std::vector<std::string> &args, int expectRc) {
    std::ostringstream out, err;
    int rc = vrx::runAdmin(args, out, err);
    EXPECT_EQ(rc, expectRc) << err.str();
    return out.str() + err.str();
}

void StandinTest::writeOptions(const std::string &extra) {
    // Opening the stream truncates the file, so a second call replaces the earlier options, and
    // extra has to hold everything beyond the three standard lines. The stream is flushed when it
    // goes out of scope.
    std::ofstream o(optFile);
    o << "* stand-in client options\nSTOREDIR " << storeDir << "\nNODENAME " << node << "\n"
      << "SERVERNAME VRXTEST\n"
      << extra;
}

int StandinTest::setUp() {
    S_envSetUp env;
    std::memset(&env, 0, sizeof env);
    env.stVersion = envSetUpVersion;
    std::snprintf(env.zpmiConfig, sizeof env.zpmiConfig, "%s", optFile.c_str());
    // The log directory is the test's own, so the local log ends up as api.log beside the store.
    std::snprintf(env.zpmiLog, sizeof env.zpmiLog, "%s", dir.c_str());
    std::snprintf(env.logName, sizeof env.logName, "%s", "api.log");
    return api.zpmSetUp(1, &env);
}

int StandinTest::open(dsUint32_t &h, const char *nodeName, const char *pw, const char *owner,
                      const char *newPassword) {
    zpmApiVersionEx ver{zpmApiVersionExVersion, 7, 1, 3, 0};
    zpmInitExIn_t in;
    zpmInitExOut_t out;
    std::memset(&in, 0, sizeof in);
    std::memset(&out, 0, sizeof out);
    in.stVersion = zpmInitExInVersion;
    // The input block only points at ver and at the caller's strings, so they have to live until
    // zpmInitEx returns. A null newPassword is passed through as a null pointer.
    in.apiVersionExP = &ver;
    in.clientNodeNameP = const_cast<char *>(nodeName);
    in.clientOwnerNameP = const_cast<char *>(owner);
    in.clientPasswordP = const_cast<char *>(pw);
    in.newPasswordP = const_cast<char *>(newPassword);
    in.applicationTypeP = const_cast<char *>("VRX TEST");
    in.sessInitFlags = 3;
    out.stVersion = zpmInitExOutVersion;
    return api.zpmInitEx(&h, &in, &out);
}

dsUint32_t StandinTest::session(const char *owner) {
    dsUint32_t h = 0;
    int rc = open(h, node.c_str(), password.c_str(), owner);
    // These checks do not stop the test: after a failed open the caller still receives h, which is
    // 0 unless the API set it.
    EXPECT_EQ(rc, 0);
    EXPECT_NE(h, 0u);
    return h;
}

int StandinTest::registerFs(dsUint32_t h, const std::string &fs) {
    S_regFSData reg;
    std::memset(&reg, 0, sizeof reg);
    reg.stVersion = regFSDataVersion;
    reg.fsName = const_cast<char *>(fs.c_str());
    reg.fsType = const_cast<char *>("ORACLE");
    return api.zpmRegisterFS(h, &reg);
}

int StandinTest::openObject(dsUint32_t h, const char *fs, const char *hl, const char *ll) {
    S_zpmObjName name;
    std::memset(&name, 0, sizeof name);
    std::snprintf(name.fs, sizeof name.fs, "%s", fs);
    std::snprintf(name.hl, sizeof name.hl, "%s", hl);
    std::snprintf(name.ll, sizeof name.ll, "%s", ll);
    ObjAttr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.stVersion = ObjAttrVersion;
    // No zpmBindMC precedes this call, and nothing ends the object afterwards, so the caller sees
    // the plain answer of zpmSendObj and has to finish or abort the transaction.
    return api.zpmSendObj(h, stBackup, nullptr, &name, &attr, nullptr);
}

int StandinTest::sendObject(dsUint32_t h, const StoredObject &o, const char *owner, size_t block) {
    S_zpmObjName name;
    std::memset(&name, 0, sizeof name);
    std::snprintf(name.fs, sizeof name.fs, "%s", o.fs.c_str());
    std::snprintf(name.hl, sizeof name.hl, "%s", o.hl.c_str());
    std::snprintf(name.ll, sizeof name.ll, "%s", o.ll.c_str());
    name.objType = ZPM_OBJ_FILE;
    mcBindKey key;
    std::memset(&key, 0, sizeof key);
    key.stVersion = mcBindKeyVersion;
    // Bind, send, data and end have to follow in this order. The first non-zero code returns at
    // once and leaves the open transaction for the caller to end, as store() does.
    if (int rc = api.zpmBindMC(h, &name, stBackup, &key)) return rc;
    ObjAttr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.stVersion = ObjAttrVersion;
    std::snprintf(attr.owner, sizeof attr.owner, "%s", owner);
    // Only the low half is filled and the high half stays 0, so the estimate is exact for data
    // below 4 GiB.
    attr.sizeEstimate.lo = static_cast<dsUint32_t>(o.data.size());
    char info[] = "stStream";
    attr.objInfo = info;
    attr.objInfoLength = sizeof info - 1;
    if (int rc = api.zpmSendObj(h, stBackupMountWait, nullptr, &name, &attr, nullptr)) return rc;
    // With block 4096, 10000 bytes go out as 4096, 4096 and 1808. Empty data skips the loop, and
    // the object consists of its start and end calls. block must be above 0, because off advances
    // by it.
    for (size_t off = 0; off < o.data.size(); off += block) {
        DataBlk blk;
        std::memset(&blk, 0, sizeof blk);
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = static_cast<dsUint32_t>(std::min(block, o.data.size() - off));
        blk.bufferPtr = const_cast<char *>(o.data.data() + off);
        if (int rc = api.zpmSendData(h, &blk)) return rc;
    }
    return api.zpmEndSendObj(h);
}

int StandinTest::store(dsUint32_t h, const StoredObject &o, dsUint8_t vote, dsUint16_t *reason,
                       const char *owner) {
    if (int rc = api.zpmBeginTxn(h)) return rc;
    int rc = sendObject(h, o, owner);
    dsUint16_t r = 0;
    // The transaction is ended even when the object failed, otherwise the session would stay
    // inside it. The caller's vote is then replaced by an abort.
    int end = api.zpmEndTxn(h, rc == 0 ? vote : ZPM_VOTE_ABORT, &r);
    if (reason) *reason = r;
    // An error from sending wins over the code of zpmEndTxn, which would hide the cause.
    return rc ? rc : end;
}

std::vector<S_qryRespBackupData> StandinTest::queryBackup(dsUint32_t h, const std::string &fs,
                                                          const std::string &hl,
                                                          const std::string &ll, const char *owner,
                                                          dsUint8_t state, dsmDate pit,
                                                          int *firstRc, int *lastRc) {
    std::vector<S_qryRespBackupData> out;
    S_zpmObjName name;
    std::memset(&name, 0, sizeof name);
    std::snprintf(name.fs, sizeof name.fs, "%s", fs.c_str());
    std::snprintf(name.hl, sizeof name.hl, "%s", hl.c_str());
    std::snprintf(name.ll, sizeof name.ll, "%s", ll.c_str());
    name.objType = ZPM_OBJ_FILE;
    qryBackupData q;
    std::memset(&q, 0, sizeof q);
    q.stVersion = qryBackupDataVersion;
    q.objName = &name;
    q.owner = const_cast<char *>(owner);
    q.objState = state;
    q.pitDate = pit;
    int rc = api.zpmBeginQuery(h, qtBackup, &q);
    // If the query does not start, both outputs get that code and no zpmEndQuery follows.
    // Otherwise firstRc becomes the answer of the first fetch and lastRc the one that ended the
    // loop, so with one match firstRc is ZPM_RC_MORE_DATA and lastRc is the code after it.
    if (firstRc) *firstRc = rc;
    if (lastRc) *lastRc = rc;
    if (rc) return out;
    S_qryRespBackupData resp;
    DataBlk blk;
    std::memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    blk.bufferLen = sizeof resp;
    blk.bufferPtr = reinterpret_cast<char *>(&resp);
    bool first = true;
    while (true) {
        rc = api.zpmGetNextQObj(h, &blk);
        if (first && firstRc) *firstRc = rc;
        first = false;
        if (rc != ZPM_RC_MORE_DATA) break;
        EXPECT_EQ(blk.numBytes, sizeof resp);
        // Each fetch writes into the same resp, so the row is copied before the next call
        // overwrites it.
        out.push_back(resp);
    }
    if (lastRc) *lastRc = rc;
    EXPECT_EQ(api.zpmEndQuery(h), 0);
    return out;
}

int StandinTest::restore(dsUint32_t h, const dsStruct64_t &id, std::string &data, size_t block) {
    data.clear();
    dsStruct64_t ids[1] = {id};
    zpmGetList list;
    std::memset(&list, 0, sizeof list);
    list.stVersion = zpmGetListVersion;
    list.numObjId = 1;
    list.objId = ids;
    if (int rc = api.zpmBeginGetData(h, 1, gtBackup, &list)) return rc;
    int rc = api.zpmGetObj(h, &ids[0], nullptr);
    // ZPM_RC_MORE_DATA is the success answer here. With any other code no object is open, so only
    // the surrounding get is ended.
    if (rc != ZPM_RC_MORE_DATA) {
        api.zpmEndGetData(h);
        return rc;
    }
    std::vector<char> buf(block);
    while (true) {
        DataBlk blk;
        std::memset(&blk, 0, sizeof blk);
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = static_cast<dsUint32_t>(block);
        blk.bufferPtr = buf.data();
        rc = api.zpmGetData(h, &blk);
        if (rc != ZPM_RC_MORE_DATA && rc != ZPM_RC_FINISHED) break;
        // The append comes before the test for the end because the block answered with
        // ZPM_RC_FINISHED can still carry bytes. An error leaves the loop earlier, so data keeps
        // exactly what was delivered before it.
        data.append(buf.data(), blk.numBytes);
        if (rc == ZPM_RC_FINISHED) {
            rc = 0;
            break;
        }
    }
    // Both end calls also run after an error, to leave the session usable. Their own codes are
    // dropped in favour of the transfer's.
    api.zpmEndGetObj(h);
    api.zpmEndGetData(h);
    return rc;
}

void FsSessionTest::SetUp() {
    StandinTest::SetUp();
    // This is the API set-up helper, which differs from the gtest hook SetUp() only in the case of
    // its first letter.
    ASSERT_EQ(setUp(), 0);
    h = session();
    ASSERT_EQ(registerFs(h, "/fs"), 0);
}

std::vector<std::vector<std::string>> StandinTest::objectRows() {
    std::vector<std::vector<std::string>> rows;
    for (const auto &line : qelotest::splitLines(admin({"--store", storeDir, "objects"})))
        rows.push_back(qelotest::splitFields(line, '\t'));
    return rows;
}

}  // namespace vrx_test
