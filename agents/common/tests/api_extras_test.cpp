// The API access extras against the stand-in server: the complete logon
// with its password paths, filespace registration, return-code texts and
// their activity-log copies, the level check, and the record conversion of
// the next-object call.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/common/CLog.h"
#include "agents/common/QELSRecords.h"
#include "agents/common/tests/qarnSessionFixture.h"
#include "tests/support/Files.h"
#include "tests/support/SecretWipes.h"

namespace {

using qarntest::QarnSession;

// Scripted password callback: hands out the next answer, records the codes
// and where the logon kept its current password and wants the answer.
struct Answers {
    std::vector<std::string> passwords;
    int result = 0;
    std::vector<int> codes;
    struct Buffers {
        const void *current, *answer;
        unsigned int answerSize;
    };
    std::vector<Buffers> buffers;
};
Answers answers;

int scriptedCallback(short rc, int, char *current, char *, char *buf, unsigned int size, char *) {
    answers.codes.push_back(rc);
    answers.buffers.push_back({current, buf, size});
    std::string pw;
    if (!answers.passwords.empty()) {
        pw = answers.passwords.front();
        answers.passwords.erase(answers.passwords.begin());
    }
    snprintf(buf, size, "%s", pw.c_str());
    return answers.result;
}

class ApiExtras : public QarnSession {
protected:
    // Fixes the node to NODE1 and leaves the unused arguments null, so the cases differ only in
    // passwords and callback. The caller has to log off a handle from a successful logon.
    int fullLogon(const char *password, const char *newPassword, DZpmPwCallback_t cb,
                  dsUint32_t &handle, ApiSessInfo *info = nullptr) {
        return api().Logon(st, info, &handle, "NODE1", nullptr, nullptr, password, newPassword,
                           nullptr, cb, 0);
    }
};

TEST_F(ApiExtras, LogonPasswordPaths) {
    QARN_CHILD_ONLY();
    ApiSessInfo info;
    // Starts at a nonzero value that no logon has given out, so a later check shows what Logon
    // itself wrote.
    dsUint32_t handle = 99;
    ASSERT_EQ(fullLogon("secret1", nullptr, nullptr, handle, &info), 0);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(info.stVersion, ApiSessInfoVersion);
    EXPECT_STREQ(info.id, "NODE1");
    EXPECT_STREQ(api().getRvkNode(), "NODE1");
    EXPECT_EQ(api().Logoff(st, handle), 0);

    struct Case {
        const char *label;
        const char *password;
        std::vector<std::string> callbackAnswers;
        int callbackResult;
        bool withCallback;
        int rc;
    };
    // The last two rows differ in what the callback returns: 0 lets the logon go on with the
    // supplied password, while ZPMAPI_RC_CANCELLED comes back unchanged as the result of Logon.
    const Case cases[] = {
        {"wrong password is refused", "wrong", {}, 0, false, ZPM_RC_AUTH_FAILURE},
        {"no password and no callback", "", {}, 0, false, ZPM_RC_AUTH_FAILURE},
        {"callback supplies the password", "", {"secret1"}, 0, true, 0},
        {"callback cancelled", "", {}, ZPMAPI_RC_CANCELLED, true, ZPMAPI_RC_CANCELLED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        answers = Answers();
        answers.passwords = c.callbackAnswers;
        answers.result = c.callbackResult;
        handle = 99;
        EXPECT_EQ(
            fullLogon(c.password, nullptr, c.withCallback ? scriptedCallback : nullptr, handle),
            c.rc);
        if (c.rc == 0) {
            EXPECT_NE(handle, 0u);
            // One entry means the callback was asked exactly once, and with the authentication
            // failure code, not the expiry code.
            EXPECT_EQ(answers.codes, std::vector<int>{ZPM_RC_AUTH_FAILURE});
            api().Logoff(st, handle);
        } else {
            // The handle was 99 before the call, so a failed logon has to reset it and not merely
            // leave it alone.
            EXPECT_EQ(handle, 0u);
        }
    }
}

TEST_F(ApiExtras, ExpiredPasswordIsChanged) {
    QARN_CHILD_ONLY();
    ASSERT_EQ(server->expireNode("NODE1").status, 0);
    dsUint32_t handle = 0;
    // The callback is asked for the new password with code 52.
    answers = Answers();
    answers.passwords = {"second2"};
    ASSERT_EQ(fullLogon("secret1", nullptr, scriptedCallback, handle), 0);
    EXPECT_EQ(answers.codes, std::vector<int>{ZPM_RC_PASSWORD_EXPIRED});
    api().Logoff(st, handle);

    // A given new password is set at once.
    ASSERT_EQ(fullLogon("second2", "third3", nullptr, handle), 0);
    api().Logoff(st, handle);
    EXPECT_EQ(fullLogon("second2", nullptr, nullptr, handle), ZPM_RC_AUTH_FAILURE);
    ASSERT_EQ(fullLogon("third3", nullptr, nullptr, handle), 0);
    api().Logoff(st, handle);

    // Expired again, and the callback gives no new password: 52, no session.
    ASSERT_EQ(server->expireNode("NODE1").status, 0);
    answers = Answers();
    EXPECT_EQ(fullLogon("third3", nullptr, scriptedCallback, handle), ZPM_RC_PASSWORD_EXPIRED);
    EXPECT_EQ(handle, 0u);
}

TEST_F(ApiExtras, LogonWipesItsPasswordsHoweverItEnds) {
    QARN_CHILD_ONLY();
    struct Case {
        const char *label;
        const char *password;
        std::vector<std::string> callbackAnswers;
        int callbackResult;
        bool expired;
        int rc;
    };
    const Case cases[] = {
        {"the callback's password is taken", "", {"secret1"}, 0, false, 0},
        {"the callback's password is refused", "", {"wrong"}, 0, false, ZPM_RC_AUTH_FAILURE},
        {"the callback cancels", "", {}, ZPMAPI_RC_CANCELLED, false, ZPMAPI_RC_CANCELLED},
        {"the expired password is changed", "secret1", {"second2"}, 0, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.expired) {
            ASSERT_EQ(server->expireNode("NODE1").status, 0);
        }
        answers = Answers();
        answers.passwords = c.callbackAnswers;
        answers.result = c.callbackResult;
        dsUint32_t handle = 0;
        qelotest::SecretWipes wipes;
        EXPECT_EQ(fullLogon(c.password, nullptr, scriptedCallback, handle), c.rc);
        if (handle != 0) api().Logoff(st, handle);
        ASSERT_FALSE(answers.buffers.empty());
        for (const Answers::Buffers &b : answers.buffers) {
            EXPECT_TRUE(wipes.wiped(b.current, DZPMAPI_PASSWORD_SIZE));
            EXPECT_TRUE(wipes.wiped(b.answer, b.answerSize));
        }
    }
}

TEST_F(ApiExtras, FilespaceRegistrationTreatsExistingAsDone) {
    QARN_CHILD_ONLY();
    S_regFSData reg;
    memset(&reg, 0, sizeof reg);
    reg.stVersion = regFSDataVersion;
    char fs[] = "/extras", type[] = "ORACLE";
    reg.fsName = fs;
    reg.fsType = type;
    EXPECT_EQ(api().registerFilespace(st, h, &reg), 0);
    // The same registration a second time still gives 0, so callers need no check of their own for
    // an existing filespace.
    EXPECT_EQ(api().registerFilespace(st, h, &reg), 0);
    fault("zpmRegisterFS", ZPM_RC_STORE_ERROR);
    // Only the existing filespace is turned into success; another error, here a store error, comes
    // back as it is.
    EXPECT_EQ(api().registerFilespace(st, h, &reg), ZPM_RC_STORE_ERROR);
}

TEST_F(ApiExtras, ReturnCodeTexts) {
    QARN_CHILD_ONLY();
    char full[1025];
    unsigned int fullLen = 0;
    ASSERT_EQ(api().AgtZpmRCMsg(st, h, ZPM_RC_WILL_ABORT, full, sizeof full, &fullLen), 0);
    char cut[10];
    unsigned int cutLen = 0;
    ASSERT_EQ(api().AgtZpmRCMsg(st, h, ZPM_RC_WILL_ABORT, cut, sizeof cut, &cutLen), 0);
    EXPECT_EQ(std::string(cut), std::string(full).substr(0, 9));
    EXPECT_EQ(cutLen, strlen(full));

    char text[1025];
    unsigned int len = 7;
    EXPECT_EQ(api().GetApiError(st, h, 0, text, sizeof text, &len, nullptr), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(len, 0u);

    // Without a text from the API the fixed text stands in, with a newline.
    fault("zpmRCMsg", ZPM_RC_STORE_ERROR);
    api().GetApiError(st, h, ZPM_RC_CHECK_REASON_CODE, text, sizeof text, &len, nullptr);
    EXPECT_STREQ(text, "no text returned for QARN Api error 2302\n");
    EXPECT_EQ(len, 41u);
    std::vector<std::vector<std::string>> log = server->rows(qelotest::StoreListing::actlog);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0][0], "0");
    EXPECT_EQ(log[0][1], "MSG");
    EXPECT_EQ(log[0][3], "no text returned for QARN Api error 2302");
}

TEST_F(ApiExtras, ApiErrorsGoToTheActivityLogWhenOneIsSet) {
    QARN_CHILD_ONLY();
    api().LogApiError(st, h, ZPM_RC_WILL_ABORT, "sendPiece");  // no activity log: trace only
    CLog activity;
    ASSERT_EQ(activity.SetLogName((dir + "/activity.log").c_str()), 0);
    logClass = &activity;
    api().LogApiError(st, h, ZPM_RC_WILL_ABORT, "sendPiece");
    // Code 0 is no error and must leave no line; the last check of this test looks for it.
    api().LogApiError(st, h, 0, "sendPiece");
    // The global pointer refers to a local object, so it is reset before that object goes out of
    // scope.
    logClass = nullptr;
    char expected[1025];
    api().AgtZpmRCMsg(st, h, ZPM_RC_WILL_ABORT, expected, sizeof expected, nullptr);
    std::string got = qelotest::readFile(dir + "/activity.log");
    EXPECT_NE(got.find(" error 157 returned from sendPiece: " + std::string(expected) + "\n"),
              std::string::npos)
        << got;
    EXPECT_EQ(got.find("error 0"), std::string::npos);
}

TEST_F(ApiExtras, OptionsOverrideIsBounded) {
    QARN_CHILD_ONLY();
    DZpmApi::SetOptionsOverride("-SERVERNAME=OTHER");
    EXPECT_STREQ(DZpmApi::m_szOptionsOverride, "-SERVERNAME=OTHER");
    // A text of 1025 characters is refused as a whole and not cut, so the earlier override stays
    // in force.
    DZpmApi::SetOptionsOverride(std::string(1025, 'x').c_str());
    EXPECT_STREQ(DZpmApi::m_szOptionsOverride, "-SERVERNAME=OTHER");
    dsUint32_t handle = 0;
    // The override is applied at logon, so the session options queried next must show OTHER as the
    // server name.
    ASSERT_EQ(fullLogon("secret1", nullptr, nullptr, handle), 0);
    optStruct opts;
    ASSERT_EQ(api().dzpmQuerySessOptions(st, handle, &opts), 0);
    EXPECT_STREQ(opts.serverName, "OTHER");
    api().Logoff(st, handle);
    // The override is static and would otherwise carry over into later logons of the same process.
    DZpmApi::SetOptionsOverride("");
}

TEST_F(ApiExtras, AuthFailureCodes) {
    QARN_CHILD_ONLY();
    for (int code : {137, 168, 169}) EXPECT_EQ(DZpmApi::isAuthFailure(code), 1) << code;
    // An expired password, 52, does not count as an authentication failure, and 136 checks the
    // value just below 137.
    for (int code : {0, 52, 136, 2302}) EXPECT_EQ(DZpmApi::isAuthFailure(code), 0) << code;
    // Starts non-empty so that the check below sees the callback overwrite it.
    char buf[8] = "x";
    EXPECT_EQ(DZpmApi::defaultPWCallback(137, 0, nullptr, nullptr, buf, sizeof buf, nullptr), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(ApiExtras, NextObjectConvertsTheRecordOnRequest) {
    QARN_CHILD_ONLY();
    ASSERT_EQ(registerFs("/conv"), 0);
    ASSERT_EQ(store("/conv", "/hl", "/ll1", "oracle"), 0);
    S_zpmObjName n = name("/conv", "/*", "/*");
    qryBackupData q;
    memset(&q, 0, sizeof q);
    q.stVersion = qryBackupDataVersion;
    q.objName = &n;
    q.objState = ZPM_ACTIVE;
    ASSERT_EQ(api().dzpmBeginQuery(st, h, qtBackup, &q), 0);
    S_qryRespBackupData resp;
    memset(&resp, 0, sizeof resp);
    resp.stVersion = qryRespBackupDataVersion;
    DataBlk blk;
    memset(&blk, 0, sizeof blk);
    blk.stVersion = DataBlkVersion;
    // The buffer has to hold a whole record; the same call with a length of 100 is refused further
    // down.
    blk.bufferLen = sizeof resp;
    blk.bufferPtr = reinterpret_cast<char *>(&resp);
    QELS_qryRespBackupData copy;
    // Passing copy asks for the conversion; a record was delivered when the code is
    // ZPM_RC_MORE_DATA.
    ASSERT_EQ(api().dzpmGetNextQObj(st, h, &blk, &copy), ZPM_RC_MORE_DATA);
    EXPECT_STREQ(copy.objName.fs, "/conv");
    EXPECT_STREQ(copy.objName.ll, "/ll1");
    EXPECT_STREQ(copy.owner, "oracle");
    EXPECT_STREQ(copy.mcName, "STANDARD");
    EXPECT_EQ(copy.objId.lo, resp.objId.lo);
    EXPECT_EQ(memcmp(copy.restoreOrderExt, resp.restoreOrderExt, sizeof copy.restoreOrderExt), 0);
    // And back to the API's form.
    S_qryRespBackupData back;
    ASSERT_EQ(CopyApiQryRespBackupData(&back, &copy), 1);
    // The comparison covers the whole structure and back starts uninitialised, so the conversion
    // has to fill every byte, unused tails of the names included.
    EXPECT_EQ(memcmp(&back, &resp, sizeof back), 0);
    Free_qel_qryRespBackupData(copy);
    // A data block too small for a whole record is not converted.
    blk.bufferLen = 100;
    EXPECT_NE(api().dzpmGetNextQObj(st, h, &blk, &copy), ZPM_RC_MORE_DATA);
    EXPECT_EQ(api().dzpmEndQuery(st, h), 0);
}

class OldApiLevel : public QarnSession {
    std::string clientOptions() const override { return "APILEVEL 7.1.2.9\n"; }
};

TEST_F(OldApiLevel, LevelCheck) {
    QARN_CHILD_ONLY();
    zpmApiVersionEx v;
    EXPECT_EQ(api().checkCompatibility(st, &v), ZPMAPI_RC_LEVEL_TOO_LOW);
    // The version is filled in even when the check fails, so a caller can report the level it
    // found.
    EXPECT_EQ(v.level, 2);
}

TEST_F(ApiExtras, LevelCheckPassesAtTheProductLevel) {
    QARN_CHILD_ONLY();
    zpmApiVersionEx v;
    EXPECT_EQ(api().checkCompatibility(st, &v), 0);
    // Each part takes one decimal digit: 7, 1, 3 and 0 give 7000 + 100 + 30 + 0 = 7130.
    EXPECT_EQ(v.version * 1000 + v.release * 100 + v.level * 10 + v.subLevel, 7130);
}

}  // namespace
