// Harness of the data-path tests (see datapath_harness.h).
#include "tests/e2e/datapath_harness.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agents/common/zpmapi.h"
#include "agents/oracle/common/orcObj.h"
#include "tests/e2e/qeloconf_password.h"
#include "tests/support/Program.h"

namespace dp {

int run(const std::vector<std::string> &argv, std::string *out) {
    qelotest::RunResult r = qelotest::runProgram(argv);
    if (out) *out = r.out;
    return r.status;
}

// A linear congruential generator, so the same size and seed give the same bytes and a test can
// compare without keeping a file. Bits 16 to 23 are used because the low bits of such a generator
// repeat after short periods. With seed 0, x starts at 1, the first step gives 0x41C67EA6 and the
// first byte is 0xC6.
std::vector<unsigned char> pattern(size_t bytes, uint32_t seed) {
    std::vector<unsigned char> v(bytes);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = (unsigned char)(x >> 16);
    }
    return v;
}

// ---- server --------------------------------------------------------------

namespace {

// Loads the API once per process and keeps the handle. RTLD_GLOBAL makes its symbols visible to
// libraries loaded later. A failed load leaves h null, so the next call tries again, and the
// caller can read the reason from dlerror.
void *apiLibrary() {
    static void *h = nullptr;
    if (!h) h = dlopen((buildDir() + "/lib/libApiQX64.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    return h;
}

// F must be the exact function pointer type of the named symbol: the cast is unchecked, and a
// wrong type would only show when the function is called.
template <class F>
F apiFn(const char *name) {
    return reinterpret_cast<F>(dlsym(apiLibrary(), name));
}

}  // namespace

Server::Server(int maxObjectsPerTxn) : tmp_("dpsrv"), dir_(tmp_.path()), store_(dir_) {
    mkdir((dir_ + "/log").c_str(), 0700);
    mkdir((dir_ + "/pw").c_str(), 0700);
    EXPECT_EQ(store_.init().status, 0);
    EXPECT_EQ(store_.addNode({node(), password(), maxObjectsPerTxn}).status, 0);
    unsetenv("ORACLE_HOME");
}

Server::~Server() {
    // Whatever the scenario did, the store must still hold every piece whole.
    store_.expectConsistent();
    if (getenv("DP_KEEP")) tmp_.keep();
}

// The base lines come first and the extra ones after them. The environment variable must be set
// before the channel starts, and since it is process-wide, the Server that called this last is the
// one whose file it names.
void Server::writeOptions(const std::vector<std::string> &extra) const {
    std::string text = "ZPMI_DIR " + buildDir() + "/lib\n" + "ZPMI_LOG " + dir_ + "/log\n" +
                       "ZPMI_ORC_DIR " + buildDir() + "/catalogue\n" + "ZPMI_ORC_CONFIG " + dir_ +
                       "/client.opt\n" + "QELO_FS dpfs\n";
    for (const auto &l : extra) text += l + "\n";
    writeFile(optFile(), text);
    setenv("QELO_OPTFILE", optFile().c_str(), 1);
}

void Server::writeClientOptions(bool generate, const std::string &clientExtra) {
    writeFile(dir_ + "/client.opt", "STOREDIR " + dir_ + "\nNODENAME " + node() +
                                        "\nPASSWORDACCESS " + (generate ? "generate" : "prompt") +
                                        "\nPASSWORDDIR " + dir_ + "/pw\n" + clientExtra);
    // In generate mode the API keeps the node's password from the first
    // change on.
    if (generate) {
        // client.opt has to be written first, because the options file that setPassword builds
        // refers to it.
        EXPECT_EQ(setPassword(true, password()), 0);
    }
}

int Server::setPassword(bool generate, const std::string &pw) {
    const std::string opt = dir_ + "/password.opt";
    std::string text = "ZPMI_DIR " + buildDir() + "/lib\n" + "ZPMI_LOG " + dir_ + "/log\n" +
                       "ZPMI_ORC_DIR " + buildDir() + "/catalogue\n" + "ZPMI_ORC_CONFIG " + dir_ +
                       "/client.opt\n";
    if (!generate)
        text +=
            std::string("QELO_NODE ") + node() + "\nQELO_OWNER dba\nQELO_PSWDPATH " + dir_ + "\n";
    writeFile(opt, text);
    std::string out;
    int status = conf::qeloconfPassword(buildDir(), opt, serverPassword_, pw, generate, dir_, &out);
    EXPECT_EQ(status, 0) << out;
    // Updated only on success, so that the next change offers the password the server really has.
    if (status == 0) serverPassword_ = pw;
    return status;
}

void Server::fault(const std::string &func, int rc, int nth, int count, int reason,
                   long long afterBytes) const {
    qelotest::RunStreams r = store_.addFault({func, rc, nth, count, reason, afterBytes});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

void Server::clearFaults() const {
    EXPECT_EQ(store_.clearFaults().status, 0);
}

std::vector<Server::Object> Server::objects() const {
    std::vector<Object> v;
    for (const auto &f : store_.rows(qelotest::StoreListing::objects)) {
        if (f.size() < 7) continue;
        Object o;
        o.id = atoll(f[0].c_str());
        o.fs = f[1];
        o.hl = f[2];
        o.ll = f[3];
        o.mc = f[4];
        o.state = f[5] == "ACTIVE" ? 1 : 2;
        o.bytes = atoll(f[6].c_str());
        if (o.state == 1) v.push_back(o);
    }
    return v;
}

std::string Server::actlog() const {
    return store_.list(qelotest::StoreListing::actlog).out;
}

void Server::journalOn() const {
    EXPECT_EQ(store_.setJournal(true).status, 0);
}

std::vector<std::string> Server::calls() const {
    std::vector<std::string> v;
    for (const auto &f : store_.rows(qelotest::StoreListing::journal)) {
        if (f.size() < 6) continue;
        std::string call = f[3];
        if (!f[4].empty()) call += " " + f[4];
        v.push_back(call + " -> " + f[5]);
    }
    return v;
}

bool Server::filespace(const std::string &fs, long long *occupancy, long long *dbSize) const {
    for (const auto &f : store_.rows(qelotest::StoreListing::filespaces)) {
        if (f.size() >= 5 && f[1] == fs) {
            *occupancy = atoll(f[3].c_str());
            *dbSize = atoll(f[4].c_str());
            return true;
        }
    }
    return false;
}

void Server::addClass(const std::string &name, int mediaClass) const {
    qelotest::StoreClass mc;
    mc.name = name;
    mc.mediaClass = mediaClass == 0x20 ? "library" : "fixed";
    EXPECT_EQ(store_.addClass(mc).status, 0);
}

void Server::foreignObject(const std::string &ll, const std::string &objInfo,
                           const std::string &mc) const {
    // Written by a process of its own, so that the API environment of the
    // test's channel is not touched.
    pid_t pid = fork();
    // The child leaves through _exit on every path, so it neither runs the test program's exit
    // handlers nor flushes its copied output buffers. Each checked call has its own exit code from
    // 2 to 9, which the parent prints as the step that failed.
    if (pid == 0) {
        S_envSetUp env;
        memset(&env, 0, sizeof env);
        // Each structure is cleared first and given its version afterwards; the other order would
        // wipe the version.
        env.stVersion = envSetUpVersion;
        snprintf(env.zpmiConfig, sizeof env.zpmiConfig, "%s/client.opt", dir_.c_str());
        if (apiFn<zpmSetUp_t>("zpmSetUp")(1, &env) != 0) _exit(2);
        zpmApiVersionEx ver = {zpmApiVersionExVersion, 7, 1, 3, 0};
        zpmInitExIn_t in;
        memset(&in, 0, sizeof in);
        in.stVersion = zpmInitExInVersion;
        in.apiVersionExP = &ver;
        char app[] = "foreign";
        in.applicationTypeP = app;
        std::string cfg = dir_ + "/client.opt";
        in.configfile = const_cast<char *>(cfg.c_str());
        zpmInitExOut_t out;
        memset(&out, 0, sizeof out);
        out.stVersion = zpmInitExOutVersion;
        dsUint32_t h = 0;
        if (apiFn<zpmInitEx_t>("zpmInitEx")(&h, &in, &out) != 0) _exit(3);
        S_regFSData reg;
        memset(&reg, 0, sizeof reg);
        reg.stVersion = regFSDataVersion;
        char fs[] = "/dpfs", type[] = "ORACLE";
        reg.fsName = fs;
        reg.fsType = type;
        apiFn<zpmRegisterFS_t>("zpmRegisterFS")(h, &reg);
        S_zpmObjName name;
        memset(&name, 0, sizeof name);
        strcpy(name.fs, fs);
        strcpy(name.hl, "/");
        snprintf(name.ll, sizeof name.ll, "%s", ll.c_str());
        name.objType = ZPM_OBJ_FILE;
        mcBindKey key;
        memset(&key, 0, sizeof key);
        key.stVersion = mcBindKeyVersion;
        if (apiFn<zpmBindMC_t>("zpmBindMC")(h, &name, stBackup, &key) != 0) _exit(4);
        if (apiFn<zpmBeginTxn_t>("zpmBeginTxn")(h) != 0) _exit(5);
        ObjAttr attr;
        memset(&attr, 0, sizeof attr);
        attr.stVersion = ObjAttrVersion;
        // The whole 255-byte buffer is sent whatever the length of objInfo: the rest is zeros, and
        // text beyond 254 characters is cut.
        char info[255] = {0};
        snprintf(info, sizeof info, "%s", objInfo.c_str());
        attr.objInfoLength = sizeof info;
        attr.objInfo = info;
        attr.mcNameP = mc.empty() ? nullptr : const_cast<char *>(mc.c_str());
        if (apiFn<zpmSendObj_t>("zpmSendObj")(h, stBackupMountWait, nullptr, &name, &attr, nullptr))
            _exit(6);
        char data[512] = {1};
        DataBlk blk = {DataBlkVersion, sizeof data, 0, data};
        if (apiFn<zpmSendData_t>("zpmSendData")(h, &blk) != 0) _exit(7);
        if (apiFn<zpmEndSendObj_t>("zpmEndSendObj")(h) != 0) _exit(8);
        dsUint16_t reason = 0;
        // The object becomes part of the store only with this commit; ending the send alone does
        // not complete the transaction.
        if (apiFn<zpmEndTxn_t>("zpmEndTxn")(h, ZPM_VOTE_COMMIT, &reason) != 0) _exit(9);
        apiFn<zpmTerminate_t>("zpmTerminate")(h);
        apiFn<zpmCleanUp_t>("zpmCleanUp")(1);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "foreign object: step " << WEXITSTATUS(status);
}

// ---- channel -------------------------------------------------------------

Rman::Rman() {}

Rman::~Rman() {
    if (started_) end();
    free(ctx_);
    // The next test's channel starts in a library of its own, as in a
    // process of its own: the test flags a channel's options set stay
    // behind with this one.
    if (lib_) dlclose(lib_);
}

// Goes through RMAN's order of calls: load the library, sbtinit for the function table and context
// size, allocate the area, then sbtinit2. Both option files and QELO_OPTFILE must be in place
// before this. A second call after end() reuses the loaded library but gets a new context area.
bool Rman::start() {
    if (!lib_) {
        // The library loads the API by bare name; a copy already loaded under
        // that name is the one it gets.
        if (!apiLibrary()) {
            ADD_FAILURE() << "cannot load the stand-in API: " << dlerror();
            return false;
        }
        std::string vel = buildDir() + "/lib/libvel.so";
        lib_ = dlopen(vel.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib_) {
            ADD_FAILURE() << "cannot load " << vel << ": " << dlerror();
            return false;
        }
    }
    auto init =
        reinterpret_cast<int (*)(bserc *, sbtItem_t *, sbtItem_t **)>(dlsym(lib_, "sbtinit"));
    if (!init) return false;
    bserc se = {0, 0};
    sbtItem_t in[1] = {{SBTINIT_IN_END, nullptr}};
    sbtItem_t *out = nullptr;
    if (init(&se, in, &out) != 0) {
        ADD_FAILURE() << "sbtinit failed: " << se.oer << " " << se.rc;
        return false;
    }
    uint64_t ctxSize = 0;
    // The answer is a list of typed items closed by an end mark, so the items are picked by type
    // and may come in any order.
    for (sbtItem_t *it = out; it && it->type != SBTINIT_OUT_END; ++it) {
        if (it->type == SBTINIT_OUT_FUNCTABLE) ft_ = static_cast<sbt_mms_fptr *>(it->value);
        if (it->type == SBTINIT_OUT_CTXSIZE) ctxSize = *static_cast<uint64_t *>(it->value);
    }
    // state(), handle() and restoreData read the area as an orcObj_t, so a smaller size would make
    // them read past its end.
    if (!ft_ || ctxSize < sizeof(orcObj_t)) return false;
    free(ctx_);
    ctx_ = malloc(ctxSize);
    memset(ctx_, 0xA5, ctxSize);  // RMAN's area is not zeroed
    uint64_t level = 0, vsn = 0x0200;
    sbtItem_t in2[3] = {{SBTINIT2_IN_TRACELEVEL, &level},
                        {SBTINIT2_IN_CLIENTVSN, &vsn},
                        {SBTINIT2_IN_END, nullptr}};
    if (ft_->sbtinit2(ctx_, 0, in2, nullptr) != 0) return false;
    // Set only after sbtinit2 has succeeded, so that end() does not call sbtend on a context that
    // was never opened.
    started_ = true;
    return true;
}

void *Rman::sym(const char *name) const {
    return lib_ ? dlsym(lib_, name) : nullptr;
}

void Rman::end() {
    if (started_) ft_->sbtend(ctx_, 0);
    started_ = false;
}

// Needs a successful start(), since it calls through the function table. It reports the channel's
// latest error, so it has to be called before another channel call replaces it.
uint64_t Rman::code() const {
    uint64_t c = 0;
    char *native = nullptr, *utf8 = nullptr;
    ft_->sbterror(ctx_, 0, &c, &native, &utf8);
    return c;
}

std::string Rman::text() const {
    uint64_t c = 0;
    char *native = nullptr, *utf8 = nullptr;
    ft_->sbterror(ctx_, 0, &c, &native, &utf8);
    return native ? native : "";
}

// Looks straight into the library's context, because the SBT interface has no call for this. The
// tests and libvel must therefore be built with the same orcObj_t layout.
int Rman::state() const {
    return static_cast<orcObj_t *>(ctx_)->state;
}
uint32_t Rman::handle() const {
    return static_cast<orcObj_t *>(ctx_)->zpmHandle;
}

int Rman::backup(const std::string &name, size_t blockSize, size_t maxSize, uint32_t copy) {
    char db[] = "DPDB";
    uint64_t dbid = 42, ft = 1;
    // The items point to local variables, so the list is valid only during the call.
    sbtItem_t list[4] = {
        {SBTOBJ_DBNAME, db}, {SBTOBJ_DBID, &dbid}, {SBTOBJ_FILETYPE, &ft}, {SBTOBJ_END, nullptr}};
    return ft_->sbtbackup(ctx_, 0, const_cast<char *>(name.c_str()), list, blockSize, maxSize, copy,
                          0);
}
int Rman::write(const void *buf) {
    return ft_->sbtwrite2(ctx_, 0, const_cast<void *>(buf));
}
int Rman::restore(const std::string &name, size_t blockSize) {
    return ft_->sbtrestore(ctx_, 0, const_cast<char *>(name.c_str()), blockSize);
}
int Rman::read(void *buf) {
    return ft_->sbtread2(ctx_, 0, buf);
}
int Rman::close(uint64_t flags) {
    return ft_->sbtclose2(ctx_, flags);
}
// The names are taken by value, so the pointers refer to strings that live until the call returns.
// The closing null tells the library where the array ends.
int Rman::info(std::vector<std::string> names, sbtItem_t **answer) {
    std::vector<char *> v;
    for (auto &n : names) v.push_back(const_cast<char *>(n.c_str()));
    v.push_back(nullptr);
    return ft_->sbtinfo2(ctx_, 0, v.data(), answer);
}
int Rman::remove(std::vector<std::string> names) {
    std::vector<char *> v;
    for (auto &n : names) v.push_back(const_cast<char *>(n.c_str()));
    v.push_back(nullptr);
    return ft_->sbtremove2(ctx_, 0, v.data());
}

// data must be a whole number of blocks, since a write passes no length and the library reads a
// full block: 24576 bytes at 4096 make six writes. Empty data gives an open and a close with no
// write. After a failure the channel is not closed here, so code() and text() still describe the
// failing call, and the caller has to close.
int Rman::backupData(const std::string &name, size_t blockSize,
                     const std::vector<unsigned char> &data, uint32_t copy) {
    if (backup(name, blockSize, 0, copy) != 0) return -1;
    for (size_t off = 0; off < data.size(); off += blockSize)
        if (write(data.data() + off) != 0) return -1;
    return close(0);
}

int Rman::restoreData(const std::string &name, size_t blockSize, std::vector<unsigned char> *data) {
    data->clear();
    if (restore(name, blockSize) != 0) return -1;
    std::vector<unsigned char> buf(blockSize);
    for (;;) {
        auto *o = static_cast<orcObj_t *>(ctx_);
        // A read does not say how many bytes it delivered, so the count comes from the growth of
        // objBytes. If it goes from 4096 to 5096, only the first 1000 bytes of the buffer are
        // appended and the stale rest is left out.
        uint64_t before = o->objBytes;
        int rc = read(buf.data());
        if (rc != 0) {
            // The end of the piece arrives as a failing read with its own code; any other code is
            // a real error and returns with the channel still open.
            if (code() != SBT_ERR_EOF) return -1;
            break;
        }
        data->insert(data->end(), buf.begin(), buf.begin() + (long)(o->objBytes - before));
    }
    return close(0);
}

// ---- fixture -------------------------------------------------------------

void ChannelTest::start(bool generate, const std::vector<std::string> &extra,
                        const std::string &clientExtra) {
    server_.writeClientOptions(generate, clientExtra);
    server_.writeOptions(extra);
    // ASSERT_TRUE leaves only this function, but Google Test skips the test body when SetUp had a
    // fatal failure, so a test that starts its channel there does not run without one.
    ASSERT_TRUE(rman_.start());
}

// The result points into objs_, which the next call replaces, so it must not be kept across calls.
// Only the low-level name is compared; with several matches the first one listed is returned.
const Server::Object *ChannelTest::find(const std::string &ll) {
    objs_ = server_.objects();
    for (const auto &o : objs_)
        if (o.ll == ll) return &o;
    return nullptr;
}

}  // namespace dp
