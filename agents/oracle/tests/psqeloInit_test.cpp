// The older API environment set-up against the stand-in API library: the
// record it fills, the block table it makes, and its answers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloApiCalls.h"
#include "agents/oracle/common/qeloInit.h"
#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"
#include "tests/support/ServerStore.h"
#include "tests/support/TempDir.h"

namespace {

using qelotest::buildDir;

TEST(CallzpmSetUp, FillsTheRecordFromTheOptions) {
    orcObj_t *ctx = static_cast<orcObj_t *>(calloc(1, sizeof(orcObj_t)));
    strcpy(ORC_OPT(ctx, OPT_ZPMI_DIR), "/api/dir");
    strcpy(ORC_OPT(ctx, OPT_ZPMI_ORC_CONFIG), "/api/client.opt");
    strcpy(ORC_OPT(ctx, OPT_ZPMI_LOG), "/api/log");
    S_envSetUp env;
    memset(&env, 'Z', sizeof env);
    FillEnvSetUp(&env, ctx, nullptr);
    EXPECT_EQ(env.stVersion, 4);
    EXPECT_STREQ(env.zpmiDir, "/api/dir");
    EXPECT_STREQ(env.zpmiConfig, "/api/client.opt");
    EXPECT_STREQ(env.zpmiLog, "/api/log");
    EXPECT_STREQ(env.logName, "qeloerror.log");
    EXPECT_EQ(env.argv, nullptr);
    free(ctx);
}

// Each case runs in a process of its own, so the API and the table are new.
TEST(CallzpmSetUp, MakesTheBlockTableAndSetsTheApiUp) {
    ASSERT_NE(dlopen((buildDir() + "/lib/libApiQX64.so").c_str(), RTLD_NOW | RTLD_GLOBAL), nullptr);
    qelotest::TempDir dir;
    ASSERT_EQ(qelotest::ServerStore(dir.file("store")).init().status, 0);
    qelotest::writeFile(dir.file("client.opt"), "STOREDIR " + dir.file("store") + "\n");
    psqeloInit();
    ASSERT_EQ(qeloApiCreate(), 0);
    ASSERT_EQ(qeloApiLoad(), 0);
    orcObj_t *ctx = static_cast<orcObj_t *>(calloc(1, sizeof(orcObj_t)));
    strcpy(ORC_OPT(ctx, OPT_ZPMI_LOG), dir.path().c_str());
    // The error log follows the options file, read again for every line.
    qelotest::writeFile(dir.file("qelo.opt"), "ZPMI_LOG " + dir.path() + "\n");
    setenv("QELO_OPTFILE", dir.file("qelo.opt").c_str(), 1);

    // A client options file the API refuses.
    strcpy(ORC_OPT(ctx, OPT_ZPMI_ORC_CONFIG), dir.file("missing.opt").c_str());
    EXPECT_EQ(CallzpmSetUp(ctx), -1);
    EXPECT_NE(pOrcBlock, nullptr) << "the table is made before the set-up";
    std::string log = qelotest::readFile(dir.file("qeloerror.log"));
    EXPECT_NE(log.find("The client options file is missing"), std::string::npos) << log;

    strcpy(ORC_OPT(ctx, OPT_ZPMI_ORC_CONFIG), dir.file("client.opt").c_str());
    orcBlock_t *table = pOrcBlock;
    EXPECT_EQ(CallzpmSetUp(ctx), 0);
    EXPECT_EQ(pOrcBlock, table) << "an existing table is kept";
    qeloApiCleanUp();
    qeloApiDestroy();
    FreeOrcBlock();
    free(ctx);
}

}  // namespace
