// One object's round trip through the wrappers against the stand-in server
// library (<build>/lib/libApiQX64.so, found by bare name on the search path):
// load, environment, session, filespace, transaction, object send, commit,
// query and restore, end; then the library is unloaded.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/common/DZpmApiDL.h"
#include "agents/common/DZpmApiStatus.h"
#include "agents/common/tests/api_child_run.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Takes one object through a whole session with the API wrappers, from loading the library to
// unloading it, and checks that the bytes restored equal the bytes sent. SetUp runs the test again
// in a child process, because the library is found through the loader's search path; only the
// child creates the store, the node and the client options. The steps of the test depend on each
// other: the session needs the environment, the send needs a transaction, and the restore needs
// the object id that the query returned.
class ApiRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inChildWithLibraryPath(qelotest::buildPath("lib"))) {
            // Returning from SetUp does not stop the test body, so the flag tells the body to
            // return as well.
            parent = true;
            return;
        }
        tmp.emplace("apirt");
        dir = tmp->path();
        // The store has to exist before a node can be added to it.
        ASSERT_EQ(admin("init"), 0);
        ASSERT_EQ(admin("node add NODE1 --password secret1"), 0);
        qelotest::writeFile(dir + "/client.opt",
                            "STOREDIR " + dir + "/store\nNODENAME NODE1\nSERVERNAME APITEST\n");
    }
    int admin(const std::string &args) {
        std::string cmd = qelotest::buildPath("bin/vaultrix-admin") + " --store '" + dir +
                          "/store' " + args + " >/dev/null";
        // Gives back the status from system, which is 0 only when the command ran and succeeded;
        // its normal output is discarded.
        return system(cmd.c_str());
    }
    static void objName(S_zpmObjName &n, const char *ll) {
        // Clears the whole structure first, so the bytes behind the short names are zero.
        memset(&n, 0, sizeof(n));
        snprintf(n.fs, sizeof(n.fs), "%s", "/zevodir");
        snprintf(n.hl, sizeof(n.hl), "%s", "/");
        snprintf(n.ll, sizeof(n.ll), "%s", ll);
        n.objType = ZPM_OBJ_FILE;
    }

    bool parent = false;
    std::optional<qelotest::TempDir> tmp;  // made in the child only
    std::string dir;
};

TEST_F(ApiRoundTrip, SendCommitQueryRestore) {
    if (parent) return;
    DZpmApiStatus *st = ZpmApiStatusObjP;
    gZpmApiObjP = new DZpmApiDL();
    // The reference is valid only until gZpmApiObjP is deleted at the end of the test.
    DZpmApi &api = *gZpmApiObjP;
    ASSERT_EQ(gZpmApiObjP->Setup(), 0);
    // The stand-in keeps its process state in a singleton that it never
    // frees; a second reference keeps it mapped after Cleanup, so the leak
    // checker still sees that state as reachable.
    void *keepMapped = dlopen(ZPMAPI_LIBRARY_NAME, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD never loads anything, so a null here would mean that Setup had not loaded the
    // library under this name.
    ASSERT_NE(keepMapped, nullptr);

    zpmApiVersionEx level;
    memset(&level, 0, sizeof(level));
    level.stVersion = zpmApiVersionExVersion;
    api.dzpmQueryApiVersionEx(st, &level);
    EXPECT_GE(level.version * 10000 + level.release * 1000 + level.level * 100 + level.subLevel,
              71300);

    S_envSetUp env;
    memset(&env, 0, sizeof(env));
    env.stVersion = envSetUpVersion;
    snprintf(env.zpmiConfig, sizeof(env.zpmiConfig), "%s/client.opt", dir.c_str());
    snprintf(env.zpmiLog, sizeof(env.zpmiLog), "%s", dir.c_str());
    snprintf(env.logName, sizeof(env.logName), "%s", "qeloerror.log");
    // Has to come before the session is opened; the 1 is matched by the 1 given to dzpmCleanUp at
    // the end.
    ASSERT_EQ(api.dzpmSetUp(st, 1, &env), 0);

    zpmApiVersionEx apiVer{zpmApiVersionExVersion, 7, 1, 3, 0};
    zpmInitExIn_t in;
    zpmInitExOut_t out;
    memset(&in, 0, sizeof(in));
    memset(&out, 0, sizeof(out));
    in.stVersion = zpmInitExInVersion;
    in.apiVersionExP = &apiVer;
    // Arrays and not literals, because the fields take pointers to writable characters; the
    // structure only points at them, so they must live through the call.
    char node[] = "NODE1", pw[] = "secret1", app[] = "QEL Oracle SUN";
    in.clientNodeNameP = node;
    in.clientPasswordP = pw;
    in.applicationTypeP = app;
    out.stVersion = zpmInitExOutVersion;
    dsUint32_t h = 0;
    ASSERT_EQ(api.dzpmInitEx(st, &h, &in, &out), 0);
    ASSERT_NE(h, 0u);

    S_regFSData reg;
    memset(&reg, 0, sizeof(reg));
    reg.stVersion = regFSDataVersion;
    char fs[] = "/zevodir", fsType[] = "ORACLE";
    reg.fsName = fs;
    reg.fsType = fsType;
    dsInt16_t rc = api.dzpmRegisterFS(st, h, &reg);
    // Both answers leave the filespace usable for the send below.
    EXPECT_TRUE(rc == 0 || rc == ZPM_RC_FS_ALREADY_REGED) << rc;

    // Send one object of two blocks and commit it.
    std::string data(6000, 'x');
    // The letters repeat every 26 bytes, and 4096 is no multiple of 26: the second block starts
    // with 'o', since 4096 % 26 is 14. Swapped or repeated blocks would therefore show in the
    // final comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    S_zpmObjName name;
    objName(name, "/piece_1");
    ASSERT_EQ(api.dzpmBeginTxn(st, h), 0);
    mcBindKey key;
    memset(&key, 0, sizeof(key));
    key.stVersion = mcBindKeyVersion;
    ASSERT_EQ(api.dzpmBindMC(st, h, &name, stBackup, &key), 0);
    ObjAttr attr;
    memset(&attr, 0, sizeof(attr));
    attr.stVersion = ObjAttrVersion;
    // The high half stays 0 from the memset, which is enough for 6000 bytes.
    attr.sizeEstimate.lo = static_cast<dsUint32_t>(data.size());
    char info[] = "stStream";
    attr.objInfo = info;
    // Counts the 8 characters without the null byte, so the query result is later read by its
    // length and not as a C string.
    attr.objInfoLength = sizeof(info) - 1;
    ASSERT_EQ(api.dzpmSendObj(st, h, stBackupMountWait, nullptr, &name, &attr, nullptr), 0);
    for (size_t off = 0; off < data.size(); off += 4096) {
        DataBlk blk;
        memset(&blk, 0, sizeof(blk));
        blk.stVersion = DataBlkVersion;
        // The 6000 bytes go out as one block of 4096 and a last one of 1904.
        blk.bufferLen = static_cast<dsUint32_t>(std::min<size_t>(4096, data.size() - off));
        blk.bufferPtr = &data[off];
        ASSERT_EQ(api.dzpmSendData(st, h, &blk), 0);
    }
    dsStruct64_t sent{}, compressed{}, lanFree{}, dedupSize{};
    int isCompressed = -1, isDedup = -1;
    unsigned char encr = 0xff;
    ASSERT_EQ(api.dzpmEndSendObjEx(st, h, &sent, &compressed, &lanFree, &isCompressed, &encr,
                                   &isDedup, &dedupSize),
              0);
    EXPECT_EQ(sent.hi, 0u);
    EXPECT_EQ(sent.lo, data.size());
    // Starts at 99 so that the 0 checked after the commit must have been written by the call.
    dsUint16_t reason = 99;
    ASSERT_EQ(api.dzpmEndTxn(st, h, ZPM_VOTE_COMMIT, &reason), 0);
    EXPECT_EQ(reason, 0);

    // Query it back: one active record, then the end answer.
    qryBackupData q;
    memset(&q, 0, sizeof(q));
    q.stVersion = qryBackupDataVersion;
    q.objName = &name;
    q.objState = ZPM_ACTIVE;
    ASSERT_EQ(api.dzpmBeginQuery(st, h, qtBackup, &q), 0);
    S_qryRespBackupData resp;
    DataBlk qblk;
    memset(&qblk, 0, sizeof(qblk));
    qblk.stVersion = DataBlkVersion;
    qblk.bufferLen = sizeof(resp);
    qblk.bufferPtr = reinterpret_cast<char *>(&resp);
    // A null last argument leaves out the record conversion; the answer is read straight from resp
    // through the data block.
    ASSERT_EQ(api.dzpmGetNextQObj(st, h, &qblk, nullptr), ZPM_RC_MORE_DATA);
    EXPECT_STREQ(resp.objName.ll, "/piece_1");
    EXPECT_EQ(resp.sizeEstimate.lo, data.size());
    EXPECT_EQ(std::string(resp.objInfo, resp.objInfolen), "stStream");
    // The name matches a single active object, so the second call ends the query and brings no
    // record.
    EXPECT_EQ(api.dzpmGetNextQObj(st, h, &qblk, nullptr), ZPM_RC_FINISHED);
    EXPECT_EQ(api.dzpmEndQuery(st, h), 0);

    // Restore it by its object id.
    dsStruct64_t ids[1] = {resp.objId};
    zpmGetList list;
    memset(&list, 0, sizeof(list));
    list.stVersion = zpmGetListVersion;
    list.numObjId = 1;
    list.objId = ids;
    ASSERT_EQ(api.dzpmBeginGetData(st, h, 1, gtBackup, &list), 0);
    // No data block is given, so this only opens the object; ZPM_RC_MORE_DATA says that its bytes
    // are still to be fetched.
    ASSERT_EQ(api.dzpmGetObj(st, h, &ids[0], nullptr), ZPM_RC_MORE_DATA);
    std::string back;
    std::vector<char> buf(4096);
    for (;;) {
        DataBlk blk;
        memset(&blk, 0, sizeof(blk));
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = static_cast<dsUint32_t>(buf.size());
        blk.bufferPtr = buf.data();
        rc = api.dzpmGetData(st, h, &blk);
        ASSERT_TRUE(rc == ZPM_RC_MORE_DATA || rc == ZPM_RC_FINISHED) << rc;
        // Appended before the end code is tested, because the last call can still bring data;
        // numBytes, not the buffer size, says how much.
        back.append(buf.data(), blk.numBytes);
        if (rc == ZPM_RC_FINISHED) break;
    }
    EXPECT_EQ(back, data);
    EXPECT_EQ(api.dzpmEndGetObj(st, h), 0);
    EXPECT_EQ(api.dzpmEndGetData(st, h), 0);

    // A code's text comes from the library while it is loaded.
    char msg[ZPM_MAX_RC_MSG_LENGTH + 1] = "";
    EXPECT_EQ(api.dzpmRCMsg(st, h, ZPM_RC_NO_MATCH, msg), 0);
    EXPECT_STRNE(msg, "");
    EXPECT_STRNE(msg, ZPMAPI_NOT_LOADED_TEXT);

    // The end mirrors the start: first the session, then the environment, and only then the
    // library that both need.
    EXPECT_EQ(api.dzpmTerminate(st, h), 0);
    EXPECT_EQ(api.dzpmCleanUp(st, 1), 0);
    // Back at 0, so the wrappers left no API call marked as still running.
    EXPECT_EQ(st->m_inApiCall, 0);
    EXPECT_GE(st->m_totalMs, 0.0);

    // The channel's clean-up: unload, delete; later look-ups still answer.
    EXPECT_EQ(gZpmApiObjP->Cleanup(), 0);
    delete gZpmApiObjP;
    gZpmApiObjP = nullptr;
    DZpmApiDL late;
    // This object never ran Setup, so it answers with its own code and fixed text, which replaces
    // the library's text in msg.
    EXPECT_EQ(late.dzpmRCMsg(st, 0, ZPM_RC_NO_MATCH, msg), ZPMAPI_RC_NOT_LOADED);
    EXPECT_STREQ(msg, ZPMAPI_NOT_LOADED_TEXT);
}

}  // namespace
