// The checks that open a backup or a restore piece: which refusal wins,
// what each keeps for sbterror and sends to the error log, and that a
// refused open leaves the open piece as it was.
#include "agents/oracle/common/qeloPieceOpen.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "agents/oracle/common/orcObj.h"
#include "agents/oracle/tests/channelProcess.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

using namespace channeltest;
using namespace qelotest;

namespace {

struct OpenCase {
    const char *label;
    bool withContext;
    int16_t state;
    const char *name;
    size_t blockSize;
    qeloBusyReport busyReport;
    qeloPieceOpenCheck outcome;
    const char *message;  // in the error text (and the log line); null: none
    bool logged;          // one error-log line
};

const size_t k4GiB = size_t(1) << 32;
const auto kLog = qeloBusyReport::textAndErrorLog;
const auto kTextOnly = qeloBusyReport::textOnly;
const auto kAccepted = qeloPieceOpenCheck::accepted;
const auto kRefused = qeloPieceOpenCheck::refused;
const auto kBusy = qeloPieceOpenCheck::busy;

const OpenCase kCases[] = {
    {"null context", false, ORC_STATE_READY, "p", 512, kLog, kRefused, nullptr, true},
    {"backup busy: logged", true, ORC_STATE_BACKUP, "p", 512, kLog, kBusy, "KWU2614", true},
    {"restore busy: text only", true, ORC_STATE_RESTORE_EOD, "p", 512, kTextOnly, kBusy, "KWU2614",
     false},
    {"busy before name and size", true, ORC_STATE_QUERY, nullptr, 0, kTextOnly, kBusy, "KWU2614",
     false},
    {"null name", true, ORC_STATE_READY, nullptr, 512, kTextOnly, kRefused, "KWU2539E", true},
    {"block size 0", true, ORC_STATE_CLOSED, "p", 0, kTextOnly, kRefused, "KWU2510E", true},
    {"block size 4 GiB", true, ORC_STATE_READY, "p", k4GiB, kLog, kRefused, "KWU2510E", true},
    {"ready", true, ORC_STATE_READY, "p", 512, kLog, kAccepted, nullptr, false},
    {"closed", true, ORC_STATE_CLOSED, "p", k4GiB - 512, kTextOnly, kAccepted, nullptr, false},
};

class PieceOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, startMessages());
        useOptions(dir, "ZPMI_LOG " + dir.path() + "\n");
    }
    std::vector<std::string> logLines() {
        return linesOf(dir.path() + "/qeloerror.log", getpid(), logMark);
    }
    TempDir dir;
    long logMark = 0;
};

TEST_F(PieceOpen, RefusalsAreReportedAndTouchNothingElse) {
    for (const OpenCase &c : kCases) {
        auto ctx = std::make_unique<orcObj_t>();
        ctx->state = c.state;
        ctx->objBytes = 12345;
        ctx->blockSize = 4096;
        strcpy(ctx->objName.ll, "/open");
        logMark = fileSize(dir.path() + "/qeloerror.log");

        qeloPieceOpenCheck got = qeloCheckPieceOpen(
            c.withContext ? ctx.get() : nullptr, "sbtbackup()", c.name, c.blockSize, c.busyReport);
        EXPECT_EQ(c.outcome, got) << c.label;
        std::vector<std::string> lines = logLines();
        ASSERT_EQ(c.logged ? 1u : 0u, lines.size()) << c.label;
        if (!c.withContext) {
            EXPECT_NE(std::string::npos, lines[0].find("KWU2539E")) << lines[0];
            EXPECT_NE(std::string::npos, lines[0].find("sbtbackup()")) << lines[0];
            EXPECT_NE(std::string::npos, lines[0].find("ctx")) << lines[0];
            continue;
        }
        const std::string text = ctx->errText;
        if (c.message == nullptr) {
            EXPECT_EQ("", text) << c.label;
            EXPECT_EQ(0u, ctx->sbtErrCode) << c.label;
        } else {
            EXPECT_NE(std::string::npos, text.find(c.message)) << c.label << ": " << text;
            EXPECT_EQ(7501u, ctx->sbtErrCode) << c.label;
            if (c.logged) {
                EXPECT_NE(std::string::npos, lines[0].find(text)) << lines[0];
            }
        }
        // The open piece stays as it was.
        EXPECT_EQ(c.state, ctx->state) << c.label;
        EXPECT_EQ(12345u, ctx->objBytes) << c.label;
        EXPECT_EQ(4096u, ctx->blockSize) << c.label;
        EXPECT_STREQ("/open", ctx->objName.ll) << c.label;
    }
}

}  // namespace
