// Event-log path: typed insert items, the text behind them, the room.
#include <gtest/gtest.h>

#include <string>

#include "common/nls/nlsMessage.h"
#include "common/nls/tests/nlsTestSupport.h"
#include "common/unx/psLocale.h"

namespace {

using namespace nlstest;
// Checks the byte layout that the event-log path writes: typed insert items first, then the
// formatted text. B keeps zero bytes inside a literal, which a plain conversion to std::string
// would cut at the first one. The fixture's logPrintf passes variable arguments on to nlLogPrintf
// and returns exactly the bytes reported as written, while the tests read type, count and text
// length back from the eventLog_t. The last test calls nlInsertItem alone, without a message.
#define B(lit) std::string(lit, sizeof(lit) - 1)

class EventFixture : public EnglishFixture {
protected:
    void SetUp() override {
        EnglishFixture::SetUp();
        // The start may have reported something; clearing it leaves only the output of the test
        // itself.
        outputs().clear();
    }
    /* nlLogPrintf into area; returns what it wrote. The room comes in as an
     * unsigned int: va_start after a parameter that is promoted is undefined. */
    std::string logPrintf(eventLog_t &ev, unsigned room, ...) {
        va_list args;
        va_start(args, room);
        int n = nlLogPrintf(&ev, area, static_cast<uint16_t>(room), args);
        va_end(args);
        written = n;
        return std::string(area, n > 0 ? static_cast<size_t>(n) : 0);
    }
    char area[512];
    // Kept beside the returned string, which is empty for zero and for a negative result alike.
    int written = -1;
};

TEST_F(EventFixture, OrderedInsertsBecomeItemsInCallerOrder) {
    eventLog_t ev{120, 0, 0, 0, EV_INSERT_ITEMS};
    std::string got = logPrintf(ev, sizeof area, 17, "nodeA");
    // An item is a two-byte length that includes its four header bytes, a two-byte type and the
    // value, high byte first. So 17 takes 8 bytes and nodeA 4 + 5 = 9, in the order of the
    // arguments although the text names the node first.
    EXPECT_EQ(got, B("\x00\x08\x00\x03\x00\x00\x00\x11"
                     "\x00\x09\x00\x05nodeA") +
                       "KWS0120I Node nodeA has 17 objects");
    EXPECT_EQ(ev.eventType, 2);
    EXPECT_EQ(ev.insertCount, 2);
    EXPECT_EQ(ev.textLen, 34);
}

TEST_F(EventFixture, PrintfConversionsAreClassified) {
    eventLog_t ev{100, 0, 0, 0, EV_INSERT_ITEMS};
    /* %d gives an integer item, %s is counted without an item. */
    EXPECT_EQ(logPrintf(ev, sizeof area, 258, "x"),
              B("\x00\x08\x00\x03\x00\x00\x01\x02") + "KWS0100E Value 258 and x.");
    EXPECT_EQ(ev.eventType, 4);
    // Both inserts are counted, although only the integer produced an item.
    EXPECT_EQ(ev.insertCount, 2);
}

TEST_F(EventFixture, TextOnlyWithNewlineAndRoutine) {
    eventLog_t ev{116, 0, 0, 0, EV_ADD_NEWLINE | EV_TO_MSGOUT};
    EXPECT_EQ(logPrintf(ev, sizeof area, "v"), "KWS0116E body v\n");
    EXPECT_EQ(allOutput(), "6:KWS0116E body v\n");
}

TEST_F(EventFixture, RoomIsNeverPassed) {
    // The text needs 34 bytes and the two items 8 + 9 = 17, so 51 fits exactly and 50 writes
    // nothing. Room 7 is already too small for the first item.
    struct {
        uint16_t room;
        int flags;
        int expect;
    } cases[] = {{34, 0, 34},
                 {33, 0, 0},
                 {34 + 17, EV_INSERT_ITEMS, 51},
                 {34 + 16, EV_INSERT_ITEMS, 0},
                 {7, EV_INSERT_ITEMS, 0}};
    for (const auto &c : cases) {
        memset(area, '#', sizeof area);
        eventLog_t ev{120, 0, 0, 0, static_cast<uint8_t>(c.flags)};
        logPrintf(ev, c.room, 17, "nodeA");
        EXPECT_EQ(written, c.expect) << "room " << c.room << " flags " << c.flags;
        // The byte just behind the room must still hold the fill character.
        EXPECT_EQ(area[c.room], '#') << "room " << c.room;
    }
}

TEST_F(EventFixture, MissingMessageAndMissingLock) {
    eventLog_t ev{999, 0, 0, 0, EV_INSERT_ITEMS};
    EXPECT_EQ(logPrintf(ev, sizeof area), "");
    char *cursor = area;
    va_list none;
    // The unused parameter is there because va_start needs a named one.
    auto call = [&](int dummy, ...) {
        va_start(none, dummy);
        int rc = nlsGlobalObject.nlEventMessage(&ev, &cursor, none);
        va_end(none);
        return rc;
    };
    EXPECT_EQ(call(0), 0);
    // Five marks stand for a message not found, six for a call after nlterm. Both are read from
    // the start of area, so the first call left the cursor where it was.
    EXPECT_STREQ(area, "?????");
    nlterm();
    EXPECT_EQ(call(0), 0);
    EXPECT_STREQ(area, "??????");
}

TEST(EventItems, Layout) {
    char buf[32];
    char *c = buf;
    char ch = 'q';
    uint16_t two = 0x1234;
    int four = 0x01020304;
    nlInsertItem(&c, EV_ITEM_CHAR, 0, &ch);
    nlInsertItem(&c, EV_ITEM_INT16, 0, &two);
    nlInsertItem(&c, EV_ITEM_INT32, 0, &four);
    nlInsertItem(&c, EV_ITEM_TEXT, 1, L"ab");
    // The wide text arrives as two narrow bytes, giving length 6. Its literal stands apart because
    // a and b are hex digits and would extend the escape before them.
    EXPECT_EQ(std::string(buf, c - buf), B("\x00\x05\x00\x01q"
                                           "\x00\x06\x00\x02\x12\x34"
                                           "\x00\x08\x00\x03\x01\x02\x03\x04"
                                           "\x00\x06\x00\x05"
                                           "ab"));
}

}  // namespace
