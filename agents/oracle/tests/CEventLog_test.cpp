// Activity-log sender against fake API entry points: what is sent where,
// in which form, and how a refusal ends the sending of the queue.
#include "agents/oracle/common/CEventLog.h"

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/common/DZpmApiDL.h"

namespace {

// Replaces the static API entry points with fakes that record each event-log send and hand back
// scripted answers, then checks what CEventLog passed to them. The tests build a CEventLog in an
// inner block, so its destructor has already sent whatever was queued when the checks after the
// block run. The recorded sends and the pending answers are globals shared by the fakes and the
// tests, and SetUp empties both before each test.
struct Sent {
    unsigned handle;
    unsigned logType;
    unsigned severity;
    std::string msgId, text, appName, platform, version;
};
std::vector<Sent> g_sent;
// Used from the front; once it is empty the fake answers 0, so a test lists answers only up to its
// last refusal.
std::vector<dsInt16_t> g_answers;  // answers of the event-log call, in turn

dsInt16_t fakeLog(dsUint32_t h, zpmLogExIn_t *in, zpmLogExOut_t *) {
    // Recorded before the answer is chosen, so a refused send counts in g_sent as well. The
    // strings are copied and can be compared after the sender has gone.
    g_sent.push_back({h, in->logType, in->severity, in->appMsgID, in->message, in->appName,
                      in->osPlatform, in->appVersion});
    if (g_answers.empty()) return 0;
    dsInt16_t rc = g_answers.front();
    g_answers.erase(g_answers.begin());
    return rc;
}
// Its wording differs from that of fakeRcMsgEx, so the recorded text shows which of the two
// lookups supplied it.
dsInt16_t fakeRcMsg(dsUint32_t, dsInt16_t rc, char *msg) {
    sprintf(msg, "local text %d", rc);
    return 0;
}
dsInt16_t fakeRcMsgEx(zpmRCMsgIn_t *in, zpmRCMsgOut_t *out) {
    sprintf(out->msg, "server text %d", in->rc);
    return 0;
}

class EventLog : public ::testing::Test {
protected:
    void SetUp() override {
        gZpmApiObjP = new DZpmApiDL();
        DZpmApi::m_fnzpmLogEventExP = fakeLog;
        DZpmApi::m_fnzpmRCMsgP = fakeRcMsg;
        DZpmApi::m_fnzpmRCMsgExP = fakeRcMsgEx;
        g_sent.clear();
        g_answers.clear();
        pid_ = "(" + std::to_string(getpid()) + ")";
    }
    void TearDown() override {
        DZpmApi::ClearPointers();
        delete gZpmApiObjP;
        gZpmApiObjP = nullptr;
    }
    std::string pid_;
};

TEST_F(EventLog, ApiCodeGoesToEachLogInItsForm) {
    struct Case {
        const char *label;
        unsigned handle, logType;
        // Runs parallel to texts. Log type 2 gives two sends, local (1) before server (0); with
        // handle 0 the server send drops out and only {1} remains.
        std::vector<unsigned> types;  // log types of the sends, in order
        std::vector<std::string> texts;
    } cases[] = {
        {"both logs", 7, 2, {1, 0}, {"local text 2019", "server text 2019"}},
        {"server only", 7, 0, {0}, {"server text 2019"}},
        {"local only", 7, 1, {1}, {"local text 2019"}},
        {"no session: local only", 0, 2, {1}, {"local text 2019"}},
    };
    for (const auto &c : cases) {
        // SetUp runs once for the whole table of cases, so sends of the previous case must be
        // dropped here.
        g_sent.clear();
        {
            CEventLog log("test()");
            log.initNodeName("NODE1");
            log.logApiMsg(c.handle, c.logType, 3, 2019);
        }
        // Must stop the test on a mismatch, because the loop below indexes types and texts by the
        // number of sends.
        ASSERT_EQ(g_sent.size(), c.types.size()) << c.label;
        for (size_t i = 0; i < g_sent.size(); ++i) {
            EXPECT_EQ(g_sent[i].logType, c.types[i]) << c.label;
            EXPECT_EQ(g_sent[i].text, "QEL for Oracle: " + pid_ + ": => (NODE1) " + c.texts[i])
                << c.label;
            EXPECT_EQ(g_sent[i].severity, 3u) << c.label;
            EXPECT_EQ(g_sent[i].msgId, "KWU0599") << c.label;
            EXPECT_EQ(g_sent[i].appName, "QEL Oracle SUN") << c.label;
            EXPECT_EQ(g_sent[i].platform, "64bit") << c.label;
            EXPECT_EQ(g_sent[i].version, "7.1.3.0") << c.label;
        }
    }
}

TEST_F(EventLog, QueuedMessagesUseTheCatalogueFormWithoutApplication) {
    {
        CEventLog log("test()");
        log.initNodeName("NODE1");
        log.queueApiMsg(5, 2, 0, 121);
        EXPECT_TRUE(g_sent.empty()) << "queued, not sent";
    }
    ASSERT_EQ(g_sent.size(), 2u) << "the destructor sends the queue";
    EXPECT_EQ(g_sent[0].logType, 1u);
    // Unlike the direct form, which has "=> (NODE1)", the queued form has no blank after the
    // arrow.
    EXPECT_EQ(g_sent[0].text, "QEL for Oracle: " + pid_ + ": =>(NODE1) local text 121");
    EXPECT_EQ(g_sent[1].logType, 0u);
    EXPECT_EQ(g_sent[1].text, "QEL for Oracle: " + pid_ + ": =>(NODE1) server text 121");
    for (const auto &s : g_sent) {
        EXPECT_EQ(s.appName, "");
        EXPECT_EQ(s.platform, "");
        EXPECT_EQ(s.version, "");
    }
}

TEST_F(EventLog, RefusalStopsTheQueue) {
    // The first record is accepted and the second gets 2041. The second was still recorded, which
    // makes two sends, and the third never reaches the fake.
    g_answers = {0, 2041};
    {
        CEventLog log("test()");
        log.queueApiMsg(5, 0, 1, 1);
        log.queueApiMsg(5, 0, 1, 2);
        log.queueApiMsg(5, 0, 1, 3);
    }
    ASSERT_EQ(g_sent.size(), 2u) << "the second is refused; it and the third are freed unsent";
    EXPECT_NE(g_sent[1].text.find("server text 2"), std::string::npos);

    // A refused record stays queued until the queue is sent again.
    g_sent.clear();
    // One refusal only: logQueuedMsgs tries record 1 and stops, then the destructor sends 1 again
    // and 2 with answer 0. The recorded order is 1, 1, 2.
    g_answers = {2041};
    {
        CEventLog log("test()");
        log.queueApiMsg(5, 0, 1, 1);
        log.queueApiMsg(5, 0, 1, 2);
        log.logQueuedMsgs();
        ASSERT_EQ(g_sent.size(), 1u);
    }
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_NE(g_sent[1].text.find("server text 1"), std::string::npos);
    EXPECT_NE(g_sent[2].text.find("server text 2"), std::string::npos);
}

TEST_F(EventLog, RefusedMessageNumberIsNeverSentAndNodeIsCut) {
    {
        CEventLog log("test()");
        log.initNodeName(std::string(80, 'n').c_str());
        // Neither the direct nor the queued call with 2041 leads to a send, so the single record
        // comes from logApiMsg below.
        log.logOrcMsg(5, 2, 0, 2041);
        log.queueOrcMsg(5, 2, 0, 2041);
        log.logApiMsg(5, 0, 0, 2);
    }
    ASSERT_EQ(g_sent.size(), 1u);
    // The parentheses on both sides pin the length: 80 characters go in and exactly 64 come out.
    EXPECT_NE(g_sent[0].text.find("(" + std::string(64, 'n') + ")"), std::string::npos)
        << g_sent[0].text;
}

}  // namespace
