// Filespace registration and update, and catalogue messages in the server's
// activity log, sent at once or queued, against the stand-in server.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "agents/common/qarnutil.h"
#include "agents/common/tests/qarnSessionFixture.h"

namespace {

class ServerLog : public qarntest::QarnSession {
protected:
    // Builds a zeroed attribute block around the text. The length is carried separately and
    // excludes the terminating null; info has to fit into fsInfo, as it is copied without a check.
    static zpmFSAttr attributes(const char *info) {
        zpmFSAttr a;
        memset(&a, 0, sizeof a);
        a.fsInfoLength = static_cast<dsUint16_t>(strlen(info));
        memcpy(a.fsInfo, info, a.fsInfoLength);
        return a;
    }
    std::vector<std::vector<std::string>> actlog() {
        return server->rows(qelotest::StoreListing::actlog);
    }
    // Returns a copy of the first match, because the list ends with this call. A failed query
    // gives a zeroed record, so a year other than 0 proves both that the filespace was found and
    // that its date is set.
    S_qryRespFSData filespace(const char *fs) {
        CLinkedList<S_qryRespFSData> list;
        S_qryRespFSData none;
        memset(&none, 0, sizeof none);
        if (qryFilespaces(st, h, 0, fs, "ORACLE", nullptr, list, msg, 1) != 0) return none;
        return *list.getFirst();
    }

    char msg[QARN_MSG_SIZE];
};

TEST_F(ServerLog, FilespaceRegistrationAndBackupDates) {
    QARN_CHILD_ONLY();
    // The leading :: selects the global function, past any fixture member of the same name.
    EXPECT_EQ(::registerFs(st, msg, h, "/fs1", "ORACLE", attributes("QEL for Oracle")), 0);
    // Registering the same filespace again also returns 0 and must not add a second row.
    EXPECT_EQ(::registerFs(st, msg, h, "/fs1", "ORACLE", attributes("QEL for Oracle")), 0);
    std::vector<std::vector<std::string>> fs = server->rows(qelotest::StoreListing::filespaces);
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0][1], "/fs1");
    EXPECT_EQ(fs[0][2], "ORACLE");
    EXPECT_EQ(filespace("/fs1").backStartDate.year, 0);

    EXPECT_EQ(updateFsBackupDate(st, msg, h, "/fs1", attributes("x"), ZPM_FSUPD_BACKSTARTDATE), 0);
    EXPECT_NE(filespace("/fs1").backStartDate.year, 0);
    // Setting the start date leaves the completion date empty; each action updates its own date.
    EXPECT_EQ(filespace("/fs1").backCompleteDate.year, 0);
    EXPECT_EQ(updateFsBackupDate(st, msg, h, "/fs1", attributes("x"), ZPM_FSUPD_BACKCOMPLETEDATE),
              0);
    EXPECT_NE(filespace("/fs1").backCompleteDate.year, 0);

    // Both dates at once is no valid action: refused before the API.
    ASSERT_EQ(server->setJournal(true).status, 0);
    // A known text in the buffer shows that the refusal leaves the message alone, unlike the API
    // failures below, which fill it.
    strcpy(msg, "unchanged");
    EXPECT_EQ(updateFsBackupDate(st, msg, h, "/fs1", attributes("x"), 24), QARN_RC_INVALID);
    EXPECT_STREQ(msg, "unchanged");
    // An empty journal proves that the refused update made no API call.
    EXPECT_TRUE(server->rows(qelotest::StoreListing::journal).empty());

    EXPECT_EQ(updateFsBackupDate(st, msg, h, "/nofs", attributes("x"), ZPM_FSUPD_BACKSTARTDATE),
              QARN_RC_API_FAILED);
    EXPECT_NE(std::string(msg).find("not registered"), std::string::npos) << msg;
    fault("zpmRegisterFS", ZPM_RC_STORE_ERROR);
    EXPECT_EQ(::registerFs(st, msg, h, "/fs2", "ORACLE", attributes("")), QARN_RC_API_FAILED);
    EXPECT_NE(std::string(msg).find("store"), std::string::npos) << msg;
}

TEST_F(ServerLog, MessagesGoOutWithTheirSeverityAndIdentifier) {
    QARN_CHILD_ONLY();
    ASSERT_EQ(writeQarnServerLog(st, msg, h, 4), 0);
    ASSERT_EQ(writeQarnServerLog(st, msg, h, 286, "GOLD"), 0);
    ASSERT_EQ(writeQarnServerLog(st, msg, h, 6, 12), 0);
    // A number without a catalogue text is no error: the call returns 0 and logs a fallback text
    // with severity 0, under an identifier still built from the number.
    ASSERT_EQ(writeQarnServerLog(st, msg, h, 9999), 0);
    // Severity, message id, application, text.
    const std::vector<std::vector<std::string>> expected = {
        {"2", "KWU0004", "", "An internal processing error has been detected."},
        {"0", "KWU0286", "", "Deleting the policy of management class GOLD."},
        {"0", "KWU0006", "", ""},  // a text of one word: sent empty
        {"0", "KWU9999", "", "Unable to  retrieve message from catalog"},
    };
    std::vector<std::vector<std::string>> got = actlog();
    // Must stop the test on a mismatch, as the loop indexes got by the size of expected.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;

    fault("zpmLogEventEx", ZPM_RC_LOG_REFUSED);
    EXPECT_EQ(writeQarnServerLog(st, msg, h, 4), QARN_RC_API_FAILED);
    EXPECT_NE(std::string(msg).find("refused"), std::string::npos) << msg;
}

TEST_F(ServerLog, QueuedMessagesAreSentInOrderAndKeptOnFailure) {
    QARN_CHILD_ONLY();
    CLinkedList<s_qarnMsgList> queue;
    ASSERT_EQ(cacheMsgForQarnServerLog(&queue, 286, "FIRST"), 0);
    ASSERT_EQ(cacheMsgForQarnServerLog(&queue, 286, "SECOND"), 0);
    ASSERT_EQ(cacheMsgForQarnServerLog(&queue, 4), 0);
    // A text the queue element cannot hold is refused.
    EXPECT_EQ(cacheMsgForQarnServerLog(&queue, 286, std::string(3000, 'L').c_str()),
              QARN_RC_NO_MEMORY);
    // Still three: the refused text left no partial element behind.
    EXPECT_EQ(queue.getCount(), 3);

    // The fault hits the second send. FIRST is logged and leaves the queue, while SECOND and the
    // message after it stay, so 3 - 1 = 2 remain with SECOND at the head.
    fault("zpmLogEventEx", ZPM_RC_LOG_REFUSED, 2);
    EXPECT_EQ(writeCachedMsgs(st, msg, h, &queue), QARN_RC_API_FAILED);
    ASSERT_EQ(queue.getCount(), 2);
    EXPECT_NE(std::string(queue.getFirst()->text).find("SECOND"), std::string::npos);
    ASSERT_EQ(actlog().size(), 1u);

    // Sent again, the failed message goes out whole.
    EXPECT_EQ(writeCachedMsgs(st, msg, h, &queue), 0);
    EXPECT_EQ(queue.getCount(), 0);
    std::vector<std::vector<std::string>> got = actlog();
    // One row from the failed run plus two from the retry: nothing is sent twice or lost.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0][3], "Deleting the policy of management class FIRST.");
    EXPECT_EQ(got[1][3], "Deleting the policy of management class SECOND.");
    // Message 4 keeps its severity 2 through the queue, the same as when it is sent at once.
    EXPECT_EQ(got[2][0], "2");
    // Sending an empty queue succeeds.
    EXPECT_EQ(writeCachedMsgs(st, msg, h, &queue), 0);
}

}  // namespace
