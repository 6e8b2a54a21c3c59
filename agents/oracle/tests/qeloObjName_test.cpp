// Naming of the server object of a piece.
#include "agents/oracle/common/qeloObjName.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "agents/oracle/common/orcObj.h"

namespace {

// Turns piece names into server object names and checks the name parts, the object type and the
// return code. The first test takes the filespace from the options in the context, the second
// passes it as an argument, and the third checks the filespace attributes.
struct NameCase {
    const char *label;
    std::string piece;
    short rc;
    std::string ll;
};

TEST(ObjectName, PieceNameBecomesLowLevelName) {
    const NameCase cases[] = {
        {"plain", "db_1_1", 0, "/db_1_1"},
        {"empty", "", 0, "/"},
        {"pattern characters kept as written", "a*b?", 0, "/a*b?"},
        {"255 characters fill the field", std::string(255, 'x'), 0, "/" + std::string(255, 'x')},
        {"256 characters are refused, not cut", std::string(256, 'x'), qeloObjNameTooLong, ""},
    };
    // Zeroed memory leaves every option an empty string; only the filespace is then set.
    orcObj_t *ctx = static_cast<orcObj_t *>(calloc(1, sizeof(orcObj_t)));
    strcpy(ORC_OPT(ctx, OPT_QELO_FS), "/zevodir");
    for (const auto &c : cases) {
        // The 'Z' bytes expose a field that the call leaves untouched, and make sure that the
        // empty name after a refusal was really written.
        memset(&ctx->objName, 'Z', sizeof ctx->objName);
        EXPECT_EQ(psqeloFillObjName(ctx, c.piece.c_str()), c.rc) << c.label;
        EXPECT_EQ(std::string(ctx->objName.ll), c.ll) << c.label;
        if (c.rc == 0) {
            EXPECT_STREQ(ctx->objName.fs, "/zevodir") << c.label;
            EXPECT_STREQ(ctx->objName.hl, "/") << c.label;
            EXPECT_EQ(ctx->objName.objType, 1) << c.label;
        } else {
            EXPECT_STREQ(ctx->objName.fs, "") << c.label << ": a refused name leaves no name";
        }
    }
    free(ctx);
}

TEST(ObjectName, OlderCallsNameWithTheGivenFilespace) {
    S_zpmObjName n;
    EXPECT_EQ(psfillObjName("p1", "/fs1", &n), 0);
    EXPECT_STREQ(n.fs, "/fs1");
    EXPECT_STREQ(n.hl, "/");
    EXPECT_STREQ(n.ll, "/p1");
    EXPECT_EQ(n.objType, 1);
    // Only the code is checked here, since n still held the name of p1 before this call.
    EXPECT_EQ(psfillObjName(std::string(256, 'y').c_str(), "/fs1", &n), qeloObjNameTooLong);
}

TEST(ObjectName, FilespaceAttributes) {
    zpmFSAttr a;
    memset(&a, 'Z', sizeof a);
    psqeloInitFSAttrib(&a);
    EXPECT_STREQ(a.fsInfo, "QEL for Oracle");
    // 14 counts the characters of the text without its terminating zero.
    EXPECT_EQ(a.fsInfoLength, 14);
}

}  // namespace
