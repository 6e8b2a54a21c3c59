// Fixture of the server-object tests: a fresh stand-in server store with
// node NODE1, the API library loaded through the process's access object
// (each test runs in a child whose search path holds <build>/lib), the API
// environment set up and one open session; with helpers that store objects
// and set fault rules, and the store driven through its admin tool
// (server).
#ifndef AGENTS_COMMON_TESTS_QARNSESSIONFIXTURE_H
#define AGENTS_COMMON_TESTS_QARNSESSIONFIXTURE_H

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
#include "common/nls/nlsObject.h"
#include "qelo_build_config.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/ServerStore.h"
#include "tests/support/TempDir.h"

// First statement of every test body: the parent only waits for the child.
#define QARN_CHILD_ONLY()   \
    do {                    \
        if (parent) return; \
    } while (0)

namespace qarntest {

class QarnSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inChildWithLibraryPath(qelotest::buildPath("lib"))) {
            parent = true;  // the child ran the body; QARN_CHILD_ONLY skips it here
            return;
        }
        tmp.emplace("qarntest");
        dir = tmp->path();
        server.emplace(dir + "/store");
        ASSERT_EQ(server->init().status, 0);
        ASSERT_EQ(server->addNode({"NODE1", "secret1", maxObjectsPerTxn()}).status, 0);
        qelotest::writeFile(dir + "/client.opt",
                            "STOREDIR " + dir + "/store\nNODENAME NODE1\n" + clientOptions());
        startMessages();
        if (!loadsApi()) return;
        gZpmApiObjP = new DZpmApiDL();
        ASSERT_EQ(gZpmApiObjP->Setup(), 0);
        // The stand-in keeps its process state in a singleton it never
        // frees; a second reference keeps it mapped after Cleanup.
        keepMapped = dlopen(ZPMAPI_LIBRARY_NAME, RTLD_NOW | RTLD_NOLOAD);
        S_envSetUp env;
        memset(&env, 0, sizeof env);
        env.stVersion = envSetUpVersion;
        snprintf(env.zpmiConfig, sizeof env.zpmiConfig, "%s/client.opt", dir.c_str());
        snprintf(env.zpmiLog, sizeof env.zpmiLog, "%s", dir.c_str());
        snprintf(env.logName, sizeof env.logName, "%s", "api.log");
        ASSERT_EQ(api().dzpmSetUp(st, 1, &env), 0);
        h = logon();
        ASSERT_NE(h, 0u);
    }
    void TearDown() override {
        if (parent) return;
        if (gZpmApiObjP != nullptr) {
            if (h != 0) api().dzpmTerminate(st, h);
            api().dzpmCleanUp(st, 1);
            gZpmApiObjP->Cleanup();
            delete gZpmApiObjP;
            gZpmApiObjP = nullptr;
        }
        nlterm();
        destroyNlsGlobalObject();
    }

    virtual int maxObjectsPerTxn() const { return 256; }
    // False: the test loads the API itself (nothing is loaded or set up).
    virtual bool loadsApi() const { return true; }
    virtual std::string clientOptions() const { return ""; }

    static DZpmApi &api() { return *gZpmApiObjP; }

    static void startMessages() {
        nlsOutRoutine_t routines[NLS_NUM_SEVERITIES] = {};
        newNlsGlobalObject(routines, 0);
        nlsReturnInfo_t info;
        memset(&info, 0, sizeof info);
        nlinit("qelo.cat", 10, QELO_INSTALL_DIR, ctUtlAppl, 1, 1, 1, &info, "qelo.cat");
    }

    // A session of NODE1 with an owner (empty: none); 0 on failure.
    dsUint32_t logon(const char *owner = "") {
        zpmApiVersionEx ver = {zpmApiVersionExVersion, 7, 1, 3, 0};
        zpmInitExIn_t in;
        zpmInitExOut_t out;
        memset(&in, 0, sizeof in);
        memset(&out, 0, sizeof out);
        in.stVersion = zpmInitExInVersion;
        in.apiVersionExP = &ver;
        char node[] = "NODE1", pw[] = "secret1", app[] = "QEL Oracle SUN";
        std::string own = owner;
        in.clientNodeNameP = node;
        in.clientOwnerNameP = own.empty() ? nullptr : &own[0];
        in.clientPasswordP = pw;
        in.applicationTypeP = app;
        out.stVersion = zpmInitExOutVersion;
        dsUint32_t handle = 0;
        return api().dzpmInitEx(st, &handle, &in, &out) == 0 ? handle : 0;
    }

    // Makes API function call answer rc on its nth call (count calls).
    void fault(const std::string &call, int rc, int nth = 1, int count = 1, int reason = 0) {
        ASSERT_EQ(server->addFault({call, rc, nth, count, reason}).status, 0);
    }

    static S_zpmObjName name(const std::string &fs, const std::string &hl, const std::string &ll) {
        S_zpmObjName n;
        memset(&n, 0, sizeof n);
        snprintf(n.fs, sizeof n.fs, "%s", fs.c_str());
        snprintf(n.hl, sizeof n.hl, "%s", hl.c_str());
        snprintf(n.ll, sizeof n.ll, "%s", ll.c_str());
        n.objType = ZPM_OBJ_FILE;
        return n;
    }

    int registerFs(const std::string &fs, const char *type = "ORACLE") {
        S_regFSData reg;
        memset(&reg, 0, sizeof reg);
        reg.stVersion = regFSDataVersion;
        reg.fsName = const_cast<char *>(fs.c_str());
        reg.fsType = const_cast<char *>(type);
        return api().dzpmRegisterFS(st, h, &reg);
    }

    // One object of the name in a transaction of its own; 0 or the code.
    int store(const std::string &fs, const std::string &hl, const std::string &ll,
              const char *owner = "", size_t bytes = 100) {
        S_zpmObjName n = name(fs, hl, ll);
        int rc = api().dzpmBeginTxn(st, h);
        if (rc != 0) return rc;
        mcBindKey key;
        memset(&key, 0, sizeof key);
        key.stVersion = mcBindKeyVersion;
        ObjAttr attr;
        memset(&attr, 0, sizeof attr);
        attr.stVersion = ObjAttrVersion;
        snprintf(attr.owner, sizeof attr.owner, "%s", owner);
        attr.sizeEstimate.lo = static_cast<dsUint32_t>(bytes);
        std::string data(bytes, 'd');
        DataBlk blk;
        memset(&blk, 0, sizeof blk);
        blk.stVersion = DataBlkVersion;
        blk.bufferLen = static_cast<dsUint32_t>(bytes);
        blk.bufferPtr = &data[0];
        dsUint16_t reason = 0;
        if ((rc = api().dzpmBindMC(st, h, &n, stBackup, &key)) != 0 ||
            (rc = api().dzpmSendObj(st, h, stBackup, nullptr, &n, &attr, nullptr)) != 0 ||
            (rc = api().dzpmSendData(st, h, &blk)) != 0 ||
            (rc = api().dzpmEndSendObj(st, h)) != 0) {
            api().dzpmEndTxn(st, h, ZPM_VOTE_ABORT, &reason);
            return rc;
        }
        return api().dzpmEndTxn(st, h, ZPM_VOTE_COMMIT, &reason);
    }

    bool parent = false;
    std::optional<qelotest::TempDir> tmp;  // made in the child only
    std::string dir;
    std::optional<qelotest::ServerStore> server;  // dir/store; in the child only
    DBaseApiStatus *st = ZpmApiStatusObjP;
    dsUint32_t h = 0;
    void *keepMapped = nullptr;
};

}  // namespace qarntest

#endif
