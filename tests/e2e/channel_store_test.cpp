// The channel's pieces on the stand-in server store: a channel process that
// RMAN allocates again and again keeps every piece it stored, and a store
// that cannot be read fails the call instead of taking a stored piece for
// missing (a backup that pushes it aside, an info that misses it, a removal
// that says it is not there).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <random>

#include "agents/oracle/common/sbtapi.h"
#include "tests/e2e/channel_site.h"

using namespace ch;
using namespace qelotest;

namespace {

const size_t kBlock = 16384;

std::string pieceBytes(unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(3 * kBlock, '\0');  // every piece of one size
    for (char &c : bytes) c = static_cast<char>(gen());
    return bytes;
}

// One process that RMAN gives channel after channel: sbtinit ... sbtend,
// each time with the client API library loaded anew (nothing else holds it).
class Reallocated : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, site.initStatus());
        ASSERT_EQ(0, site.addNode());
        site.enter();
        lib = dlopen((buildDir() + "/lib/libvel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, lib) << dlerror();
        init = reinterpret_cast<decltype(init)>(dlsym(lib, "sbtinit"));
        ASSERT_NE(nullptr, init);
    }
    void TearDown() override { free(area); }

    // A fresh channel; the library's bare-name load of the API finds the
    // copy loaded here, which is then let go, so that sbtend unloads it.
    bool openChannel() {
        const std::string api = buildDir() + "/lib/libApiQX64.so";
        void *held = dlopen(api.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (held == nullptr) return false;
        bserc se = {0, 0};
        sbtItem_t in[] = {{SBTINIT_IN_END, nullptr}};
        sbtItem_t *out = nullptr;
        int rc = init(&se, in, &out);
        dlclose(held);
        if (rc != 0) return false;
        uint64_t size = 0;
        for (sbtItem_t *it = out; it->type != SBTINIT_OUT_END; ++it) {
            if (it->type == SBTINIT_OUT_FUNCTABLE) ft = static_cast<sbt_mms_fptr *>(it->value);
            if (it->type == SBTINIT_OUT_CTXSIZE) size = *static_cast<uint64_t *>(it->value);
        }
        free(area);
        area = calloc(1, size);
        uint64_t level = 0, vsn = 0x0200;
        sbtItem_t in2[] = {{SBTINIT2_IN_TRACELEVEL, &level},
                           {SBTINIT2_IN_CLIENTVSN, &vsn},
                           {SBTINIT2_IN_END, nullptr}};
        return ft->sbtinit2(area, 0, in2, nullptr) == 0;
    }
    bool closeChannel() {
        bool ok = ft->sbtend(area, 0) == 0;
        const std::string api = buildDir() + "/lib/libApiQX64.so";
        return ok && dlopen(api.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr;
    }
    bool backup(const std::string &piece, const std::string &bytes) {
        char db[] = "CHDB";
        uint64_t dbid = 7, type = 1;
        sbtItem_t objs[] = {{SBTOBJ_DBNAME, db},
                            {SBTOBJ_DBID, &dbid},
                            {SBTOBJ_FILETYPE, &type},
                            {SBTOBJ_END, nullptr}};
        if (ft->sbtbackup(area, 0, const_cast<char *>(piece.c_str()), objs, kBlock, 0, 1, 0) != 0)
            return false;
        for (size_t off = 0; off < bytes.size(); off += kBlock)
            if (ft->sbtwrite2(area, 0, const_cast<char *>(bytes.data() + off)) != 0) return false;
        return ft->sbtclose2(area, 0) == 0;
    }
    // The piece's bytes, or "failed".
    std::string restore(const std::string &piece) {
        if (ft->sbtrestore(area, 0, const_cast<char *>(piece.c_str()), kBlock) != 0)
            return "failed";
        std::string got;
        std::string buf(kBlock, '\0');
        while (ft->sbtread2(area, 0, &buf[0]) == 0) got += buf;
        ft->sbtclose2(area, 0);
        return got;
    }

    Site site;
    void *lib = nullptr;
    decltype(&::sbtinit) init = nullptr;
    sbt_mms_fptr *ft = nullptr;
    void *area = nullptr;
};

TEST_F(Reallocated, EveryChannelKeepsItsPieces) {
    const int kPieces = 6;
    for (int i = 0; i < kPieces; ++i) {
        ASSERT_TRUE(openChannel()) << i;
        EXPECT_TRUE(backup("piece" + std::to_string(i), pieceBytes(i))) << i;
        ASSERT_TRUE(closeChannel()) << "the API library stays loaded after sbtend";
    }
    ASSERT_TRUE(openChannel());
    for (int i = 0; i < kPieces; ++i)
        EXPECT_TRUE(restore("piece" + std::to_string(i)) == pieceBytes(i)) << "piece" << i;
    char one[] = "piece0";
    char *names[] = {one, nullptr};
    EXPECT_EQ(0, ft->sbtremove2(area, 0, names));
    ASSERT_TRUE(closeChannel());
    ASSERT_TRUE(openChannel());
    for (int i = 1; i < kPieces; ++i)
        EXPECT_TRUE(restore("piece" + std::to_string(i)) == pieceBytes(i)) << "piece" << i;
    ASSERT_TRUE(closeChannel());
}

// The store's lookup of the filespace fails once in each sbtdrive process.
class UnreadableStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, site.initStatus());
        ASSERT_EQ(0, site.addNode());
        writeFile(site.path("first"), pieceBytes(1));
        writeFile(site.path("second"), pieceBytes(2));
        RunResult r =
            site.sbtdrive({"--block-size", "16384", "backup", "kept", site.path("first")});
        ASSERT_EQ(0, r.status) << r.out;
    }
    RunResult failingLookup(const std::vector<std::string> &args) {
        return site.sbtdrive(
            args, {{"VRX_STORE_FAULTS", "fail:1:FROM filespaces WHERE node = ?1 AND name = ?2"}});
    }
    void expectKeptWhole() {
        RunResult r =
            site.sbtdrive({"--block-size", "16384", "restore", "kept", site.path("back")});
        ASSERT_EQ(0, r.status) << r.out;
        EXPECT_TRUE(readFile(site.path("back")) == pieceBytes(1));
        RunStreams objs = site.server().list(StoreListing::objects);
        EXPECT_EQ(1u, qelotest::count(objs.out, "\t/kept\t")) << objs.out;
    }
    Site site;
};

TEST_F(UnreadableStore, CallsFailAndTheStoredPieceStays) {
    struct Step {
        const char *label;
        std::vector<std::string> args;
    };
    const Step steps[] = {
        {"backup of the stored name",
         {"--block-size", "16384", "backup", "kept", site.path("second")}},
        {"info", {"info", "kept"}},
        {"remove", {"remove", "kept"}},
    };
    for (const Step &s : steps) {
        RunResult r = failingLookup(s.args);
        EXPECT_EQ(1, r.status) << s.label << ":\n" << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("no such piece")) << s.label << ":\n" << r.out;
        expectKeptWhole();
    }
}

}  // namespace
