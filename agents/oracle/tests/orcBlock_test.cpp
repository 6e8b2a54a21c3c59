// Per-process block table: the entry of this process, its reuse, growth,
// the master context copy and the reports of a missing entry.
#include <gtest/gtest.h>

#include "agents/oracle/common/orcBlock.h"
#include "agents/oracle/common/qeloInit.h"
#include "agents/oracle/tests/channelProcess.h"
#include "tests/support/TempDir.h"

using namespace channeltest;
using namespace qelotest;

namespace {

// Exercises the global block table through pOrcBlock and arraySize. InitOrcBlock makes the table,
// AddOrcBlock claims an entry under the process id, and the other calls work on that entry until
// DelOrcBlock gives it up. SetUp starts the message system and points the error log at a temporary
// directory, where the tests count the reports of failing calls.
class BlockTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, startMessages());
        psqeloInit();
        logDir = dir.path();
        useOptions(dir, "ZPMI_LOG " + logDir + "\n");
    }
    void TearDown() override {
        // The table is global: one left behind would make the next test's InitOrcBlock answer -1.
        if (pOrcBlock != nullptr) FreeOrcBlock();
    }
    std::vector<std::string> logLines() { return linesOf(logDir + "/qeloerror.log", getpid()); }
    TempDir dir;
    std::string logDir;
};

TEST_F(BlockTable, SecondTableIsRefused) {
    ASSERT_EQ(0, InitOrcBlock());
    orcBlock_t *first = pOrcBlock;
    EXPECT_EQ(-1, InitOrcBlock());
    EXPECT_EQ(first, pOrcBlock);
}

TEST_F(BlockTable, ClaimFindDeleteAndReuse) {
    ASSERT_EQ(0, InitOrcBlock());
    ASSERT_EQ(0, AddOrcBlock());
    EXPECT_EQ(0, SearchOrcBlock(0));
    EXPECT_EQ(static_cast<uint32_t>(getpid()), pOrcBlock[0].blockID);
    ASSERT_NE(nullptr, pOrcBlock[0].strP);
    // Compares all ORC_BLOCK_WORKBUF bytes; a plain string comparison would stop at the first
    // zero.
    EXPECT_EQ(std::string(ORC_BLOCK_WORKBUF, '\0'),
              std::string(pOrcBlock[0].strP, ORC_BLOCK_WORKBUF));

    EXPECT_EQ(0, psqeloPutNodeName("NODE1"));
    orcObj_t *ctx = new orcObj_t();
    ctx->state = ORC_STATE_READY;
    strcpy(ctx->optValues[OPT_QELO_FS], "/fs");
    EXPECT_EQ(0, InsertCtxBlock(ctx));
    ASSERT_NE(nullptr, pOrcBlock[0].orcCtxP);
    EXPECT_NE(ctx, pOrcBlock[0].orcCtxP);  // a copy on the heap
    EXPECT_EQ(0, memcmp(ctx, pOrcBlock[0].orcCtxP, sizeof *ctx));
    EXPECT_EQ(static_cast<uint32_t>(ORC_STATE_READY), pOrcBlock[0].state);

    UpdateOrcBlock(-50, "ZPMSENDOBJ()");
    int16_t rc = 0;
    char fn[30];
    AccessOrcBlock(&rc, fn);
    EXPECT_EQ(-50, rc);
    EXPECT_STREQ("ZPMSENDOBJ()", fn);

    EXPECT_EQ(0, DelOrcBlock());
    // An id of 0 marks the entry as free, which lets the AddOrcBlock below take it again without
    // growing the table.
    EXPECT_EQ(0u, pOrcBlock[0].blockID);
    EXPECT_EQ(nullptr, pOrcBlock[0].orcCtxP);
    EXPECT_STREQ("NODE1", pOrcBlock[0].nodeName);  // node name and buffer stay
    const uint32_t size = arraySize;
    ASSERT_EQ(0, AddOrcBlock());
    EXPECT_EQ(size, arraySize);  // the free entry is reused
    EXPECT_EQ(0, SearchOrcBlock(0));
    EXPECT_TRUE(logLines().empty());
    delete ctx;
}

TEST_F(BlockTable, FullTableGrowsByOne) {
    ASSERT_EQ(0, InitOrcBlock());
    const uint32_t size = arraySize;
    // With no id left at 0 there is no free entry. A table of n entries then becomes n + 1, and
    // this process gets the new last one, index n.
    for (uint32_t i = 0; i < size; ++i) pOrcBlock[i].blockID = 1;  // another process's entries
    ASSERT_EQ(0, AddOrcBlock());
    EXPECT_EQ(size + 1, arraySize);
    EXPECT_EQ(static_cast<int>(size), SearchOrcBlock(0));
    EXPECT_NE(nullptr, pOrcBlock[size].strP);
}

TEST_F(BlockTable, MissingEntryIsReported) {
    ASSERT_EQ(0, InitOrcBlock());
    // No AddOrcBlock ran, so this process has no entry and each of the four calls has to report
    // that.
    EXPECT_EQ(-1, SearchOrcBlock(1));
    EXPECT_EQ(-1, psqeloPutNodeName("N"));
    orcObj_t *ctx = new orcObj_t();
    EXPECT_EQ(0, InsertCtxBlock(ctx));  // nothing stored, only reported
    EXPECT_EQ(nullptr, pOrcBlock[0].orcCtxP);
    delete ctx;
    EXPECT_EQ(2014, DelOrcBlock());
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(4u, lines.size());  // one line per failing call
    // Without the API library the API's text names the code.
    for (int i = 0; i < 3; ++i) EXPECT_NE(std::string::npos, lines[i].find("2014")) << lines[i];
    // DelOrcBlock returns 2014 like the code in the other reports, but its own line carries 110.
    EXPECT_NE(std::string::npos, lines[3].find("110")) << lines[3];
}

TEST_F(BlockTable, FreeReleasesTheTableButKeepsTheSize) {
    ASSERT_EQ(0, InitOrcBlock());
    for (uint32_t i = 0; i < arraySize; ++i) pOrcBlock[i].blockID = 1;
    // Grows the full table by one, so the size kept across FreeOrcBlock differs from the initial
    // one. The next InitOrcBlock uses the grown count, and each entry must start free again.
    ASSERT_EQ(0, AddOrcBlock());
    const uint32_t size = arraySize;
    FreeOrcBlock();
    EXPECT_EQ(nullptr, pOrcBlock);
    EXPECT_EQ(size, arraySize);
    ASSERT_EQ(0, InitOrcBlock());
    for (uint32_t i = 0; i < arraySize; ++i) EXPECT_EQ(0u, pOrcBlock[i].blockID);
}

}  // namespace
